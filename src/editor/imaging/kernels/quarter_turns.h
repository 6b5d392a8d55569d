// Exact turns by quarter turns and mirrors of 32-bit surfaces: every pixel
// moves unchanged, in tiles small enough for the cache, split over the row
// threads.
#pragma once

#include <QImage>

namespace vl {

// The eight pixel-exact maps of a rectangle onto itself or its transpose:
// `quarterTurns` clockwise (taken modulo 4), after a left-right mirror when
// `mirror` is set.
QImage turnSurface(const QImage& source, int quarterTurns, bool mirror = false);

// Left-right and / or top-bottom mirror.
QImage mirrorSurface(const QImage& source, bool horizontal, bool vertical);

} // namespace vl
