// The largest pictures the editor works with, in one place. Every way a
// document is made or opened refuses more, with a message; the project
// loader accepts everything within these limits, so whatever is saved or
// auto-saved can always be opened again.
#pragma once

#include <QString>
#include <QtGlobal>

namespace vl {

// Smallest and largest side of a document.
inline constexpr int kMinDocSide = 1;
inline constexpr int kMaxDocSide = 16384;
// Largest side of a layer surface: the same, so anything a document holds
// fits one layer.
inline constexpr int kMaxLayerSide = kMaxDocSide;
// Largest document area, 16384 x 16384 (about 268 megapixels, 1 GB a layer).
inline constexpr qint64 kMaxDocPixels = qint64(kMaxDocSide) * kMaxDocSide;

// True when a document of w x h can be made or opened.
bool documentSizeAllowed(qint64 w, qint64 h);
// Why w x h is refused: "Image too large: 20000 × 9000 px (the largest is
// 16384 × 16384)"; "Image size must be at least 1 × 1 px" below 1.
QString documentSizeRefusal(qint64 w, qint64 h);

// Most pixels all the surfaces of one project may hold together when it is
// opened: what this machine's memory can keep (4 bytes a pixel). A project
// that was saved here was in memory, so it opens again; a file crafted to
// claim far more is refused before anything is decoded.
qint64 maxProjectPixels();

} // namespace vl
