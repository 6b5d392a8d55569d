// applyConvolution: reads every sample from a copy of the block so results
// never feed later pixels; each pixel's kernel sum runs row by row, left to
// right.
#include "editor/imaging/kernels/convolution.h"

#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/imaging/kernels/pixel_ops.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vl {

void applyConvolution(uint8_t* d, int w, int h, std::span<const double> kern, double amount)
{
    if (!d || w <= 0 || h <= 0 || kern.empty())
        return;
    const int n = int(std::lround(std::sqrt(double(kern.size()))));
    if (size_t(n) * size_t(n) != kern.size())
        return;
    const int half = n / 2;
    const size_t stride = size_t(w) * 4;
    const std::vector<uint8_t> copy(d, d + stride * size_t(h));
    const double* kernel = kern.data();
    const double keep = 1 - amount;

    const int work = int(std::min<int64_t>(INT32_MAX, int64_t(w) * n * n));
    parallelRows(h, rowsPerTask(work), [&](int y0, int y1) {
        // Source row of each kernel row and byte offset of each kernel
        // column; samples past an edge take the edge row or column.
        std::vector<const uint8_t*> rows(static_cast<size_t>(n));
        std::vector<size_t> cols(static_cast<size_t>(n));
        for (int y = y0; y < y1; ++y) {
            for (int ky = 0; ky < n; ++ky)
                rows[size_t(ky)] = copy.data() + size_t(std::clamp(y + ky - half, 0, h - 1)) * stride;
            const uint8_t* src = copy.data() + size_t(y) * stride;
            uint8_t* out = d + size_t(y) * stride;
            for (int x = 0; x < w; ++x) {
                for (int kx = 0; kx < n; ++kx)
                    cols[size_t(kx)] = size_t(std::clamp(x + kx - half, 0, w - 1)) * 4;
                double r = 0, g = 0, b = 0;
                for (int ky = 0; ky < n; ++ky) {
                    const uint8_t* row = rows[size_t(ky)];
                    const double* k = kernel + size_t(ky) * n;
                    for (int kx = 0; kx < n; ++kx) {
                        const uint8_t* p = row + cols[size_t(kx)];
                        r += p[0] * k[kx];
                        g += p[1] * k[kx];
                        b += p[2] * k[kx];
                    }
                }
                const uint8_t* o = src + size_t(x) * 4;
                const int outR = clamp(o[0] * keep + r * amount);
                const int outG = clamp(o[1] * keep + g * amount);
                const int outB = clamp(o[2] * keep + b * amount);
                out[4 * x + 0] = uint8_t(outR);
                out[4 * x + 1] = uint8_t(outG);
                out[4 * x + 2] = uint8_t(outB);
            }
        }
    });
}

} // namespace vl
