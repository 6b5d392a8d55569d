// rgbToHsl / hslToRgb: worked values, tie rules, and the round trip.
#include "editor/imaging/kernels/hsl.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

TEST(Hsl, RgbToHslWorkedValues)
{
    struct Case {
        int r, g, b;
        double h, s, l;
    };
    const Case cases[] = {
        { 255, 0, 0, 0, 1, 0.5 },
        { 0, 255, 0, 1.0 / 3, 1, 0.5 },
        { 0, 0, 255, 2.0 / 3, 1, 0.5 },
        { 128, 128, 128, 0, 0, 128 / 255.0 },
        { 0, 0, 0, 0, 0, 0 },
        { 255, 255, 255, 0, 0, 1 },
        // Shared maximum: red is tested before green, green before blue.
        { 255, 255, 0, 1.0 / 6, 1, 0.5 },
        { 0, 255, 255, 0.5, 1, 0.5 },
        { 255, 0, 255, 5.0 / 6, 1, 0.5 },
        // Lightness above one half uses d / (2 - max - min).
        { 255, 128, 128, 0, (127 / 255.0) / (2 - 1 - 128 / 255.0), (1 + 128 / 255.0) / 2 },
        // Below one half, d / (max + min); hue with g < b wraps by +6.
        { 100, 20, 60, 1 - (40.0 / 80) / 6, 80.0 / 120, 60 / 255.0 },
    };
    for (const Case& c : cases) {
        const Hsl v = rgbToHsl(c.r, c.g, c.b);
        EXPECT_NEAR(v.h, c.h, 1e-12) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(v.s, c.s, 1e-12) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(v.l, c.l, 1e-12) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(Hsl, HslToRgbWorkedValuesAndRounding)
{
    using Rgb = std::array<int, 3>;
    EXPECT_EQ(hslToRgb(0, 1, 0.5), (Rgb { 255, 0, 0 }));
    EXPECT_EQ(hslToRgb(1.0 / 3, 1, 0.5), (Rgb { 0, 255, 0 }));
    EXPECT_EQ(hslToRgb(2.0 / 3, 1, 0.5), (Rgb { 0, 0, 255 }));
    EXPECT_EQ(hslToRgb(1, 1, 0.5), (Rgb { 255, 0, 0 })); // hue wraps
    EXPECT_EQ(hslToRgb(0.5, 1, 0.5), (Rgb { 0, 255, 255 }));
    EXPECT_EQ(hslToRgb(0.3, 0, 0.5), (Rgb { 128, 128, 128 })); // grey, 127.5 rounds up
    EXPECT_EQ(hslToRgb(0, 0.5, 0.75), (Rgb { 223, 159, 159 })); // l >= 0.5 branch: q = .875, p = .625

    const std::array<double, 3> raw = hslToRgbUnrounded(0.3, 0, 0.5);
    EXPECT_DOUBLE_EQ(raw[0], 127.5);
    EXPECT_DOUBLE_EQ(raw[2], 127.5);
    // Out-of-range lightness stays within 0..255 once rounded.
    EXPECT_EQ(hslToRgb(0, 0, 1.5), (Rgb { 255, 255, 255 }));
    EXPECT_EQ(hslToRgb(0, 0, -0.5), (Rgb { 0, 0, 0 }));
}

TEST(Hsl, EveryColourSurvivesTheRoundTrip)
{
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
    constexpr int kStep = 1;
#else
    constexpr int kStep = 3; // unoptimised or sanitised builds: every third red and green, all blues
#endif
    int failures = 0;
    for (int r = 0; r < 256; r += kStep)
        for (int g = 0; g < 256; g += kStep)
            for (int b = 0; b < 256; ++b) {
                const Hsl v = rgbToHsl(r, g, b);
                const std::array<int, 3> back = hslToRgb(v.h, v.s, v.l);
                if (back != std::array<int, 3> { r, g, b } && ++failures <= 5)
                    ADD_FAILURE() << r << "," << g << "," << b << " -> " << back[0] << "," << back[1] << "," << back[2];
            }
    EXPECT_EQ(failures, 0);
}

} // namespace
} // namespace vl
