// The box blur that filters and tools share under the name stackBlur: one
// moving average per axis over all four channels of a pixel block.
#pragma once

#include <cstdint>

namespace vl {

struct PixelBlock;

// Blurs a w x h block of non-premultiplied RGBA bytes in place: a moving
// average of 2r + 1 pixels along x, then along y, each channel stored with
// the 8-bit store. r = min(radius, min(w, h) - 1), so the smaller side of the
// block limits the radius of both passes; samples past an edge repeat the
// edge pixel. A radius below 1 changes nothing. Cost does not grow with r.
void stackBlur(uint8_t* data, int w, int h, int radius);
void stackBlur(PixelBlock& block, int radius);

} // namespace vl
