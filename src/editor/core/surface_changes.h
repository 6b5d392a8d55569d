// Where surfaces were written: writers that know the area they changed note
// it, so what was built from an earlier version of a surface (history tiles,
// zoomed-out levels) can be brought up to date over that area alone.
//
// Versions are QImage::cacheKey() values, which change on every write
// access. A chain of noted writes from one version to the current one gives
// the area; any write in between that was not noted breaks the chain, and
// the caller then rebuilds from the whole surface, as without notes.
#pragma once

#include <QImage>
#include <QRect>
#include <optional>
#include <vector>

namespace vl {

// Call after writing `area` of `image`, with its version before the write.
void noteSurfaceWrite(const QImage& image, qint64 versionBefore, const QRect& area);

// The area written between `version` and the image's current version: empty
// when they are the same, nothing when not every write between was noted.
std::optional<QRect> changedSince(const QImage& image, qint64 version);

// `image` is all zero now (a fresh transparent surface).
void noteSurfaceZero(const QImage& image);
// The surface with serial number `serial` (cacheKey() >> 32) is gone.
void forgetSurface(qint64 serial);
// Where `image` may hold anything but zero bytes, when every write since it
// was noted zero was noted too: readers can skip the rest, whose pages may
// not even be backed yet. Empty when nothing was written; nothing when
// unknown.
std::optional<QRect> nonZeroArea(const QImage& image);

// Row `y` of a 32-bit image, reading only `painted` of it when that is
// known (nonZeroArea): outside it the row is `scratch` (resized to a row)
// holding zeros there. Without it, the image's own row.
const uchar* readPaintedRow(const QImage& image, const std::optional<QRect>& painted, int y,
                            std::vector<uchar>& scratch);

} // namespace vl
