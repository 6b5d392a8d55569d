// Square-kernel convolution of the colour channels of a pixel block.
#pragma once

#include <cstdint>
#include <span>

namespace vl {

// Convolves R, G and B of a w x h non-premultiplied RGBA block in place with
// a square kernel given row-major (9 values for 3 x 3; row 0 is the row above
// the pixel, column 0 the column to its left). Samples outside the block take
// the nearest edge pixel. Each channel becomes clamp(v * (1 - amount) +
// sum * amount); alpha is untouched. A kernel whose length is not a square
// (or is empty) leaves the block unchanged.
void applyConvolution(uint8_t* d, int w, int h, std::span<const double> kern, double amount);

} // namespace vl
