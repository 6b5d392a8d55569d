// FX presets: step arithmetic at an intensity, the region rule, the
// headless preset command and the curated lists.
#include "support/fake_platform.h"
#include "support/test_support.h"

#include "editor/core/command_registry.h"
#include "editor/core/editor_state.h"
#include "editor/imaging/fx_presets.h"
#include "editor/imaging/kernels/hsl.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vl;
using vltest::FakePlatform;

// A 16x16 RGBA block in which each byte varies. Red runs from 7 to 247 and alpha from 255 down to
// 240; blue wraps, for example 15 * 15 * 3 = 675 gives 163.
PixelBlock colourBlock()
{
    PixelBlock b(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = b.at(x, y);
            p[0] = uint8_t(x * 16 + 7);
            p[1] = uint8_t(y * 16 + 3);
            p[2] = uint8_t((x * y * 3) & 255);
            p[3] = uint8_t(255 - x);
        }
    return b;
}

TEST(FxPresets, TableInOrder)
{
    // The order of the ids is checked as well as the set.
    EXPECT_EQ(fxPresetIds(), (QStringList{"vivid", "moody", "warm", "cool", "fade", "bw", "vintage", "pop", "dramatic", "noir"}));
    EXPECT_EQ(findFxPreset(QStringLiteral("bw"))->name, QStringLiteral("B&W"));
    EXPECT_FALSE(findFxPreset(QStringLiteral("sparkle")));
}

// At intensity 0 each preset must leave every byte, alpha included, exactly as it was.
TEST(FxPresets, IntensityZeroRestoresExactly)
{
    for (const FxPreset& p : fxPresets()) {
        PixelBlock b = colourBlock();
        applyFxPreset(b, p, 0);
        EXPECT_EQ(b.data, colourBlock().data) << p.id.toStdString();
    }
}

TEST(FxPresets, BlackAndWhiteAtHalf)
{
    PixelBlock b = colourBlock();
    applyFxPreset(b, *findFxPreset(QStringLiteral("bw")), 50);
    const PixelBlock in = colourBlock();
    // The contrast the test expects at 50 intensity. The factor f = 259 * 262.5 / (255 * 251.5) is
    // about 1.060.
    const double c = 7.5;
    const double f = 259 * (c + 255) / (255 * (259 - c));
    for (size_t i = 0; i < b.data.size(); i += 4) {
        const uint8_t* s = &in.data[i];
        // Luma with the 0.299, 0.587 and 0.114 weights.
        const double l = 0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2];
        for (int ch = 0; ch < 3; ++ch) {
            // At half strength each channel is an equal mix of itself and the luma, and the
            // contrast around 128 is then applied to that mix.
            const uint8_t half = store8(s[ch] * 0.5 + l * 0.5);
            ASSERT_EQ(b.data[i + size_t(ch)], store8(f * (half - 128) + 128)) << i;
        }
        // The black and white preset leaves alpha unchanged.
        ASSERT_EQ(b.data[i + 3], s[3]);
    }
}

TEST(FxSteps, EachStepByItsFormula)
{
    const PixelBlock in = colourBlock();
    struct Case {
        const char* what;
        FxStep step;
        double intensity;
        std::function<std::array<double, 3>(double, double, double)> expect;
    };
    // Colour balance adds each offset times intensity / 100 times 1.28, so 20 at 40% becomes
    // +10.24. Brightness -10 becomes -25.5, that is -10 * 2.55, and contrast 35 gives f = 75110 /
    // 57120, about 1.315.
    const Case cases[] = {
        {"color balance at 40%", {FxStep::Type::ColorBalance, 20, 5, -25}, 40,
         [](double r, double g, double b) { return std::array<double, 3>{r + 20 * 0.4 * 1.28, g + 5 * 0.4 * 1.28, b - 25 * 0.4 * 1.28}; }},
        {"sepia full", {FxStep::Type::Sepia, 0, 0, 0}, 100,
         [](double r, double g, double b) {
             return std::array<double, 3>{0.393 * r + 0.769 * g + 0.189 * b, 0.349 * r + 0.686 * g + 0.168 * b,
                                          0.272 * r + 0.534 * g + 0.131 * b};
         }},
        {"brightness and contrast", {FxStep::Type::BrightnessContrast, -10, 35}, 100,
         [](double r, double g, double b) {
             const double f = 259 * (35 + 255) / (255 * (259 - 35.0));
             return std::array<double, 3>{f * (r - 128) + 128 - 25.5, f * (g - 128) + 128 - 25.5, f * (b - 128) + 128 - 25.5};
         }},
        {"hue, saturation, lightness", {FxStep::Type::HueSatLight, 90, 30, -10}, 50,
         [](double r, double g, double b) {
             Hsl h = rgbToHsl(r, g, b);
             // Hue 90 at 50% turns by 45 degrees, written as a fraction of a turn; adding 1 before
             // fmod keeps the hue in [0, 1).
             h.h = std::fmod(h.h + 45.0 / 360 + 1, 1.0);
             // Saturation 30 and lightness -10 at 50% become +0.15 and -0.05 on the 0 to 1 scale.
             h.s = std::clamp(h.s + 0.15, 0.0, 1.0);
             h.l = std::clamp(h.l - 0.05, 0.0, 1.0);
             return hslToRgbUnrounded(h.h, h.s, h.l);
         }},
    };
    for (const Case& c : cases) {
        PixelBlock b = in;
        applyFxStep(b, c.step, c.intensity);
        for (size_t i = 0; i < b.data.size(); i += 4) {
            // The expectation is computed from the input bytes, and only the three colour channels
            // are compared.
            const auto e = c.expect(in.data[i], in.data[i + 1], in.data[i + 2]);
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_EQ(b.data[i + size_t(ch)], store8(e[size_t(ch)])) << c.what << " at " << i / 4;
        }
    }
}

// A 40x30 document holding one 20x10 layer placed at x = 10, with no history pushed, so the
// headless command's step is the only one.
class PresetDocument : public ::testing::Test {
protected:
    PresetDocument()
    {
        state.platform = &platform;
        state.docW = 40;
        state.docH = 30;
        Layer layer(QStringLiteral("Photo"), 20, 10);
        layer.canvas = vltest::solid(20, 10, {120, 90, 60, 255});
        layer.x = 10;
        state.layers.push_back(std::move(layer));
    }
    EditorState state;
    FakePlatform platform;
};

TEST_F(PresetDocument, RegionFromSelectionInSurfaceCoordinates)
{
    // With no selection the region is the whole surface, 20x10, not the document's 40x30.
    EXPECT_EQ(fxPresetRegion(state), QRect(0, 0, 20, 10));
    Selection s;
    s.x = -4.5, s.y = 2.7, s.w = 10.9, s.h = 3.2; // floor: (-5, 2, 10, 3), clipped at the left edge
    state.selection = s;
    // Clipping (-5, 2, 10, 3) at the left edge leaves columns 0 to 4.
    EXPECT_EQ(fxPresetRegion(state), QRect(0, 2, 5, 3));
    s.x = 30; // beyond the surface: the layer offset is not subtracted
    state.selection = s;
    EXPECT_FALSE(fxPresetRegion(state));
    // An empty region makes the preset fail and shows a toast instead.
    EXPECT_FALSE(applyFxPresetNow(state, QStringLiteral("warm"), 100));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Nothing to apply to"));
}

TEST_F(PresetDocument, HeadlessCommandRecordsOneStep)
{
    Selection s;
    s.x = 2, s.y = 1, s.w = 4, s.h = 4;
    state.selection = s;
    QString error;
    ASSERT_TRUE(CommandRegistry::instance().run(state, QStringLiteral("applyPreset"),
                                                {{QStringLiteral("id"), QStringLiteral("warm")}, {QStringLiteral("intensity"), 60}}, &error))
        << error.toStdString();
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history.back().label, QStringLiteral("Preset: Warm"));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Applied: Warm"));
    // Runs the same preset at 60 on one pixel of the layer's colour to get the value expected
    // inside the selection.
    PixelBlock expect(1, 1);
    expect.data = {120, 90, 60, 255};
    applyFxPreset(expect, *findFxPreset(QStringLiteral("warm")), 60);
    // (3,2) lies inside the selection (2, 1, 4, 4), while (10,2) lies outside it and keeps the
    // original colour.
    const vltest::Rgba inside = vltest::pixel(state.layers[0].canvas, 3, 2);
    EXPECT_EQ(inside, (vltest::Rgba{expect.data[0], expect.data[1], expect.data[2], 255}));
    EXPECT_EQ(vltest::pixel(state.layers[0].canvas, 10, 2), (vltest::Rgba{120, 90, 60, 255}));
}

TEST_F(PresetDocument, NoActiveLayer)
{
    state.layers.clear();
    // Without layers the preset fails and leaves the history empty.
    EXPECT_FALSE(applyFxPresetNow(state, QStringLiteral("vivid"), 100));
    EXPECT_TRUE(state.history.empty());
}

TEST(FxLists, EntriesAndTheirCommands)
{
    // The later checks reach entries by index, so the counts must hold first.
    ASSERT_EQ(fxAdjustItems().size(), 8u);
    ASSERT_EQ(fxEffectsItems().size(), 11u);
    EXPECT_EQ(fxAdjustItems()[2].command, QStringLiteral("showCurves"));
    EXPECT_EQ(fxAdjustItems()[3].command, QStringLiteral("showLevels"));
    EXPECT_EQ(fxAdjustItems()[5].command, QStringLiteral("applyFilter"));
    EXPECT_EQ(fxEffectsItems()[9].name, QStringLiteral("Find Edges"));
    EXPECT_EQ(fxEffectsItems()[9].args.at(QStringLiteral("id")), QStringLiteral("edge"));
}

} // namespace
