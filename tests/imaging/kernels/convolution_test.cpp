// applyConvolution on small hand-worked blocks.
#include "editor/imaging/kernels/convolution.h"
#include "editor/imaging/kernels/pixel_ops.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vl {
namespace {

// A 3 x 3 block: R = 10 .. 90 row-major, G = 1, 3, 5, ..., B = 0, alpha varied.
PixelBlock sample()
{
    PixelBlock b(3, 3);
    for (int i = 0; i < 9; ++i) {
        b.data[size_t(i) * 4 + 0] = uint8_t(10 * (i + 1));
        b.data[size_t(i) * 4 + 1] = uint8_t(2 * i + 1);
        b.data[size_t(i) * 4 + 3] = uint8_t(20 * i + 5);
    }
    return b;
}

std::vector<int> channel(const PixelBlock& b, int c)
{
    std::vector<int> v;
    for (size_t i = 0; i < b.data.size(); i += 4)
        v.push_back(b.data[i + size_t(c)]);
    return v;
}

void convolve(PixelBlock& b, std::span<const double> k, double amount)
{
    applyConvolution(b.data.data(), b.width, b.height, k, amount);
}

TEST(Convolution, SharpenWithEdgeClamping)
{
    const std::array<double, 9> sharpen = { 0, -1, 0, -1, 5, -1, 0, -1, 0 };
    PixelBlock full = sample();
    convolve(full, sharpen, 1);
    // Corners and edges take their missing neighbours from the edge pixel.
    EXPECT_EQ(channel(full, 0), (std::vector<int> { 0, 0, 10, 30, 50, 70, 90, 110, 130 }));
    EXPECT_EQ(channel(full, 3), channel(sample(), 3));

    PixelBlock half = sample();
    convolve(half, sharpen, 0.5);
    EXPECT_EQ(channel(half, 0), (std::vector<int> { 0, 5, 20, 35, 50, 65, 80, 95, 110 }));
}

TEST(Convolution, IdentityAndZeroAmountKeepTheBlock)
{
    const std::array<double, 9> identity = { 0, 0, 0, 0, 1, 0, 0, 0, 0 };
    const std::array<double, 9> sharpen = { 0, -1, 0, -1, 5, -1, 0, -1, 0 };
    PixelBlock a = sample(), b = sample();
    convolve(a, identity, 1);
    convolve(b, sharpen, 0);
    EXPECT_EQ(a.data, sample().data);
    EXPECT_EQ(b.data, sample().data);
}

TEST(Convolution, KernelOrientationAndHalfUpRounding)
{
    // A single 1 in cell 0 samples the pixel up and to the left.
    const std::array<double, 9> upLeft = { 1, 0, 0, 0, 0, 0, 0, 0, 0 };
    PixelBlock b = sample();
    convolve(b, upLeft, 1);
    EXPECT_EQ(channel(b, 0), (std::vector<int> { 10, 10, 20, 10, 10, 20, 40, 40, 50 }));

    // Half of 1, 3, 5, ... are ties, which `clamp` rounds up (not to even).
    const std::array<double, 9> zero {};
    PixelBlock z = sample();
    convolve(z, zero, 0.5);
    EXPECT_EQ(channel(z, 1), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
}

TEST(Convolution, FiveByFiveAndMalformedKernels)
{
    // 5 x 5 box mean of a flat block is the block.
    PixelBlock flat(4, 4);
    for (size_t i = 0; i < flat.data.size(); i += 4) {
        flat.data[i] = 77;
        flat.data[i + 1] = 3;
        flat.data[i + 2] = 250;
        flat.data[i + 3] = 9;
    }
    std::vector<double> box(25, 1.0 / 25);
    PixelBlock f = flat;
    convolve(f, box, 1);
    EXPECT_EQ(f.data, flat.data);

    const std::vector<double> eight(8, 1.0);
    PixelBlock m = sample();
    convolve(m, eight, 1);
    EXPECT_EQ(m.data, sample().data);
    convolve(m, std::span<const double>(), 1);
    EXPECT_EQ(m.data, sample().data);
}

} // namespace
} // namespace vl
