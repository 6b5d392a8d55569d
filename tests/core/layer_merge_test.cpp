// Merge down, flatten and copy merged, checked pixel by pixel.
#include "core/recording_listener.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include "editor/core/editor_state.h"
#include "editor/core/layer_merge.h"
#include "editor/core/layer_ops.h"
#include "editor/core/compositor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

using vltest::Rgba;

class LayerMergeTest : public ::testing::Test {
protected:
    LayerMergeTest()
    {
        state.platform = &platform;
        state.listener = &listener;
        // A tiny 8 x 6 document keeps the pixel-by-pixel checks small.
        state.docW = 8;
        state.docH = 6;
    }
    vl::Layer layer(const QString& name, int w, int h, Rgba c)
    {
        vl::Layer l(name, w, h);
        l.canvas = vltest::solid(w, h, c);
        return l;
    }
    // A tolerance of one level per channel absorbs rounding in blending.
    static void expectNear(Rgba actual, Rgba expected, int tolerance = 1)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[size_t(i)], expected[size_t(i)], tolerance) << "channel " << i;
    }

    vl::EditorState state;
    vltest::FakePlatform platform;
    vltest::RecordingListener listener;
};

TEST_F(LayerMergeTest, MergeDownBakesBlendOpacityAndMask)
{
    // Upper (2 x 2 at 2,2) lies over Lower (4 x 4 at 1,1), covering Lower's x and y 1..2, and the
    // mask leaves only x = 1 visible there.
    vl::Layer upper = layer("Upper", 2, 2, {100, 200, 100, 255});
    upper.blendMode = QStringLiteral("multiply");
    upper.opacity = 0.5;
    upper.x = 2;
    upper.y = 2;
    // The mask shows the left column and hides the right one.
    QImage mask(2, 2, QImage::Format_ARGB32_Premultiplied);
    mask.fill(0xff000000u);
    mask.setPixel(0, 0, 0xffffffffu);
    mask.setPixel(0, 1, 0xffffffffu);
    upper.mask = mask;
    vl::Layer lower = layer("Lower", 4, 4, {200, 100, 50, 255});
    lower.x = 1;
    lower.y = 1;
    state.layers.push_back(std::move(upper));
    state.layers.push_back(std::move(lower));
    vl::selectOnlyLayer(state, 0);

    vl::mergeDown(state);

    // The upper layer is gone, and the merged layer keeps Lower's name and is active at index 0.
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, QStringLiteral("Lower"));
    EXPECT_EQ(state.activeLayerIdx, 0);
    const QImage& merged = state.layers[0].canvas;
    ASSERT_EQ(merged.size(), QSize(4, 4));
    // multiply: 100*200/255 = 78.4, 200*100/255 = 78.4, 100*50/255 = 19.6;
    // at half strength over the lower colour, only where the mask shows.
    const Rgba expected{139, 89, 35, 255};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(QStringLiteral("%1,%2").arg(x).arg(y).toStdString());
            const bool shown = x == 1 && y >= 1 && y <= 2;
            expectNear(vltest::pixel(merged, x, y), shown ? expected : Rgba{200, 100, 50, 255});
        }
    EXPECT_EQ(state.history.back().label, QStringLiteral("Merge Down"));
}

// The document drawn over a rectangle reaching well past its edges.
QImage compositeAround(vl::EditorState& s, const QRect& area)
{
    // The buffer starts transparent so that uncovered pixels stay zero in both composites.
    QImage out(area.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(0);
    vl::Context2D ctx(out);
    // Shifting by the area's origin puts document point (-20,-20) at buffer pixel 0,0, so pixels
    // outside the document are captured too.
    ctx.translate(-area.x(), -area.y());
    vl::drawLayers(s, ctx, false, 1.0);
    return out;
}

TEST_F(LayerMergeTest, MergeDownKeepsEffectsAndPixelsBeyondTheLowerLayer)
{
    state.docW = 40;
    state.docH = 30;
    // The upper layer overhangs the lower one on the right and below, and
    // the document's edge too; it has a shadow, an outline and a mask.
    vl::Layer upper = layer("Upper", 16, 12, {20, 120, 240, 255});
    // At 30,22 the 16 x 12 layer reaches 46,34, past both the document (40 x 30) and the lower
    // layer (which ends at 38,28).
    upper.x = 30;
    upper.y = 22;
    upper.fx.shadowOpacity = 60;
    upper.fx.shadowBlur = 2;
    upper.fx.shadowX = 3;
    upper.fx.shadowY = 3;
    upper.fx.outlineSize = 2;
    upper.fx.outlineColor = QStringLiteral("#ff0000");
    QImage mask(16, 12, QImage::Format_ARGB32_Premultiplied);
    mask.fill(0xffffffffu);
    // Black hides, so the mask removes the left five columns.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 5; ++x)
            mask.setPixel(x, y, 0xff000000u);
    upper.mask = mask;
    vl::Layer lower = layer("Lower", 36, 26, {240, 230, 200, 255});
    lower.x = 2;
    lower.y = 2;
    state.layers.push_back(std::move(upper));
    state.layers.push_back(std::move(lower));
    vl::selectOnlyLayer(state, 0);

    const QRect area(-20, -20, 90, 80);
    const QImage before = compositeAround(state, area);
    vl::mergeDown(state);
    ASSERT_EQ(state.layers.size(), 1u);
    const vl::Layer& merged = state.layers[0];
    EXPECT_EQ(merged.x, 2);
    EXPECT_EQ(merged.y, 2);
    // Grown right and down to the shadow's and outline's last pixels.
    EXPECT_GT(merged.x + merged.width(), 46);
    EXPECT_GT(merged.y + merged.height(), 34);
    const QImage after = compositeAround(state, area);
    // The images are saved only when they differ, so the mismatch can be inspected.
    if (vltest::maxDiff(after, before) > 1)
        vltest::saveForInspection(QStringLiteral("merge-down-effects"), after, before);
    // The merged document must match the earlier composite within one level everywhere in the
    // area, including beyond the document.
    EXPECT_LE(vltest::maxDiff(after, before), 1);
}

TEST_F(LayerMergeTest, MergeDownOnTheBottomLayerIsRefused)
{
    state.layers.push_back(layer("A", 2, 2, {1, 2, 3, 255}));
    state.layers.push_back(layer("B", 2, 2, {1, 2, 3, 255}));
    // Index 1 is the bottom of the stack, so nothing lies below it.
    vl::selectOnlyLayer(state, 1);
    vl::mergeDown(state);
    EXPECT_EQ(state.layers.size(), 2u);
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("No layer below"));
    EXPECT_TRUE(state.history.empty());
}

TEST_F(LayerMergeTest, FlattenIsTheCompositeOverWhite)
{
    // Half-transparent red at half opacity over a quarter-covering blue
    // layer, on an otherwise empty document.
    vl::Layer red = layer("Red", 8, 6, {255, 0, 0, 128});
    red.opacity = 0.5;
    vl::Layer blue = layer("Blue", 4, 6, {0, 0, 255, 255});
    blue.x = 4;
    state.layers.push_back(std::move(red));
    state.layers.push_back(std::move(blue));
    vl::Layer hidden = layer("Hidden", 8, 6, {0, 255, 0, 255});
    hidden.visible = false;
    // The hidden layer is put on top of the stack, but it must not tint the result.
    state.layers.insert(state.layers.begin(), std::move(hidden));

    vl::flattenImage(state);

    ASSERT_EQ(state.layers.size(), 1u);
    const vl::Layer& bg = state.layers[0];
    EXPECT_EQ(bg.name, QStringLiteral("Background"));
    // The flattened canvas takes the document's size.
    EXPECT_EQ(bg.canvas.size(), QSize(8, 6));
    // Red at 128/255 * 0.5 = 25 % coverage: over white 255, 191, 191;
    // over blue 64, 0, 255 -> 255*.25 + 0, 0, 255*.75.
    expectNear(vltest::pixel(bg.canvas, 1, 3), {255, 191, 191, 255});
    expectNear(vltest::pixel(bg.canvas, 6, 3), {64, 0, 191, 255});
    EXPECT_EQ(state.history.back().label, QStringLiteral("Flatten Image"));
}

TEST_F(LayerMergeTest, CopyMergedMakesALayerFromTheSelectionRectangle)
{
    state.renderScale = 1;
    state.layers.push_back(layer("A", 8, 6, {10, 20, 30, 255}));
    // Without a selection rectangle nothing is copied and no layer is added.
    vl::copyMerged(state, std::nullopt);
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("No selection"));
    EXPECT_EQ(state.layers.size(), 1u);

    // The rectangle covers x 2..4 and y 1..2.
    vl::copyMerged(state, QRectF(2, 1, 3, 2));
    ASSERT_EQ(state.layers.size(), 2u);
    // The copy goes to index 0, the top of the stack.
    const vl::Layer& copy = state.layers[0];
    EXPECT_EQ(copy.name, QStringLiteral("Merged Copy"));
    EXPECT_EQ(copy.canvas.size(), QSize(8, 6));
    EXPECT_EQ(vltest::pixel(copy.canvas, 2, 1), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(vltest::pixel(copy.canvas, 4, 2), (Rgba{10, 20, 30, 255}));
    // Pixels just left and right of the rectangle stay transparent, while 2,1 and 4,2 at its
    // corners are filled.
    EXPECT_EQ(vltest::pixel(copy.canvas, 1, 1)[3], 0);
    EXPECT_EQ(vltest::pixel(copy.canvas, 5, 2)[3], 0);
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Merged visible into new layer"));
    // The clipboard receives only the 3 x 2 crop, while the new layer keeps the document's size.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(3, 2));
}

} // namespace
