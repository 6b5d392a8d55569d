// High-quality resizing of premultiplied 32-bit surfaces: a separable
// Lanczos-3 filter, widened by the reduction factor when shrinking so that
// every source pixel under an output pixel's footprint counts. Rows are
// filtered in 16-bit fixed point with SSE2, bands of output rows run on the
// row threads, and each band keeps only the filtered source rows its
// vertical window needs.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace vl {

// The filter of one axis: output i is the sum over k < taps of
// weights[i * taps + k] x source[start[i] + k], weights in 1/16384.
struct ResampleTaps {
    int taps = 0;
    std::vector<int> start;
    std::vector<int16_t> weights;
};

// Taps from `srcLength` pixels to `dstLength`; positions beyond either end
// read the end pixel. The weights of each output sum to exactly 16384.
ResampleTaps lanczosTaps(int srcLength, int dstLength);

// `source` (premultiplied ARGB32; other formats are converted) resized to
// width x height with the filter above. Channels stay within 0..255 and
// colour never exceeds alpha. Sides below 1 give a null image.
QImage resampleLanczos(const QImage& source, int width, int height);

} // namespace vl
