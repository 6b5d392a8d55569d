// Drawing the layer stack: blend modes and opacity against the float
// reference, masks, clipping, the fx transform and its halving pre-pass,
// outline and shadow, fast mode, and the style and adjustment hooks.
#include "editor/core/compositor.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vl;
using vltest::Rgba;
using vltest::pixel;
using vltest::solid;
using vltest::storedPixel;

namespace {

// Builds a w by h layer filled with c, placed at (x, y) in document coordinates.
Layer solidLayer(const QString& name, int w, int h, Rgba c, double x = 0, double y = 0)
{
    Layer layer(name, w, h);
    layer.canvas = solid(w, h, c);
    layer.x = x;
    layer.y = y;
    return layer;
}

// Largest absolute difference over the four channels; tests use it as a tolerance in levels.
int worst(Rgba a, Rgba b)
{
    int d = 0;
    for (int i = 0; i < 4; ++i)
        d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

// Unregisters the hooks a test set, whatever way it ends.
struct HookGuard {
    // Clears both hooks with empty functions, so later tests draw without them even when a failed
    // assertion ends a test early.
    ~HookGuard()
    {
        setStyleRenderer({});
        setAdjustmentRenderer({});
    }
};

class Compositor : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.docW = 40;
        state.docH = 40;
    }

    // Draws the whole stack into a transparent premultiplied image of docW and docH times
    // resolution, rounded up, so 40 at 0.6 gives 24. The context is scaled so document units land
    // on device pixels, and the same resolution goes to drawLayers.
    QImage render(bool fast = false, double resolution = 1)
    {
        QImage img(int(std::ceil(state.docW * resolution)), int(std::ceil(state.docH * resolution)),
                   QImage::Format_ARGB32_Premultiplied);
        img.fill(0);
        Context2D c(img);
        c.setImageSmoothingQuality(QStringLiteral("high"));
        c.scale(resolution, resolution);
        drawLayers(state, c, fast, resolution);
        return img;
    }

    EditorState state;
};

TEST_F(Compositor, EveryBlendModeWithOpacityMatchesTheReference)
{
    const char* const modes[] = {"source-over", "multiply", "screen", "overlay", "darken", "lighten",
                                 "color-dodge", "color-burn", "hard-light", "soft-light", "difference",
                                 "exclusion", "hue", "saturation", "color", "luminosity"};
    // One opaque and one translucent colour each, so each mode is checked with and without partial
    // alpha.
    const Rgba backdrops[] = {{200, 100, 50, 255}, {30, 180, 220, 140}};
    const Rgba sources[] = {{90, 200, 40, 255}, {250, 20, 120, 160}};
    const double opacity = 0.6;
    state.docW = state.docH = 4;
    for (const char* mode : modes) {
        for (Rgba back : backdrops) {
            for (Rgba src : sources) {
                state.layers.clear();
                Layer top = solidLayer(QStringLiteral("top"), 4, 4, src);
                top.blendMode = QString::fromLatin1(mode);
                top.opacity = opacity;
                state.layers.push_back(std::move(top));
                state.layers.push_back(solidLayer(QStringLiteral("bottom"), 4, 4, back));
                const QImage out = render();

                // Premultiplies the bytes, then scales all four channels by k, so the layer's 0.6
                // opacity enters the reference as a smaller premultiplied source.
                const auto premul = [](Rgba c, double k) {
                    const uint32_t v = premultiplyPixel(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3]));
                    return PremulF{qRed(v) / 255.0 * k, qGreen(v) / 255.0 * k, qBlue(v) / 255.0 * k,
                                   qAlpha(v) / 255.0 * k};
                };
                const PremulF r = compositeReference(*compositeOpFromName(mode), premul(src, opacity), premul(back, 1));
                // Clamps a float channel to 0..1 and rounds it to a byte for comparison.
                const auto q = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
                const Rgba expected{q(r.r), q(r.g), q(r.b), q(r.a)};
                // Two levels allow for byte rounding in the integer path; (2, 1) is an interior
                // pixel.
                EXPECT_LE(worst(storedPixel(out, 2, 1), expected), 2) << mode;
            }
        }
    }
}

TEST_F(Compositor, MaskAppliesInLayerCoordinatesOfAnOffsetLayer)
{
    // Placed at (5, 3): mask pixel (u, v) acts on layer pixel (u, v), not on document pixel (u,
    // v).
    Layer layer = solidLayer(QStringLiteral("L"), 10, 10, {255, 0, 0, 255}, 5, 3);
    // 8 wide: the layer's last two columns lie beyond the mask and are hidden.
    QImage mask = solid(8, 10, {255, 255, 255, 255});
    // Mask columns 4..7 are black and hide the layer; mask pixel (1, 1) is mid-grey and halves
    // alpha there.
    for (int v = 0; v < 10; ++v)
        for (int u = 4; u < 8; ++u)
            mask.setPixel(u, v, qRgba(0, 0, 0, 255));
    mask.setPixel(1, 1, qRgba(128, 128, 128, 255));
    layer.mask = mask;
    const QImage pixelsBefore = layer.canvas;
    state.layers.push_back(std::move(layer));

    const QImage out = render();
    // Document (5, 3) is layer (0, 0), under white. (6, 4) is layer (1, 1), at about 128 alpha.
    // (10, 5) is layer (5, 2), in a black column. (14, 5) is layer column 9, past the 8-wide mask.
    // (4, 3) lies left of the layer.
    EXPECT_EQ(pixel(out, 5 + 0, 3 + 0), (Rgba{255, 0, 0, 255}));
    EXPECT_NEAR(pixel(out, 5 + 1, 3 + 1)[3], 128, 1);
    EXPECT_EQ(pixel(out, 5 + 5, 3 + 2)[3], 0);
    EXPECT_EQ(pixel(out, 5 + 9, 3 + 2)[3], 0);
    EXPECT_EQ(pixel(out, 4, 3)[3], 0);
    // Masking is applied while drawing and never written back into the canvas.
    EXPECT_EQ(vltest::maxDiff(state.layers[0].canvas, pixelsBefore), 0) << "the layer's own pixels stay";

    // The cache follows a change of the layer's size.
    state.layers[0].canvas = solid(12, 12, {0, 0, 255, 255});
    const QImage resized = render();
    EXPECT_EQ(pixel(resized, 5, 3), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(resized, 5 + 11, 3)[3], 0);
}

TEST_F(Compositor, ClippedLayerShowsOnlyOverItsVisibleBase)
{
    Layer clipped = solidLayer(QStringLiteral("clipped"), 40, 40, {255, 0, 0, 255});
    clipped.clippedTo = true;
    clipped.opacity = 0.5;
    clipped.fx.outlineSize = 3; // fx and mask of a clipped layer play no part
    clipped.mask = solid(40, 40, {0, 0, 0, 255});
    Layer base(QStringLiteral("base"), 10, 10);
    base.canvas = solid(10, 10, {0, 0, 255, 255});
    // Clears the base's right half, so document x 15..19 has no base under the clipped layer.
    Context2D(base.canvas).clearRect(5, 0, 5, 10);
    base.x = 10;
    base.y = 10;
    state.layers.push_back(std::move(clipped));
    state.layers.push_back(std::move(base));

    QImage out = render();
    // Half-opacity red over opaque blue gives about 128 red and 127 blue.
    EXPECT_LE(worst(pixel(out, 12, 12), {128, 0, 127, 255}), 1); // half red over blue
    EXPECT_EQ(pixel(out, 17, 12)[3], 0);                         // base transparent there
    EXPECT_EQ(pixel(out, 5, 5)[3], 0);                           // beyond the base

    state.layers[1].visible = false;
    out = render();
    EXPECT_EQ(vltest::maxDiff(out, solid(40, 40, {0, 0, 0, 0})), 0) << "hidden base hides the clipped layer";

    // With no layer below, a clipped layer is drawn normally.
    state.layers.pop_back();
    // Dropping the mask and outline leaves the plain half-opacity red, alpha about 128.
    state.layers[0].mask.reset();
    state.layers[0].fx.outlineSize = 0;
    out = render();
    EXPECT_LE(worst(pixel(out, 30, 30), {255, 0, 0, 128}), 1);
}

// On whole pixels the clipped layer is cut by its base in one pass; it must
// give what drawing it and then the base with destination-in gives.
TEST_F(Compositor, ClippingOnWholePixelsMatchesTheTwoPassDrawing)
{
    // Reproducible noise from a linear congruential step. About a quarter of pixels are opaque,
    // and colour channels are scaled by alpha so they never exceed it, keeping the image validly
    // premultiplied.
    auto noisy = [](int w, int h, unsigned seed) {
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int a = int((seed >> 24) % 4 == 0 ? 255 : (seed >> 16) & 0xff);
                img.setPixel(x, y, qRgba(a * int((seed >> 8) & 0xff) / 255, a * int(seed & 0xff) / 255, a / 2, a));
            }
        return img;
    };
    Layer clipped(QStringLiteral("clipped"), 30, 25);
    clipped.canvas = noisy(30, 25, 7);
    // Whole-pixel offsets for both layers select the one-pass clipping path.
    clipped.x = 4;
    clipped.y = 6;
    clipped.clippedTo = true;
    clipped.opacity = 0.7;
    clipped.blendMode = QStringLiteral("overlay");
    Layer base(QStringLiteral("base"), 28, 30);
    base.canvas = noisy(28, 30, 99);
    base.x = 9;
    base.y = 2;
    // Snapshots go into the stack, so the local layers stay usable for drawing the expected
    // picture.
    state.layers.push_back(clipped.snapshot());
    state.layers.push_back(base.snapshot());

    // Expected picture: the base, then the clipped layer cut by the base with destination-in in
    // its own image, then composited at the layer's opacity and blend.
    QImage expected(40, 40, QImage::Format_ARGB32_Premultiplied);
    expected.fill(0);
    {
        Context2D c(expected);
        c.drawImage(base.canvas, base.x, base.y);
        QImage cut(40, 40, QImage::Format_ARGB32_Premultiplied);
        cut.fill(0);
        {
            Context2D s(cut);
            s.drawImage(clipped.canvas, clipped.x, clipped.y);
            s.setGlobalCompositeOperation(QStringLiteral("destination-in"));
            s.drawImage(base.canvas, base.x, base.y);
        }
        c.setGlobalAlpha(0.7);
        c.setGlobalCompositeOperation(QStringLiteral("overlay"));
        c.drawImage(cut, 0, 0);
    }
    // Exact equality: the one-pass path may not differ by even one level.
    EXPECT_EQ(vltest::maxDiff(render(), expected), 0);
}

TEST_F(Compositor, ScaleAndRotateTurnAboutTheSurfaceCentre)
{
    // Left half red, right half blue; centre at (20, 25).
    Layer layer = solidLayer(QStringLiteral("L"), 20, 10, {0, 0, 255, 255}, 10, 20);
    {
        Context2D c(layer.canvas);
        c.setFillStyle(QStringLiteral("#ff0000"));
        c.fillRect(0, 0, 10, 10);
    }
    // Half size, then a quarter turn about the centre (20, 25). The 20 by 10 surface becomes 10 by
    // 5, then 5 wide and 10 tall, over x 17.5..22.5 and y 20..30.
    layer.fx.scale = 50;
    layer.fx.rotate = 90;
    state.layers.push_back(std::move(layer));

    for (double resolution : {1.0, 2.0}) {
        const QImage out = render(false, resolution);
        // Maps document coordinates to device pixels at the current resolution.
        auto at = [&](double x, double y) { return pixel(out, int(x * resolution), int(y * resolution)); };
        // 10 x 5 after scaling, turned clockwise: 5 wide, 10 tall, the red half on top.
        EXPECT_LE(worst(at(20, 22), {255, 0, 0, 255}), 2) << resolution;
        EXPECT_LE(worst(at(20, 28), {0, 0, 255, 255}), 2) << resolution;
        // 15.5 and 24.5 fall left and right of the 5-wide band; 18.5 and 31.5 fall above and below
        // its 10-tall span.
        EXPECT_EQ(at(15.5, 25)[3], 0) << resolution;
        EXPECT_EQ(at(24.5, 25)[3], 0) << resolution;
        EXPECT_EQ(at(20, 18.5)[3], 0) << resolution;
        EXPECT_EQ(at(20, 31.5)[3], 0) << resolution;
    }
    // The fx transform is applied only when drawing; the layer's stored position is unchanged.
    EXPECT_EQ(state.layers[0].x, 10);
    EXPECT_EQ(state.layers[0].y, 20);
}

TEST_F(Compositor, StrongReductionShowsNoAliasing)
{
    state.docW = state.docH = 100;
    Layer layer(QStringLiteral("checker"), 100, 100);
    // A one-pixel checkerboard. Shrunk to a fifth, point sampling would land mostly on one colour,
    // while proper averaging gives grey near 128.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            layer.canvas.setPixel(x, y, (x + y) % 2 ? 0xffffffffu : 0xff000000u);
    layer.fx.scale = 20; // 20 x 20 about (50, 50)
    state.layers.push_back(std::move(layer));

    const QImage out = render();
    // Rows and columns 42..57 stay inside the 40..60 square, away from its resampled edges.
    for (int y = 42; y < 58; ++y)
        for (int x = 42; x < 58; ++x) {
            const Rgba p = pixel(out, x, y);
            ASSERT_EQ(p[3], 255) << x << "," << y;
            ASSERT_NEAR(p[0], 128, 12) << x << "," << y;
        }
    // Column 38 lies outside the shrunk square.
    EXPECT_EQ(pixel(out, 38, 50)[3], 0);
}

// One opaque blue 10 by 10 layer at (15, 15), covering pixels 15..24 on each axis; fx() edits its
// effects.
class LayerEffects : public Compositor {
protected:
    void SetUp() override
    {
        Compositor::SetUp();
        state.layers.push_back(solidLayer(QStringLiteral("L"), 10, 10, {0, 0, 255, 255}, 15, 15));
    }
    LayerFx& fx() { return state.layers[0].fx; }
};

TEST_F(LayerEffects, OutlineSurroundsTheLayerOutsideFastMode)
{
    fx().outlineSize = 3;
    fx().outlineColor = QStringLiteral("#ff0000");
    QImage out = render();
    // (13, 20) is two pixels left of the layer and (26, 16) two right of it. (20, 29) is four
    // below the bottom edge, beyond a 3-pixel outline. Fast mode draws no outline.
    EXPECT_LE(worst(pixel(out, 13, 20), {255, 0, 0, 255}), 1);  // left
    EXPECT_LE(worst(pixel(out, 26, 16), {255, 0, 0, 255}), 1);  // right
    EXPECT_LE(worst(pixel(out, 20, 20), {0, 0, 255, 255}), 0);  // the layer on top
    EXPECT_EQ(pixel(out, 20, 29)[3], 0);                        // beyond the outline
    EXPECT_EQ(pixel(render(true), 13, 20)[3], 0);

    // The shadow lies over the outline and under the layer.
    fx().shadowOpacity = 100;
    // Shifted 2 right, the shadow covers x 17..26, so (26, 20) lies on both outline and shadow.
    // There it must be mostly green and little red, while the layer's centre stays pure blue.
    fx().shadowBlur = 0.5;
    fx().shadowX = 2;
    fx().shadowY = 0;
    fx().shadowColor = QStringLiteral("#00ff00");
    out = render();
    const Rgba overOutline = pixel(out, 26, 20);
    EXPECT_GT(overOutline[1], 200);
    EXPECT_LT(overOutline[0], 60);
    EXPECT_LE(worst(pixel(out, 20, 20), {0, 0, 255, 255}), 0);
}

TEST_F(LayerEffects, ShadowDrawnOnlyWithOpacityAndBlurOutsideFastMode)
{
    struct Case {
        double opacity, blur;
        bool fast, drawn;
    };
    // A shadow is drawn only with nonzero opacity, nonzero blur, and outside fast mode.
    const Case cases[] = {{100, 2, false, true}, {0, 2, false, false}, {100, 0, false, false}, {100, 2, true, false}};
    // Shifted 8, the shadow covers 23..32, so (29, 29) is under the shadow but outside the layer.
    fx().shadowX = 8;
    fx().shadowY = 8;
    fx().shadowColor = QStringLiteral("#00ff00");
    for (const Case& c : cases) {
        fx().shadowOpacity = c.opacity;
        fx().shadowBlur = c.blur;
        const Rgba p = pixel(render(c.fast), 29, 29);
        if (c.drawn) {
            EXPECT_GT(p[3], 200);
            // Compares colour only, taking the shadow's own alpha as expected.
            EXPECT_LE(worst(p, {0, 255, 0, p[3]}), 2);
        } else {
            EXPECT_EQ(p[3], 0) << c.opacity << " " << c.blur << " " << c.fast;
        }
    }
    // A new colour recolours it.
    fx().shadowOpacity = 100;
    fx().shadowBlur = 2;
    fx().shadowColor = QStringLiteral("#ff00ff");
    const Rgba p = pixel(render(), 29, 29);
    EXPECT_LE(worst(p, {255, 0, 255, p[3]}), 2);
}

TEST_F(LayerEffects, TonalFilterIsWrittenWithThreeDecimalsAndApplied)
{
    // Neutral settings give an empty filter string. Brightness 20 is written as 1.200 and contrast
    // -25 as 0.500, each with three decimals, and saturate stays 1.000.
    EXPECT_EQ(tonalFilter(fx()), QString());
    fx().brightness = 20;
    fx().contrast = -25;
    EXPECT_EQ(tonalFilter(fx()), QStringLiteral("brightness(1.200) contrast(0.500) saturate(1.000)"));

    // Grey 100 at brightness 1.2 becomes 120.
    state.layers[0].canvas = solid(10, 10, {100, 100, 100, 255});
    fx().contrast = 0;
    EXPECT_NEAR(pixel(render(), 20, 20)[0], 120, 1);
}

TEST_F(Compositor, StyleHookGetsTheMaskedSourceAndPlainDrawingWithoutIt)
{
    HookGuard guard;
    Layer layer = solidLayer(QStringLiteral("styled"), 10, 10, {200, 200, 200, 255}, 4, 6);
    // Setting styles, even to an empty object, makes the layer styled, so its scale is ignored.
    layer.styles = QJsonObject();
    layer.fx.brightness = -50;
    layer.fx.scale = 50; // not for styled layers
    layer.mask = solid(10, 10, {0, 0, 0, 255});
    layer.mask->setPixel(0, 0, 0xffffffffu);
    state.layers.push_back(std::move(layer));

    // With no hook the layer draws plainly. Brightness -50 halves 200 to 100, and the unscaled
    // layer still covers (4, 6). The mask, white only at layer (0, 0), hides (5, 6).
    QImage out = render();
    EXPECT_LE(worst(pixel(out, 4, 6), {100, 100, 100, 255}), 1) << "plain draw, tonal filter, unscaled";
    EXPECT_EQ(pixel(out, 5, 6)[3], 0) << "mask applied";

    int calls = 0;
    // The hook receives the masked source, the layer's position and the fast flag, and it replaces
    // the plain drawing.
    setStyleRenderer([&](const StyledLayerDraw& d) {
        ++calls;
        EXPECT_EQ(d.x, 4);
        EXPECT_EQ(d.y, 6);
        EXPECT_EQ(pixel(d.source, 0, 0)[3], 255);
        EXPECT_EQ(pixel(d.source, 1, 0)[3], 0);
        EXPECT_TRUE(d.fast);
    });
    out = render(true);
    EXPECT_EQ(calls, 1);
    // This hook draws nothing, so no pixel appears where the plain drawing would have been.
    EXPECT_EQ(pixel(out, 4, 6)[3], 0) << "the hook draws the layer";
}

TEST_F(Compositor, AdjustmentPassRunsTopDownAfterAllLayersOutsideFastMode)
{
    HookGuard guard;
    Layer adjTop(QStringLiteral("adj top"), 40, 40);
    adjTop.isAdjustment = true;
    Layer hidden(QStringLiteral("adj hidden"), 40, 40);
    hidden.isAdjustment = true;
    hidden.visible = false;
    Layer adjBottom(QStringLiteral("adj bottom"), 40, 40);
    adjBottom.isAdjustment = true;
    // Stack from the top: an adjustment, red, a hidden adjustment, then another adjustment.
    state.layers.push_back(std::move(adjTop));
    state.layers.push_back(solidLayer(QStringLiteral("red"), 40, 40, {255, 0, 0, 255}));
    state.layers.push_back(std::move(hidden));
    state.layers.push_back(std::move(adjBottom));

    QStringList order;
    // Records each adjustment drawn; red already at (0, 0) shows every ordinary layer was drawn
    // first.
    setAdjustmentRenderer([&](EditorState&, Context2D& target, const Layer& layer) {
        order << layer.name;
        EXPECT_EQ(pixel(target.target(), 0, 0), (Rgba{255, 0, 0, 255})) << "every layer already drawn";
    });
    render(true);
    // Fast mode runs no adjustments; a full draw runs them top first and skips the hidden one.
    EXPECT_TRUE(order.isEmpty());
    render();
    EXPECT_EQ(order, (QStringList{QStringLiteral("adj top"), QStringLiteral("adj bottom")}));
}

} // namespace

namespace {

// Masks, transformed squares, outlines and shadows are kept between redraws;
// any write to the pixels, the mask or the effects must show in the next one.
TEST_F(Compositor, CachedEffectsFollowEveryChange)
{
    Layer layer = solidLayer(QStringLiteral("A"), 20, 20, {200, 40, 40, 255}, 10, 10);
    // A 40 by 40 mask is larger than the 20 by 20 layer.
    layer.mask = solid(40, 40, {255, 255, 255, 255});
    layer.fx.rotate = 30;
    layer.fx.outlineSize = 2;
    layer.fx.shadowOpacity = 80;
    layer.fx.shadowBlur = 3;
    state.layers.push_back(std::move(layer));
    // A reference into the stack so edits reach the drawn layer; no later push_back can move it.
    Layer& l = state.layers.back();

    // The same picture as a layer that never drew before.
    auto fresh = [&] {
        EditorState other;
        other.docW = state.docW;
        other.docH = state.docH;
        Layer copy = l.snapshot();
        other.layers.push_back(std::move(copy));
        QImage img(state.docW, state.docH, QImage::Format_ARGB32_Premultiplied);
        img.fill(0);
        Context2D c(img);
        c.setImageSmoothingQuality(QStringLiteral("high"));
        drawLayers(other, c, false);
        return img;
    };

    // The first render fills the caches; the second must match it exactly.
    const QImage first = render();
    EXPECT_EQ(vltest::maxDiff(render(), first), 0) << "a redraw from the caches changes nothing";

    {
        Context2D c(l.canvas);
        c.setFillStyle(QStringLiteral("#20c040"));
        c.fillRect(0, 0, 10, 20);
    }
    const QImage painted = render();
    // The stroke must change the picture by more than 50 levels, so matching fresh() is not
    // trivially true.
    EXPECT_GT(vltest::maxDiff(painted, first), 50);
    EXPECT_EQ(vltest::maxDiff(painted, fresh()), 0);

    {
        Context2D c(*l.mask);
        c.setFillStyle(QStringLiteral("#000000"));
        c.fillRect(0, 0, 20, 10);
    }
    const QImage masked = render();
    EXPECT_GT(vltest::maxDiff(masked, painted), 50);
    EXPECT_EQ(vltest::maxDiff(masked, fresh()), 0);

    // A colour change and a move must also reach the kept drawing.
    l.fx.shadowColor = QStringLiteral("#0000ff");
    EXPECT_EQ(vltest::maxDiff(render(), fresh()), 0);
    l.x += 3;
    EXPECT_EQ(vltest::maxDiff(render(), fresh()), 0);
}

// The clipped result is kept between frames; every change to either layer or
// their places must show, at full size and shrunk (where kept resamples may
// round one level apart from a first drawing).
TEST_F(Compositor, KeptClippingFollowsBothLayers)
{
    state.layers.push_back(solidLayer(QStringLiteral("clipped"), 30, 30, {220, 30, 30, 255}, 5, 5));
    state.layers.back().clippedTo = true;
    state.layers.push_back(solidLayer(QStringLiteral("base"), 20, 20, {30, 30, 220, 255}, 10, 10));
    // Both references are taken after the last push_back, so neither is moved by it.
    Layer& clipped = state.layers[0];
    Layer& base = state.layers[1];
    // Swaps the stack out, draws snapshots of it, then swaps it back, leaving the real layers and
    // their caches in place.
    auto fresh = [&](double resolution) {
        // The same layers, never drawn before: no kept work of theirs.
        std::vector<Layer> kept;
        std::swap(kept, state.layers);
        for (const Layer& l : kept)
            state.layers.push_back(l.snapshot());
        const QImage img = render(false, resolution);
        std::swap(kept, state.layers);
        return img;
    };
    auto check = [&](const char* what) {
        for (double resolution : {1.0, 0.6}) {
            render(false, resolution); // fills the caches
            // Rendering twice draws from kept work; it must match exactly at full size and within
            // one level at 0.6.
            EXPECT_LE(vltest::maxDiff(render(false, resolution), fresh(resolution)), resolution == 1 ? 0 : 1)
                << what << " at " << resolution;
        }
    };
    check("first");
    {
        Context2D c(base.canvas);
        c.setFillStyle(QStringLiteral("#00ff00"));
        c.fillRect(0, 0, 8, 20);
    }
    const QImage afterBase = render();
    // Base columns 0..7 cover document x 10..17. At (12, 20) the opaque clipped red shows where
    // the base, now green, is.
    EXPECT_EQ(vltest::storedPixel(afterBase, 12, 20), (vltest::Rgba{220, 30, 30, 255}));
    check("base painted");
    // Moving the base changes where the clipped layer shows, so the kept result must be redone.
    base.x = 14;
    check("base moved");
    {
        Context2D c(clipped.canvas);
        c.setFillStyle(QStringLiteral("#ffffff"));
        c.fillRect(10, 10, 5, 5);
    }
    check("clipped layer painted");
    // A half-pixel position moves the clipped layer off whole pixels and off the one-pass path.
    clipped.x = 2.5;
    check("clipped layer moved off whole pixels");
}

} // namespace

namespace {

// The view's cached drawing gives the pixels of the plain one, frame after
// frame, whatever changed in between.
TEST_F(Compositor, PrefixCacheMatchesThePlainDrawing)
{
    state.layers.push_back(solidLayer(QStringLiteral("top"), 20, 20, {40, 200, 40, 160}, 12, 6));
    state.layers.push_back(solidLayer(QStringLiteral("middle"), 30, 30, {40, 40, 220, 200}, 4, 4));
    state.layers.back().blendMode = QStringLiteral("multiply");
    state.layers.push_back(solidLayer(QStringLiteral("bottom"), 40, 40, {230, 220, 200, 255}));

    // The cache lives across frames, as in the view.
    StackPrefixCache cache;
    QImage view(40, 40, QImage::Format_ARGB32_Premultiplied);
    // Each frame drawn through the cache must match a render without one.
    auto frame = [&](const char* what) {
        view.fill(0);
        Context2D c(view);
        drawLayers(state, c, false, 1, cache);
        EXPECT_EQ(vltest::maxDiff(view, render()), 0) << what;
    };
    // Paints a 3 by 3 square at (x, 0) on the layer at this index.
    auto paint = [&](int index, const char* color, int x) {
        Context2D c(state.layers[size_t(index)].canvas);
        c.setFillStyle(QString::fromLatin1(color));
        c.fillRect(x, 0, 3, 3);
    };

    frame("first");
    frame("unchanged");
    frame("unchanged again, from the cache");
    // The steps cover a stroke on the middle layer, a change above it, opacity, reordering, hiding
    // and deleting.
    paint(1, "#ff0000", 0);
    frame("stroke starts on the middle layer");
    paint(1, "#00ff00", 5);
    frame("stroke goes on");
    paint(0, "#000000", 2);
    frame("the top layer changes");
    state.layers[2].opacity = 0.5;
    frame("the bottom layer's opacity");
    std::swap(state.layers[0], state.layers[1]);
    frame("reordered");
    state.layers[1].visible = false;
    frame("hidden");
    state.layers.pop_back();
    frame("bottom layer deleted");
}

} // namespace
