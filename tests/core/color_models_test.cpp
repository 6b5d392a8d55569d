// HSB/RGB conversions, the hex field's forms, the CMYK readout and the
// foreground/background operations over the editor state.
#include "editor/core/color_models.h"
#include "editor/core/colors.h"
#include "editor/core/editor_state.h"

#include <gtest/gtest.h>

namespace {

// One hue/saturation/brightness triple, each on the 0..1 scale the cases use, paired with the byte
// colour hsbToRgb must return for it.
struct HsbCase {
    double h, s, v;
    vl::Rgb rgb;
};

TEST(ColorModels, HsbToRgbCoversEverySector)
{
    // Hues step by sixths so each colour-wheel sector starts a case, and hue 1 must wrap to red
    // like hue 0. The grey case rounds 0.5 * 255 = 127.5 up to 128. In (0.25, 0.5, 0.8) the
    // maximum is 0.8 * 255 = 204, the minimum is 204 * 0.5 = 102, and red sits halfway between
    // them at 153. Zero brightness gives black whatever the hue.
    const HsbCase cases[] = {
        {0, 1, 1, {255, 0, 0}},           {1.0 / 6, 1, 1, {255, 255, 0}}, {2.0 / 6, 1, 1, {0, 255, 0}},
        {3.0 / 6, 1, 1, {0, 255, 255}},   {4.0 / 6, 1, 1, {0, 0, 255}},   {5.0 / 6, 1, 1, {255, 0, 255}},
        {1, 1, 1, {255, 0, 0}},           {0.5, 0, 0.5, {128, 128, 128}}, {0.25, 0.5, 0.8, {153, 204, 102}},
        {0.9, 1, 0, {0, 0, 0}},
    };
    for (const HsbCase& c : cases)
        EXPECT_EQ(vl::hsbToRgb(c.h, c.s, c.v), c.rgb) << c.h << " " << c.s << " " << c.v;
}

TEST(ColorModels, RgbToHsbRoundTripsThroughHsb)
{
    const vl::Rgb colours[] = {{255, 0, 0},   {12, 200, 99},  {250, 250, 10}, {0, 0, 1},     {17, 34, 51},
                               {200, 10, 180}, {255, 255, 255}, {128, 64, 0},  {1, 254, 128}, {90, 90, 91}};
    // Each colour must come back exactly after rgbToHsb then hsbToRgb, with the hue kept in [0, 1)
    // rather than reaching 1.
    for (const vl::Rgb& c : colours) {
        const vl::Hsb hsb = vl::rgbToHsb(c.r, c.g, c.b);
        EXPECT_GE(hsb.h, 0);
        EXPECT_LT(hsb.h, 1);
        EXPECT_EQ(vl::hsbToRgb(hsb.h, hsb.s, hsb.b), c) << c.r << "," << c.g << "," << c.b;
    }
    // The red sector wraps: magenta-ish red with b > g lands just below 1.
    EXPECT_NEAR(vl::rgbToHsb(255, 0, 51).h, 1 - 0.2 / 6, 1e-12);
    // Black and greys: no hue, no saturation.
    const vl::Hsb black = vl::rgbToHsb(0, 0, 0);
    // Black gets hue 0 by rule, since with no spread between channels there is no hue to compute.
    EXPECT_EQ(black.h, 0);
    EXPECT_EQ(black.s, 0);
    EXPECT_EQ(black.b, 0);
    EXPECT_EQ(vl::rgbToHsb(77, 77, 77).s, 0);
}

TEST(ColorModels, HexFieldAcceptsThreeOrSixDigits)
{
    // Three or six hex digits are accepted, with or without '#', in any case, with surrounding
    // spaces trimmed. The result is always '#' plus six lowercase digits, and three digits double
    // each one: "f80" becomes "#ff8800".
    const std::pair<const char*, const char*> accepted[] = {
        {"f80", "#ff8800"}, {"#F80", "#ff8800"}, {"12abEF", "#12abef"}, {"#000000", "#000000"}, {" abc ", "#aabbcc"}};
    for (const auto& [text, hex] : accepted)
        EXPECT_EQ(vl::parseHexField(QString::fromLatin1(text)), QString::fromLatin1(hex)) << text;
    // Refused: five, four, zero or seven digits, a lone '#', non-hex letters, and a leading sign.
    for (const char* text : {"12345", "#1234", "", "#", "ggg", "12345g", "#1234567", "+12"})
        EXPECT_FALSE(vl::parseHexField(QString::fromLatin1(text))) << text;
}

TEST(ColorModels, CmykReadout)
{
    // Pure black is all key and no ink; white is no ink at all.
    EXPECT_EQ(vl::cmykText(vl::rgbToCmyk({0, 0, 0})), QStringLiteral("C: 0%  M: 0%  Y: 0%  K: 100%"));
    EXPECT_EQ(vl::cmykText(vl::rgbToCmyk({255, 255, 255})), QStringLiteral("C: 0%  M: 0%  Y: 0%  K: 0%"));
    // k = 1 - 0.8 = 0.2; c = (1 - 0.4 - 0.2) / 0.8 = 0.5; y = (1 - 0 - 0.2) / 0.8 = 1.
    EXPECT_EQ(vl::cmykText(vl::rgbToCmyk({102, 204, 0})), QStringLiteral("C: 50%  M: 0%  Y: 100%  K: 20%"));
}

// Counts colorsChanged notifications so a test can check which calls reported a change.
class CountingListener : public vl::EditorListener {
public:
    int colours = 0;
    void colorsChanged() override { ++colours; }
};

TEST(Colors, ForegroundDrivesThePickerAndBlackKeepsHueZero)
{
    vl::EditorState state;
    CountingListener listener;
    state.listener = &listener;
    // "#3366CC" is r 0.2, g 0.4, b 0.8. Brightness is the maximum, 0.8, and saturation is (0.8 -
    // 0.2) / 0.8 = 0.75. Blue is the maximum, so hue = (4 + (0.2 - 0.4) / 0.6) / 6 = 220/360. The
    // stored text is lowercased.
    vl::setFgColor(state, QStringLiteral("#3366CC"));
    EXPECT_EQ(state.fgColor, QStringLiteral("#3366cc"));
    EXPECT_NEAR(state.hue, 220.0 / 360, 1e-9);
    EXPECT_NEAR(state.sat, 0.75, 1e-9);
    EXPECT_NEAR(state.bright, 0.8, 1e-9);

    // Black resets hue to zero instead of keeping the previous 220 degrees.
    vl::setFgColor(state, QStringLiteral("#000000"));
    EXPECT_EQ(state.hue, 0);
    EXPECT_EQ(state.sat, 0);
    EXPECT_EQ(state.bright, 0);

    // Not our colour form: ignored, nobody told.
    vl::setFgColor(state, QStringLiteral("red"));
    EXPECT_EQ(state.fgColor, QStringLiteral("#000000"));
    // Only the two well-formed colours notified.
    EXPECT_EQ(listener.colours, 2);
    // The listener is declared after state and is destroyed first, so the pointer is cleared
    // before it can dangle.
    state.listener = nullptr;
}

TEST(Colors, SwapExchangesAndFollowsTheNewForeground)
{
    vl::EditorState state;
    vl::setBgColor(state, QStringLiteral("#00ff00"));
    // The foreground set before the swap here is white, which is why the background ends as
    // "#ffffff".
    vl::swapColors(state);
    EXPECT_EQ(state.fgColor, QStringLiteral("#00ff00"));
    EXPECT_EQ(state.bgColor, QStringLiteral("#ffffff"));
    // The picker follows the new green foreground: hue 1/3, full saturation.
    EXPECT_NEAR(state.hue, 1.0 / 3, 1e-12);
    EXPECT_EQ(state.sat, 1);
}

TEST(Colors, PickerCursorsStayWhereTheyWerePut)
{
    vl::EditorState state;
    // With zero saturation the colour is grey (0.5 brightness gives 128, "#808080"), yet the given
    // hue is kept as the picker's position.
    vl::setFgColorFromHsb(state, 0.6, 0, 0.5);
    EXPECT_EQ(state.fgColor, QStringLiteral("#808080"));
    EXPECT_EQ(state.hue, 0.6);
    // Out-of-range inputs are clamped to 0..1: hue 2 becomes 1 and saturation -1 becomes 0.
    vl::setFgColorFromHsb(state, 2, -1, 0.5);
    EXPECT_EQ(state.hue, 1);
    EXPECT_EQ(state.sat, 0);
}

} // namespace
