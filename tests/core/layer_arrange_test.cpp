// Align, distribute and distribute-and-align over small documents, and the
// thumbnail cache that the Layers panel draws from.
#include "core/recording_listener.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include "editor/core/editor_state.h"
#include "editor/core/layer_arrange.h"
#include "editor/core/layer_ops.h"
#include "editor/core/layer_thumbnails.h"

#include <gtest/gtest.h>

namespace {

class LayerArrangeTest : public ::testing::Test {
protected:
    // A 400 x 300 document, with toasts and change notifications captured by the fakes.
    LayerArrangeTest()
    {
        state.platform = &platform;
        state.listener = &listener;
        state.docW = 400;
        state.docH = 300;
    }
    // Adds layers of the given sizes (top first) and selects them all in
    // `order`.
    void makeLayers(const std::vector<QSize>& sizes, const std::vector<int>& order)
    {
        // Layer names continue from the current count (L0, L1, ...), so repeated calls keep the
        // names unique.
        for (const QSize& s : sizes)
            state.layers.emplace_back(QStringLiteral("L%1").arg(state.layers.size()), s.width(), s.height());
        // selectOnlyLayer drops any earlier selection; the loop then adds the layers in `order`,
        // which is the order distribute uses for its cells.
        vl::selectOnlyLayer(state, order.front());
        for (int idx : order)
            vl::addToLayerSelection(state, idx);
    }
    vl::Layer& at(int i) { return state.layers[size_t(i)]; }

    vl::EditorState state;
    vltest::FakePlatform platform;
    vltest::RecordingListener listener;
};

TEST_F(LayerArrangeTest, AlignCentresTheVisibleImageOfAScaledLayer)
{
    makeLayers({{100, 40}}, {0});
    at(0).fx.scale = 50;
    // y is set to an arbitrary value so the test can check that a horizontal align leaves it
    // unchanged.
    at(0).y = 17;
    vl::alignLayers(state, QStringLiteral("centerH"));
    // Visible 50 px wide centred on 200: visible left 175, surface left 150.
    EXPECT_EQ(at(0).x, 150);
    EXPECT_EQ(at(0).y, 17);
    EXPECT_DOUBLE_EQ(vl::visualBounds(at(0)).center().x(), 200);
    EXPECT_EQ(state.history.back().label, QStringLiteral("Align centerH"));
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Aligned: centerH"));

    // At 50 % a layer 40 high shows 20 px, and that visible box, not the surface, is what lands on
    // the document bottom of 300.
    vl::alignLayers(state, QStringLiteral("bottom"));
    EXPECT_DOUBLE_EQ(vl::visualBounds(at(0)).bottom(), 300);
}

TEST_F(LayerArrangeTest, AlignSeveralLayersToTheirCommonBox)
{
    // The right edges are 70, 140 and 80, so the common right is 140, which gives x = 140 - 20 =
    // 120, 140 - 40 = 100 and 140 - 10 = 130.
    makeLayers({{20, 20}, {40, 10}, {10, 10}}, {0, 1, 2});
    at(0).x = 50;
    at(1).x = 100;
    at(2).x = 70;
    // The group is 400 wide, so including it would have pushed the common right edge to 400.
    vl::Layer group(QStringLiteral("Group 1"), 400, 300);
    group.isGroup = true;
    state.layers.push_back(std::move(group));
    vl::addToLayerSelection(state, 3);
    vl::alignLayers(state, QStringLiteral("right"));
    EXPECT_EQ(at(0).x, 120);
    EXPECT_EQ(at(1).x, 100);
    EXPECT_EQ(at(2).x, 130);
    EXPECT_EQ(at(3).x, 0); // groups take no part
}

TEST_F(LayerArrangeTest, DistributeGridOfFiveUsesThreeColumnsAndNeverEnlarges)
{
    // Selected in an order unlike the stack's: cells follow the selection.
    makeLayers({{20, 20}, {240, 100}, {30, 60}, {120, 300}, {50, 50}}, {4, 3, 2, 1, 0});
    vl::distributeLayers(state, QStringLiteral("grid"));
    // 3 x 2 cells of (400 - 40) / 3 = 120 by (300 - 30) / 2 = 135.
    const struct {
        int layer;
        int column, row;
        double scale;
    } expected[] = {
        {4, 0, 0, 100}, {3, 1, 0, 45}, {2, 2, 0, 100}, {1, 0, 1, 50}, {0, 1, 1, 100},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.layer);
        const vl::Layer& l = at(e.layer);
        EXPECT_EQ(l.fx.scale, e.scale);
        EXPECT_LE(l.fx.scale, 100);
        // A cell centre is the 10 px margin, plus steps of cell size plus a 10 px gap (130, 145),
        // plus half a cell; column 1 of row 0 gives (200, 77.5).
        const double cx = 10 + e.column * 130 + 60, cy = 10 + e.row * 145 + 67.5;
        // The surface is centred on the cell centre, and scaling keeps the visible image centred
        // on the surface.
        EXPECT_EQ(l.x, std::round(cx - l.width() / 2.0));
        EXPECT_EQ(l.y, std::round(cy - l.height() / 2.0));
    }
    EXPECT_EQ(state.history.back().label, QStringLiteral("Distribute grid"));
    // The chosen mode is remembered on the state; a refusal leaves it empty (see 351).
    EXPECT_EQ(state.distributeMode, QStringLiteral("grid"));
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Arranged 5 layers in grid"));
}

TEST_F(LayerArrangeTest, DistributeRowsAndColumnsShareTheCellCount)
{
    // n = 5: m = min(5, max(2, floor(sqrt(15)))) = 3.
    for (const char* mode : {"h", "v"}) {
        SCOPED_TRACE(mode);
        // The layers are cleared for each mode, and makeLayers rebuilds both the stack and the
        // selection.
        state.layers.clear();
        makeLayers({{10, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 10}}, {0, 1, 2, 3, 4});
        vl::distributeLayers(state, QString::fromLatin1(mode));
        // All layers are 10 x 10, so the number of distinct positions counts the columns and rows.
        std::set<double> xs, ys;
        for (const vl::Layer& l : state.layers) {
            xs.insert(l.x);
            ys.insert(l.y);
        }
        const bool rows = mode[0] == 'h';
        EXPECT_EQ(xs.size(), rows ? 3u : 2u);
        EXPECT_EQ(ys.size(), rows ? 2u : 3u);
        EXPECT_EQ(state.history.back().label, QStringLiteral("Distribute ") + QString::fromLatin1(mode));
    }
}

TEST_F(LayerArrangeTest, DistributeAndAlignAtTheMinimumGapScalesNothing)
{
    state.docW = 420; // a = 400, minimum gap max(2, round(2)) = 2
    state.docH = 200;
    // Three layers 132 wide plus two 2 px gaps fill exactly the 400 px span, so no layer has to
    // shrink.
    makeLayers({{132, 50}, {132, 30}, {132, 40}}, {0, 1, 2});
    at(0).x = 300;
    at(0).y = 60;
    at(1).x = 0;
    at(1).y = 20;
    at(2).x = 150;
    at(2).y = 90;
    // Default options distribute horizontally with equal gaps and align to the start, as the toast
    // at 323 confirms.
    vl::distributeAlignAdvanced(state, {});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(at(i).fx.scale, 100) << i;
    // Sorted by their left edges: L1, L2, L0, two pixels apart.
    EXPECT_EQ(at(1).x, 10);
    EXPECT_EQ(at(2).x, 144);
    EXPECT_EQ(at(0).x, 278);
    // Aligned to the top of their common box.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(at(i).y, 20) << i;
    EXPECT_EQ(state.history.back().label, QStringLiteral("Distribute+Align"));
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("3 layers: horizontally, equal gaps, aligned start"));
}

TEST_F(LayerArrangeTest, DistributeAndAlignShrinksWhatDoesNotFit)
{
    state.docW = 220; // a = 200
    // 300 px of layers plus two minimum gaps cannot fit in 200 px, so all three layers must
    // shrink.
    makeLayers({{100, 50}, {100, 50}, {100, 50}}, {0, 1, 2});
    vl::DistributeAlignOptions options;
    options.cross = QStringLiteral("none");
    options.spacing = QStringLiteral("edges");
    // With cross set to "none" the y positions stay at 0, and "edges" spaces the left edges
    // evenly.
    vl::distributeAlignAdvanced(state, options);
    // f = (200 - 2 * 2) / 300 -> 65 %.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(at(i).fx.scale, 65) << i;
        EXPECT_EQ(at(i).y, 0) << i;
    }
    // Equal edges: step (200 - 65) / 2 = 67.5 from 10.
    EXPECT_NEAR(vl::visualBounds(at(0)).left(), 10, 0.5);
    EXPECT_NEAR(vl::visualBounds(at(1)).left(), 77.5, 0.5);
    EXPECT_NEAR(vl::visualBounds(at(2)).left(), 145, 0.5);
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("3 layers: horizontally, equal edges"));
}

TEST_F(LayerArrangeTest, TooFewLayersAreRefused)
{
    // Two layers exist but only one is selected, and distributing needs at least two.
    makeLayers({{10, 10}, {10, 10}}, {0});
    vl::distributeLayers(state, QStringLiteral("h"));
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Select 2+ layers to distribute"));
    EXPECT_TRUE(state.distributeMode.isEmpty());
    vl::addToLayerSelection(state, 1);
    vl::distributeAlignAdvanced(state, {});
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Select 3+ layers for Distribute & Align"));
    // With both selected layers turned into groups, align has nothing to move.
    at(0).isGroup = true;
    at(1).isGroup = true;
    vl::alignLayers(state, QStringLiteral("left"));
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Select at least one layer"));
    // None of these refusals records a history step.
    EXPECT_TRUE(state.history.empty());
}

TEST(LayerThumbnails, AreDrawnAgainOnlyForChangedPixels)
{
    vl::Layer a(QStringLiteral("A"), 400, 300), b(QStringLiteral("B"), 50, 50);
    a.canvas = vltest::solid(400, 300, {255, 0, 0, 255});
    vl::LayerThumbnails thumbs;
    // Only A's opaque canvas counts as a render; B's empty canvas is not counted.
    thumbs.layerThumbnail(a, 28);
    // B is untouched: transparent, drawn from nothing.
    EXPECT_EQ(vltest::pixel(thumbs.layerThumbnail(b, 28), 5, 5), (vltest::Rgba{0, 0, 0, 0}));
    thumbs.endPass();
    EXPECT_EQ(thumbs.rendered(), 1);

    thumbs.layerThumbnail(a, 28);
    thumbs.layerThumbnail(b, 28);
    thumbs.endPass();
    // Nothing changed, so both thumbnails come from the cache and the count stays at 1.
    EXPECT_EQ(thumbs.rendered(), 1);

    // 0xff0000ff is opaque blue in ARGB.
    b.canvas.fill(0xff0000ffu);
    const QImage shown = thumbs.layerThumbnail(b, 28);
    thumbs.layerThumbnail(a, 28);
    thumbs.endPass();
    // Only B, whose pixels changed, is drawn again, so the cumulative count rises by one.
    EXPECT_EQ(thumbs.rendered(), 2);
    // Pixel 27,27 of the 28 px thumbnail is blue, so B's 50 x 50 canvas fills the whole square.
    EXPECT_EQ(vltest::pixel(shown, 27, 27), (vltest::Rgba{0, 0, 255, 255}));
    EXPECT_EQ(thumbs.cached(), 2u);

    // A mask has a thumbnail of its own.
    EXPECT_TRUE(thumbs.maskThumbnail(a, 14).isNull());
    a.mask = vltest::solid(400, 300, {128, 128, 128, 255});
    EXPECT_EQ(thumbs.maskThumbnail(a, 14).size(), QSize(14, 14));
}

TEST(LayerThumbnails, StretchAveragesEachFootprint)
{
    // Left half opaque red, right half transparent: two pixels across.
    QImage source = vltest::solid(80, 8, {0, 0, 0, 0});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 40; ++x)
            source.setPixel(x, y, 0xffff0000u);
    const QImage out = vl::stretchThumbnail(source, 2, 1);
    EXPECT_EQ(vltest::pixel(out, 0, 0), (vltest::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(vltest::pixel(out, 1, 0)[3], 0);
    // A fine checkerboard averages to grey, not to one of its colours.
    QImage checker = vltest::solid(64, 64, {0, 0, 0, 255});
    // Half of the pixels are white, so each 8 x 8 footprint averages to about 127.5, while picking
    // single pixels would give pure black or white.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x + y) % 2)
                checker.setPixel(x, y, 0xffffffffu);
    const vltest::Rgba grey = vltest::pixel(vl::stretchThumbnail(checker, 8, 8), 3, 3);
    EXPECT_NEAR(grey[0], 128, 2);
}

} // namespace
