// stackBlur: running sums along rows, then along columns.
//
// Each output is sum / (2r + 1) rounded. The divisor is odd, so the quotient
// of an integer sum is never exactly halfway between two integers and plain
// rounding of sum * (1 / div) equals the 8-bit store of the exact quotient
// (the double error is far below the 1 / (2 div) distance to a half).
#include "editor/imaging/kernels/stack_blur.h"

#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/imaging/kernels/pixel_ops.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vl {

namespace {

inline uint8_t average(uint32_t sum, double invDiv)
{
    return uint8_t(sum * invDiv + 0.5);
}

// One row: reads the untouched copy `in`, writes `out` (both w pixels).
void blurRow(const uint8_t* in, uint8_t* out, int w, int r, double invDiv)
{
    uint32_t sum[4] = { 0, 0, 0, 0 };
    for (int i = -r; i <= r; ++i) {
        const uint8_t* p = in + 4 * std::clamp(i, 0, w - 1);
        for (int c = 0; c < 4; ++c)
            sum[c] += p[c];
    }
    for (int x = 0; x < w; ++x) {
        for (int c = 0; c < 4; ++c)
            out[4 * x + c] = average(sum[c], invDiv);
        const uint8_t* add = in + 4 * std::min(w - 1, x + r + 1);
        const uint8_t* sub = in + 4 * std::max(0, x - r);
        for (int c = 0; c < 4; ++c)
            sum[c] += uint32_t(add[c]) - sub[c]; // wraps back into range: never negative in total
    }
}

// Columns [x0, x1) of the whole block at once, walking down the rows so
// memory is read row by row; `copy` is the block before this pass.
void blurColumns(const uint8_t* copy, uint8_t* data, int w, int h, int r, double invDiv, int x0, int x1)
{
    const size_t stride = size_t(w) * 4;
    const size_t off = size_t(x0) * 4;
    const size_t len = size_t(x1 - x0) * 4;
    std::vector<uint32_t> sum(len, 0);
    for (int i = -r; i <= r; ++i) {
        const uint8_t* row = copy + size_t(std::clamp(i, 0, h - 1)) * stride + off;
        for (size_t k = 0; k < len; ++k)
            sum[k] += row[k];
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* out = data + size_t(y) * stride + off;
        for (size_t k = 0; k < len; ++k)
            out[k] = average(sum[k], invDiv);
        const uint8_t* add = copy + size_t(std::min(h - 1, y + r + 1)) * stride + off;
        const uint8_t* sub = copy + size_t(std::max(0, y - r)) * stride + off;
        for (size_t k = 0; k < len; ++k)
            sum[k] += uint32_t(add[k]) - sub[k];
    }
}

} // namespace

void stackBlur(uint8_t* data, int w, int h, int radius)
{
    if (radius < 1 || w <= 0 || h <= 0 || !data)
        return;
    const int r = std::min(radius, std::min(w, h) - 1);
    if (r < 1)
        return; // a window of one pixel: every store gives the value back
    const double invDiv = 1.0 / (2 * r + 1);
    const size_t stride = size_t(w) * 4;

    parallelRows(h, rowsPerTask(w), [&](int y0, int y1) {
        std::vector<uint8_t> copy(stride);
        for (int y = y0; y < y1; ++y) {
            uint8_t* row = data + size_t(y) * stride;
            std::memcpy(copy.data(), row, stride);
            blurRow(copy.data(), row, w, r, invDiv);
        }
    });

    const std::vector<uint8_t> copy(data, data + stride * size_t(h));
    parallelRows(w, rowsPerTask(h), [&](int x0, int x1) { blurColumns(copy.data(), data, w, h, r, invDiv, x0, x1); });
}

void stackBlur(PixelBlock& block, int radius)
{
    stackBlur(block.data.data(), block.width, block.height, radius);
}

} // namespace vl
