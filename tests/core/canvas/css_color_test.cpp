// CSS colour parsing: hex, rgb()/rgba(), hsl()/hsla(), names, keywords, and
// strings that are not colours.
#include "editor/core/canvas/css_color.h"

#include <gtest/gtest.h>

namespace {

// One parse expectation: 8-bit channels plus alpha in 0..1.
struct ColorCase {
    const char* text;
    int r, g, b;
    double alpha;
};

TEST(CssColor, ParsesValidColours)
{
    // Covers 3-, 4-, 6- and 8-digit hex, trimmed whitespace, case-insensitive names, comma and
    // space syntax, percentages and angle units; currentColor is expected as opaque black. Worked
    // example for hsl(30, 50%, 60%): C = (1 - |2 * 0.6 - 1|) * 0.5 = 0.4, X = 0.2 and m = 0.4,
    // giving (0.8, 0.6, 0.4), which is 204, 153, 102.
    const ColorCase cases[] = {
        {"#f00", 255, 0, 0, 1},
        {"#0f08", 0, 255, 0, 0x88 / 255.0},
        {"#1E90ff", 30, 144, 255, 1},
        {"#11223380", 0x11, 0x22, 0x33, 0x80 / 255.0},
        {"  #ABC  ", 0xaa, 0xbb, 0xcc, 1},
        {"rgb(255, 128, 0)", 255, 128, 0, 1},
        {"RGB(10,20,30)", 10, 20, 30, 1},
        {"rgba(0, 0, 255, 0.5)", 0, 0, 255, 0.5},
        {"rgba(0, 0, 255, .25)", 0, 0, 255, 0.25},
        {"rgba(0, 0, 255, 40%)", 0, 0, 255, 0.4},
        {"rgb(100%, 50%, 0%)", 255, 128, 0, 1},
        {"rgb(300, -5, 127.6)", 255, 0, 128, 1},      // channels clamp and round
        {"rgba(1, 2, 3, 1.7)", 1, 2, 3, 1},           // alpha clamps
        {"rgb(1, 2, 3, 0.5)", 1, 2, 3, 0.5},          // rgb() takes an alpha too
        {"rgba(1, 2, 3)", 1, 2, 3, 1},
        {"rgb(1 2 3)", 1, 2, 3, 1},
        {"rgb(1 2 3 / 50%)", 1, 2, 3, 0.5},
        {"rgb(1 2 3/0.2)", 1, 2, 3, 0.2},
        {"rgb(100% 0 50%)", 255, 0, 128, 1},          // the space form may mix
        {"hsl(0, 100%, 50%)", 255, 0, 0, 1},
        {"hsl(120, 100%, 25%)", 0, 128, 0, 1},
        {"hsl(240deg, 100%, 50%)", 0, 0, 255, 1},
        {"hsl(0.5turn, 100%, 50%)", 0, 255, 255, 1},
        {"hsl(-120, 100%, 50%)", 0, 0, 255, 1},       // hues wrap
        {"hsla(60, 100%, 50%, 0.3)", 255, 255, 0, 0.3},
        {"hsl(0 0% 100% / 25%)", 255, 255, 255, 0.25},
        {"hsl(30, 50%, 60%)", 204, 153, 102, 1},
        {"red", 255, 0, 0, 1},
        {"CornflowerBlue", 100, 149, 237, 1},
        {"rebeccapurple", 102, 51, 153, 1},
        {"transparent", 0, 0, 0, 0},
        {"currentColor", 0, 0, 0, 1},
    };
    for (const ColorCase& c : cases) {
        const auto color = vl::parseCssColor(QString::fromLatin1(c.text));
        // ASSERT rather than EXPECT, because dereferencing an empty optional below would be
        // undefined.
        ASSERT_TRUE(color.has_value()) << c.text;
        EXPECT_EQ(color->red(), c.r) << c.text;
        EXPECT_EQ(color->green(), c.g) << c.text;
        EXPECT_EQ(color->blue(), c.b) << c.text;
        // Alpha is compared within 1e-3 because hex alphas such as 0x88 / 255 are not exact
        // decimals.
        EXPECT_NEAR(color->alphaF(), c.alpha, 1e-3) << c.text;
    }
}

TEST(CssColor, RejectsInvalidStrings)
{
    // Rejected forms include bad hex lengths, wrong argument counts, empty arguments and
    // unbalanced parentheses. Mixing comma and space separators is rejected, as is mixing percent
    // and number in the comma form (the space form above accepts the mix). So are units on
    // channels, hsl saturation or lightness without %, trailing words and unknown names.
    const char* cases[] = {
        "", "   ", "#", "#12", "#12345", "#1234567", "#ggg", "#123456789",
        "rgb(1, 2)", "rgb(1, 2, 3, 4, 5)", "rgb(1, 2, )", "rgb(1,,2,3)", "rgb(1, 2, 3",
        "rgb(1 2 3 4)", "rgb(1, 2 3)", "rgb(10%, 20, 30)", "rgb(1px, 2, 3)", "rgb(1 2 3 /)",
        "rgb(1 2 3 / 0.5 0.5)", "rgb()", "rgb(a, b, c)", "rgbx(1, 2, 3)", "rgb(1, 2, 3))",
        "hsl(0, 100, 50)", "hsl(0px, 100%, 50%)", "hsl(0, 100%)",
        "notacolour", "red blue", "red1", "#ff0000 x", "aarrggbb", "#ff000000ff",
    };
    for (const char* text : cases)
        EXPECT_FALSE(vl::parseCssColor(QString::fromLatin1(text)).has_value()) << text;
}

} // namespace
