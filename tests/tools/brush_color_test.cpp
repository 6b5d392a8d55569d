// #rrggbb texts to channels and back, as the painting tools exchange colours.
#include "editor/core/color_hex.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vl;

TEST(ColorHex, ParsesSixHexDigits)
{
    EXPECT_EQ(hexToRgb(QStringLiteral("#1a2B3c")), (Rgb{26, 43, 60}));
    EXPECT_EQ(hexToRgb(QStringLiteral("#ffffff")), (Rgb{255, 255, 255}));
    EXPECT_EQ(hexToRgb(QStringLiteral("00ff80")), (Rgb{0, 255, 128}));
    // Other forms are not parsed: black.
    for (const char* bad : {"#fff", "#12345g", "", "#1234567", "red"})
        EXPECT_EQ(hexToRgb(QString::fromLatin1(bad)), (Rgb{0, 0, 0})) << bad;
}

TEST(ColorHex, FormatsRoundedClampedLowerCase)
{
    EXPECT_EQ(rgbToHex(255, 0, 171), QStringLiteral("#ff00ab"));
    EXPECT_EQ(rgbToHex(10.4, 10.5, 299), QStringLiteral("#0a0bff"));
    EXPECT_EQ(rgbToHex(-3, 0.49, std::nan("")), QStringLiteral("#000000"));
    for (int v : {0, 1, 127, 200, 255})
        EXPECT_EQ(hexToRgb(rgbToHex(v, 255 - v, v / 2)), (Rgb{v, 255 - v, v / 2})) << v;
}
