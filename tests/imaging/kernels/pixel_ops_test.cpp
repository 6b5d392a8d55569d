// The 8-bit store, clamp, premultiplication and block transfer to surfaces.
#include "editor/imaging/kernels/pixel_ops.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <random>

namespace vl {
namespace {

// NaN of either sign must store as 0 in both store8 and clamp, and as a size it makes readPixels
// return an empty block.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Ties go to the even integer: 0.5 gives 0, 1.5 and 2.5 give 2, and 127.5 and 128.5 both give 128.
// The neighbours of 0.5 and 2.5 one unit in the last place away check that the tie test is exact,
// and infinities and huge values clamp to the ends.
TEST(PixelStore, EightBitStoreRoundsHalfToEvenAndClamps)
{
    struct Case {
        double in;
        int out;
    };
    const Case cases[] = {
        { 0, 0 },
        { 1, 1 },
        { 254, 254 },
        { 255, 255 },
        { 0.5, 0 },
        { 1.5, 2 },
        { 2.5, 2 },
        { 127.5, 128 },
        { 128.5, 128 },
        { 253.5, 254 },
        { 254.5, 254 },
        { 0.49999999999999994, 0 },
        { 0.5000000000000001, 1 },
        { 2.4999999999999996, 2 },
        { 254.6, 255 },
        { 254.9999, 255 },
        { -0.4, 0 },
        { -0.5, 0 },
        { -0.6, 0 },
        { -300, 0 },
        { 255.4, 255 },
        { 255.5, 255 },
        { 256, 255 },
        { 1e300, 255 },
        { kNaN, 0 },
        { -kNaN, 0 },
        { kInf, 255 },
        { -kInf, 0 },
        { std::numeric_limits<double>::denorm_min(), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(store8(c.in), c.out) << "in " << c.in;
}

TEST(PixelStore, EightBitStoreMatchesNearbyintOnEveryQuarterStep)
{
    // nearbyint follows the current rounding mode, so the reference only means round-half-to-even
    // when the mode is to-nearest.
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    // q from -40 to 1064 steps v through -10..266 by 0.25, which reaches every tie in range plus
    // values beyond both ends.
    for (int q = -40; q <= 256 * 4 + 40; ++q) {
        const double v = q / 4.0;
        const int expected = int(std::clamp(std::nearbyint(v), 0.0, 255.0));
        ASSERT_EQ(store8(v), expected) << v;
    }
    // The fixed seed 7 makes the 100000 random values in -2..258 repeat on every run, so a failing
    // value can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-2, 258);
    for (int i = 0; i < 100000; ++i) {
        const double v = dist(rng);
        ASSERT_EQ(store8(v), int(std::clamp(std::nearbyint(v), 0.0, 255.0))) << v;
    }
}

// Unlike store8, clamp uses floor(v + 0.5): 2.5 gives 3 and 128.5 gives 129, while -0.5 gives
// floor(0) = 0.
TEST(PixelStore, ClampRoundsHalfUp)
{
    struct Case {
        double in;
        int out;
    };
    const Case cases[] = {
        { 0.5, 1 },
        { 1.5, 2 },
        { 2.5, 3 },
        { 127.5, 128 },
        { 128.5, 129 },
        { 254.5, 255 },
        { 0.49999999999999994, 0 },
        { -0.5, 0 },
        { -0.51, 0 },
        { -1e9, 0 },
        { 254.49, 254 },
        { 255.49, 255 },
        { 255.5, 255 },
        { 1e9, 255 },
        { kNaN, 0 },
        { kInf, 255 },
        { -kInf, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(clamp(c.in), c.out) << "in " << c.in;
    for (int q = -40; q <= 256 * 4 + 40; ++q) {
        const double v = q / 4.0;
        ASSERT_EQ(clamp(v), int(std::clamp(std::floor(v + 0.5), 0.0, 255.0))) << v;
    }
}

// All 65536 pairs are checked against round(c * a / 255); for example c = 128 and a = 128 gives
// 64.25, which rounds to 64.
TEST(PixelStore, PremultiplyChannelMatchesRealRoundingForAllPairs)
{
    for (int c = 0; c < 256; ++c)
        for (int a = 0; a < 256; ++a)
            ASSERT_EQ(premultiplyChannel(uint8_t(c), uint8_t(a)), int(std::round(c * a / 255.0))) << c << " " << a;
}

TEST(PixelStore, UnpremultiplyChannelRoundsHalfToEvenForAllPairs)
{
    for (int p = 0; p < 256; ++p)
        EXPECT_EQ(unpremultiplyChannel(uint8_t(p), 0), 0);
    for (int a = 1; a < 256; ++a) {
        for (int p = 0; p <= a; ++p) {
            // For valid data (p at most a) the expected value is p * 255 / a rounded half to even
            // and capped at 255.
            const double exact = std::nearbyint(p * 255.0 / a);
            ASSERT_EQ(unpremultiplyChannel(uint8_t(p), uint8_t(a)), int(std::min(exact, 255.0))) << p << " " << a;
        }
        // A colour above its alpha (not valid premultiplied data) still saturates.
        if (a < 255) {
            // 255 * 255 / a is above 255 for every a below 255, so these cases exercise the cap.
            EXPECT_EQ(unpremultiplyChannel(255, uint8_t(a)), 255);
        }
    }
    // 63 * 255 / 128 = 125.5 and 65 * 255 / 130 = 127.5 are ties.
    EXPECT_EQ(unpremultiplyChannel(63, 128), 126);
    // 65 * 255 = 16575, and 16575 / 130 = 127.5 exactly, a tie that resolves to the even 128.
    EXPECT_EQ(unpremultiplyChannel(65, 130), 128);
}

TEST(PixelStore, PixelPackingUsesQRgbLayout)
{
    // The packed word is 0xAARRGGBB, so opaque (255, 128, 0) reads as ff ff 80 00.
    EXPECT_EQ(premultiplyPixel(255, 128, 0, 255), 0xffff8000u);
    EXPECT_EQ(premultiplyPixel(255, 128, 2, 128), 0x80804001u); // 128 * 128 / 255 = 64.25, 2 * 128 / 255 = 1.004
    // Alpha 0 zeroes every channel whatever the colour.
    EXPECT_EQ(premultiplyPixel(255, 255, 255, 0), 0u);
    uint8_t out[4];
    // At alpha 255 premultiplication changes nothing, so the straight values come back exactly;
    // out holds r, g, b, a in that order.
    unpremultiplyPixel(premultiplyPixel(10, 20, 30, 255), out);
    EXPECT_EQ((vltest::Rgba { out[0], out[1], out[2], out[3] }), (vltest::Rgba { 10, 20, 30, 255 }));
    unpremultiplyPixel(0x00ffffffu, out); // colour without alpha reads as nothing
    EXPECT_EQ((vltest::Rgba { out[0], out[1], out[2], out[3] }), (vltest::Rgba { 0, 0, 0, 0 }));
}

// An opaque 4 x 3 surface whose pixel (x, y) is (40x + 1, 40y + 1, 7).
QImage numberedSurface()
{
    // Every pixel is opaque, so the stored premultiplied values equal the straight ones; pixel (1,
    // 1), for example, is (41, 41, 7, 255).
    QImage img(4, 3, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(img.scanLine(y))[x]
                = premultiplyPixel(uint8_t(40 * x + 1), uint8_t(40 * y + 1), 7, 255);
    return img;
}

vltest::Rgba blockPixel(const PixelBlock& b, int x, int y)
{
    const uint8_t* p = b.at(x, y);
    return { p[0], p[1], p[2], p[3] };
}

TEST(PixelBlockTransfer, ReadClipsToSurfaceAndTruncatesRealCoordinates)
{
    const QImage img = numberedSurface();
    // The block spans surface columns and rows -1..1. Block (1, 1) is surface (0, 0) = (1, 1, 7),
    // block (2, 2) is surface (1, 1) = (41, 41, 7), and the cells outside the surface read as
    // transparent black.
    const PixelBlock b = readPixels(img, -1, -1, 3, 3);
    ASSERT_EQ(b.width, 3);
    ASSERT_EQ(b.height, 3);
    EXPECT_EQ(blockPixel(b, 0, 0), (vltest::Rgba { 0, 0, 0, 0 }));
    EXPECT_EQ(blockPixel(b, 2, 0), (vltest::Rgba { 0, 0, 0, 0 }));
    EXPECT_EQ(blockPixel(b, 0, 2), (vltest::Rgba { 0, 0, 0, 0 }));
    EXPECT_EQ(blockPixel(b, 1, 1), (vltest::Rgba { 1, 1, 7, 255 }));
    EXPECT_EQ(blockPixel(b, 2, 2), (vltest::Rgba { 41, 41, 7, 255 }));

    // Truncation toward zero: (-0.9, 1.7, 2.9, 1.99) is (0, 1, 2, 1).
    const PixelBlock t = readPixels(img, -0.9, 1.7, 2.9, 1.99);
    ASSERT_EQ(t.width, 2);
    ASSERT_EQ(t.height, 1);
    // The truncated rectangle starts at (0, 1), so its two pixels are surface (0, 1) = (1, 41, 7)
    // and (1, 1) = (41, 41, 7).
    EXPECT_EQ(blockPixel(t, 0, 0), (vltest::Rgba { 1, 41, 7, 255 }));
    EXPECT_EQ(blockPixel(t, 1, 0), (vltest::Rgba { 41, 41, 7, 255 }));

    // A zero width, a height of 0.7 that truncates to 0, and a NaN width each give an empty block.
    EXPECT_TRUE(readPixels(img, 0, 0, 0, 3).isEmpty());
    EXPECT_TRUE(readPixels(img, 0.0, 0.0, 3.0, 0.7).isEmpty());
    EXPECT_TRUE(readPixels(img, 0.0, 0.0, kNaN, 2.0).isEmpty());

    // Wholly outside: a block of transparent black.
    const PixelBlock far = readPixels(img, 100, 100, 2, 2);
    // 2 x 2 pixels at four bytes each makes 16 bytes.
    ASSERT_EQ(far.data.size(), 16u);
    for (uint8_t v : far.data)
        EXPECT_EQ(v, 0);

    // A negative size reaches to the left / upward.
    const PixelBlock neg = readPixels(img, 3, 2, -2, -1);
    // Origin (3, 2) with size (-2, -1) covers x 1..2 and y 1, so the first pixel is surface (1, 1)
    // = (41, 41, 7).
    ASSERT_EQ(neg.width, 2);
    ASSERT_EQ(neg.height, 1);
    EXPECT_EQ(blockPixel(neg, 0, 0), (vltest::Rgba { 41, 41, 7, 255 }));
}

TEST(PixelBlockTransfer, ReadsOtherFormatsExactly)
{
    QImage straight(2, 1, QImage::Format_ARGB32);
    straight.setPixel(0, 0, qRgba(200, 100, 50, 3));
    straight.setPixel(1, 0, qRgba(1, 2, 3, 0));
    PixelBlock b = readPixels(straight, 0, 0, 2, 1);
    // Straight ARGB32 values come back as stored, including the colour under alpha 0, which
    // premultiplied form cannot hold.
    EXPECT_EQ(blockPixel(b, 0, 0), (vltest::Rgba { 200, 100, 50, 3 }));
    EXPECT_EQ(blockPixel(b, 1, 0), (vltest::Rgba { 1, 2, 3, 0 }));

    QImage rgb(1, 1, QImage::Format_RGB32);
    rgb.setPixel(0, 0, qRgb(9, 8, 7));
    b = readPixels(rgb, 0, 0, 1, 1);
    // An RGB32 surface has no alpha channel and reads as opaque.
    EXPECT_EQ(blockPixel(b, 0, 0), (vltest::Rgba { 9, 8, 7, 255 }));

    QImage rgba(1, 1, QImage::Format_RGBA8888);
    rgba.fill(QColor(9, 8, 7, 255));
    b = readPixels(rgba, 0, 0, 1, 1);
    EXPECT_EQ(blockPixel(b, 0, 0), (vltest::Rgba { 9, 8, 7, 255 }));
}

TEST(PixelBlockTransfer, WriteClipsAndPremultiplies)
{
    QImage img = vltest::solid(4, 4, { 1, 2, 3, 4 });
    // The copy keeps the untouched pixels to compare against after the write.
    const QImage before = img.copy();
    PixelBlock b(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t* p = b.at(x, y);
            p[0] = 200;
            p[1] = uint8_t(10 * x);
            p[2] = uint8_t(10 * y);
            p[3] = 128;
        }
    b.at(2, 2)[3] = 0; // colour under alpha 0 is dropped
    // At origin (-1, 2), block columns 1..2 land on surface x 0..1 and block rows 0..1 on y 2..3;
    // the remaining column and row fall off the surface.
    writePixels(img, b, -1, 2);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool inside = x <= 1 && y >= 2;
            if (!inside) {
                EXPECT_EQ(vltest::storedPixel(img, x, y), vltest::storedPixel(before, x, y)) << x << "," << y;
                continue;
            }
            const int bx = x + 1, by = y - 2;
            if (bx == 2 && by == 2) {
                EXPECT_EQ(vltest::storedPixel(img, x, y), (vltest::Rgba { 0, 0, 0, 0 }));
                continue;
            }
            // Each straight channel is premultiplied by alpha 128; red 200 * 128 / 255 = 100.39
            // stores as 100.
            const vltest::Rgba expected { premultiplyChannel(200, 128), premultiplyChannel(uint8_t(10 * bx), 128),
                premultiplyChannel(uint8_t(10 * by), 128), 128 };
            EXPECT_EQ(vltest::storedPixel(img, x, y), expected) << x << "," << y;
        }
    }

    // Entirely outside: nothing changes.
    const QImage snapshot = img.copy();
    // Origin x 4 starts beyond the 4-wide surface, and -3 puts the three block columns at x
    // -3..-1, so both writes are clipped to nothing.
    writePixels(img, b, 4, 0);
    writePixels(img, b, -3, 0);
    EXPECT_EQ(vltest::maxDiff(img, snapshot), 0);
}

TEST(PixelBlockTransfer, WriteConvertsAStraightAlphaSurface)
{
    QImage img(2, 2, QImage::Format_ARGB32);
    img.fill(qRgba(100, 50, 25, 255));
    PixelBlock b(1, 1);
    b.data = { 255, 0, 0, 51 };
    writePixels(img, b, 1, 1);
    // The write turns the straight surface premultiplied: (255, 0, 0, 51) stores as (51, 0, 0,
    // 51), and opaque pixels keep their values.
    EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(vltest::storedPixel(img, 1, 1), (vltest::Rgba { 51, 0, 0, 51 }));
    EXPECT_EQ(vltest::storedPixel(img, 0, 0), (vltest::Rgba { 100, 50, 25, 255 }));
}

// Every valid premultiplied (colour, alpha) pair survives read then write:
// the un-premultiply rounding never moves a stored value.
TEST(PixelBlockTransfer, ReadWriteRoundTripIsLossless)
{
    QImage img(256, 256, QImage::Format_ARGB32_Premultiplied);
    for (int a = 0; a < 256; ++a) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(a));
        for (int p = 0; p < 256; ++p) {
            // Row a holds alpha a; red is min(p, a), green min(255 - p, a) and blue red / 2, so no
            // channel exceeds alpha, and every valid (colour, alpha) pair appears in red.
            const uint32_t c = uint32_t(std::min(p, a));
            const uint32_t g = uint32_t(std::min(255 - p, a));
            row[p] = (uint32_t(a) << 24) | (c << 16) | (g << 8) | (c / 2);
        }
    }
    const QImage original = img.copy();
    const PixelBlock block = readPixels(img, 0, 0, 256, 256);
    // Clearing first means the comparison passes only if writePixels rewrote every pixel.
    img.fill(0);
    writePixels(img, block, 0, 0);
    EXPECT_EQ(vltest::maxDiff(img, original), 0);
}

} // namespace
} // namespace vl
