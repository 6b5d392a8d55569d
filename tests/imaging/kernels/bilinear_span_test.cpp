// The eight-pixel bilinear span against a direct computation: translucent
// samples drawn over translucent pixels, spans stepping both ways in both
// axes, and samples with no alpha leaving the pixel as it was.
#include "editor/imaging/kernels/bilinear_span.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace vl::detail;

namespace {

// Builds a random premultiplied ARGB pixel. Alpha is drawn first, and each colour channel is drawn
// from 0..a, so no channel exceeds alpha. With allowClear, about one call in five returns a fully
// transparent pixel, and a zero alpha forces every channel to zero.
uint32_t premultiplied(std::mt19937& rng, bool allowClear)
{
    const uint32_t a = allowClear && rng() % 5 == 0 ? 0 : rng() % 256;
    const auto ch = [&] { return a ? uint32_t(rng() % (a + 1)) : 0u; };
    return a << 24 | ch() << 16 | ch() << 8 | ch();
}

// Reads the 8-bit channel at the given bit offset: 0 is blue, 8 green, 16 red and 24 alpha,
// matching the packing above.
int channel(uint32_t p, int shift) { return int((p >> shift) & 0xff); }

} // namespace

TEST(BilinearSpan, EightPixelStepsMatchADirectComputation)
{
    if (!haveAvx2Span())
        GTEST_SKIP() << "this processor has no AVX2";
    std::mt19937 rng(7);
    const int w = 64, h = 48;
    // Row-major source, w pixels per row; the span's stride is therefore w * 4 bytes.
    std::vector<uint32_t> source(size_t(w * h));
    for (uint32_t& p : source)
        p = premultiplied(rng, true);
    // The left quarter is transparent, so spans there sample no alpha.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 16; ++x)
            source[size_t(y * w + x)] = 0;

    // Start position and per-pixel step in texels. The third case stays inside x < 8 with its
    // right neighbours, so every sample is transparent. The second case's 37 pixels leave a
    // 5-pixel tail.
    struct Case {
        double u, v, du, dv;
        int count;
    } cases[] = {
        {20.3, 3.7, 0.61, 0.13, 40},   // right and down
        {60.9, 40.2, -0.77, -0.5, 37}, // left and up, a tail
        {2.25, 10.5, 0.25, 0.0, 24},   // inside the transparent strip
        {30.0, 46.0, 0.0, -1.1, 16},   // straight up, whole texels
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> target(size_t(c.count));
        for (uint32_t& p : target)
            p = premultiplied(rng, false);
        const std::vector<uint32_t> before = target;
        BilinearSpan span;
        span.bits = reinterpret_cast<const unsigned char*>(source.data());
        span.stride = w * 4;
        span.out = target.data();
        span.count = c.count;
        // 16.16 fixed point, e.g. 20.3 * 65536 = 1330380.8, rounded to 1330381.
        span.fu = int32_t(std::lround(c.u * 65536));
        span.fv = int32_t(std::lround(c.v * 65536));
        span.du = int32_t(std::lround(c.du * 65536));
        span.dv = int32_t(std::lround(c.dv * 65536));
        // The kernel handles whole groups of eight only, so 37 pixels give 32 done and leave
        // pixels 32..36 as they were.
        const int done = bilinearOverSpanAvx2(span);
        EXPECT_EQ(done, c.count / 8 * 8);
        for (int i = 0; i < c.count; ++i) {
            if (i >= done) {
                EXPECT_EQ(target[size_t(i)], before[size_t(i)]) << "past the steps, pixel " << i;
                continue;
            }
            // Position computed in 64 bits, so a negative step or a long span cannot overflow the
            // 16.16 sum.
            const int64_t fu = span.fu + int64_t(span.du) * i, fv = span.fv + int64_t(span.dv) * i;
            const int ix = int(fu >> 16), iy = int(fv >> 16);
            // Only the top 8 fraction bits weight the taps. For 1330381 the fraction is 19661,
            // 19661 >> 8 = 76, so wx = 76/256, not 0.3.
            const double wx = double((fu >> 8) & 0xff) / 256, wy = double((fv >> 8) & 0xff) / 256;
            const auto at = [&](int x, int y) { return source[size_t(y * w + x)]; };
            double sample[4];
            for (int k = 0; k < 4; ++k) {
                const int shift = 8 * k;
                const double top = channel(at(ix, iy), shift) * (1 - wx) + channel(at(ix + 1, iy), shift) * wx;
                const double bottom =
                    channel(at(ix, iy + 1), shift) * (1 - wx) + channel(at(ix + 1, iy + 1), shift) * wx;
                sample[k] = top * (1 - wy) + bottom * wy;
            }
            const uint32_t got = target[size_t(i)], was = before[size_t(i)];
            // A sample with no alpha must leave the destination pixel bit for bit unchanged.
            if (std::floor(sample[3]) == 0 && sample[3] < 1e-9) {
                EXPECT_EQ(got, was) << "no alpha at pixel " << i;
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                // Premultiplied source-over: sample plus destination scaled by 1 -
                // sampleAlpha/255. The 2.5-level margin absorbs the kernel's integer rounding.
                const double expected = sample[k] + channel(was, 8 * k) * (255 - sample[3]) / 255;
                EXPECT_NEAR(channel(got, 8 * k), expected, 2.5) << "pixel " << i << " channel " << k;
            }
        }
    }
}
