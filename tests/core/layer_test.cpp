// Layer construction, the Duplicate copy, snapshots, hit testing, the
// background rule and layer masks.
#include "core/recording_listener.h"
#include "editor/core/editor_state.h"
#include "editor/core/layer.h"
#include "editor/core/layer_masks.h"
#include "editor/core/layer_queries.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace vl;
using vltest::storedPixel;

namespace {

// Writes the 32-bit word straight into the scan line, so a test can place an exact premultiplied
// value, including a low alpha.
void setStored(QImage& img, int x, int y, QRgb premultiplied)
{
    reinterpret_cast<QRgb*>(img.scanLine(y))[x] = premultiplied;
}

} // namespace

TEST(Layer, ConstructsTransparentPremultipliedSurfaceWithUniqueIds)
{
    Layer a(QStringLiteral("A"), 7, 5);
    EXPECT_EQ(a.width(), 7);
    EXPECT_EQ(a.height(), 5);
    EXPECT_EQ(a.canvas.format(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(storedPixel(a.canvas, x, y), (vltest::Rgba{0, 0, 0, 0}));
    EXPECT_TRUE(a.visible);
    EXPECT_EQ(a.opacity, 1);
    EXPECT_EQ(a.blendMode, QStringLiteral("source-over"));
    EXPECT_FALSE(a.mask);

    // Fifty more layers plus a must give fifty-one distinct ids.
    std::set<uint64_t> ids{a.id()};
    for (int i = 0; i < 50; ++i)
        ids.insert(Layer(QStringLiteral("L"), 1, 1).id());
    EXPECT_EQ(ids.size(), 51u);
}

TEST(Layer, ClampsUnusableSizes)
{
    // Each case gives the requested width and height and the expected ones: zero and negative
    // sides become 1, and the largest int is cut to kMaxLayerSide.
    struct Case { int w, h, ew, eh; };
    for (const Case c : {Case{0, 0, 1, 1}, Case{-5, 3, 1, 3}, Case{3, std::numeric_limits<int>::min(), 3, 1},
                         Case{std::numeric_limits<int>::max(), 2, kMaxLayerSide, 2}}) {
        Layer l(QStringLiteral("L"), c.w, c.h);
        EXPECT_EQ(l.width(), c.ew) << c.w;
        EXPECT_EQ(l.height(), c.eh) << c.h;
        // Resizing with the sides swapped must apply the same clamping.
        l.resize(c.h, c.w);
        EXPECT_EQ(l.width(), c.eh);
        EXPECT_EQ(l.height(), c.ew);
    }
}

TEST(Layer, ResizeGivesATransparentSurface)
{
    Layer l(QStringLiteral("L"), 4, 4);
    l.canvas.fill(0xff112233u);
    l.resize(6, 2);
    EXPECT_EQ(l.canvas.size(), QSize(6, 2));
    // The grey fill does not carry over into the resized surface.
    EXPECT_EQ(storedPixel(l.canvas, 5, 1), (vltest::Rgba{0, 0, 0, 0}));
}

namespace {

// Sets every field away from its default, so the clone and snapshot tests can tell copied fields
// from dropped ones.
Layer fullyDecoratedLayer()
{
    Layer l(QStringLiteral("Title"), 8, 6);
    l.canvas.fill(0xff204060u);
    l.visible = false;
    l.opacity = 0.4;
    l.blendMode = QStringLiteral("multiply");
    l.locked = true;
    l.x = 12.5;
    l.y = -3;
    QImage mask(8, 6, QImage::Format_ARGB32_Premultiplied);
    mask.fill(0xff808080u);
    l.mask = mask;
    l.fx.scale = 150;
    l.fx.shadowColor = QStringLiteral("#123456");
    l.textData = QJsonObject{{QStringLiteral("text"), QStringLiteral("Hello")}};
    l.effectPad = 4;
    l.extraTop = 2;
    l.clippedTo = true;
    l.styles = QJsonObject{{QStringLiteral("stroke"), true}};
    l.isAdjustment = true;
    l.adjType = QStringLiteral("invert");
    l.adjParams = QJsonObject{{QStringLiteral("a"), 1}};
    l.ndFilters = QJsonArray{QStringLiteral("blur")};
    l.ndOriginal = QImage(8, 6, QImage::Format_ARGB32_Premultiplied);
    l.isSmartObject = true;
    l.smartOriginal = QImage(8, 6, QImage::Format_ARGB32_Premultiplied);
    l.linkGroup = QStringLiteral("Link 1");
    l.maskCache = QImage(8, 6, QImage::Format_ARGB32_Premultiplied);
    return l;
}

} // namespace

TEST(Layer, CloneCopiesOnlyTheDuplicatedFields)
{
    const Layer src = fullyDecoratedLayer();
    // The clone keeps the name with " copy" added, plus the pixels, visibility, opacity, blend
    // mode, position, effects, mask and text data, under a new id.
    Layer c = src.clone();

    EXPECT_EQ(c.name, QStringLiteral("Title copy"));
    EXPECT_NE(c.id(), src.id());
    EXPECT_EQ(vltest::maxDiff(c.canvas, src.canvas), 0);
    EXPECT_FALSE(c.visible);
    EXPECT_EQ(c.opacity, 0.4);
    EXPECT_EQ(c.blendMode, QStringLiteral("multiply"));
    EXPECT_EQ(c.x, 12.5);
    EXPECT_EQ(c.y, -3);
    EXPECT_EQ(c.fx, src.fx);
    ASSERT_TRUE(c.mask);
    EXPECT_EQ(vltest::maxDiff(*c.mask, *src.mask), 0);
    ASSERT_TRUE(c.textData);
    EXPECT_EQ(*c.textData, *src.textData);

    // Dropped: the copy is a plain layer.
    EXPECT_FALSE(c.locked);
    EXPECT_FALSE(c.isGroup);
    EXPECT_FALSE(c.clippedTo);
    EXPECT_FALSE(c.styles);
    EXPECT_FALSE(c.isAdjustment);
    EXPECT_TRUE(c.adjType.isEmpty());
    EXPECT_FALSE(c.adjParams);
    EXPECT_FALSE(c.ndFilters);
    EXPECT_FALSE(c.ndOriginal);
    EXPECT_FALSE(c.isSmartObject);
    EXPECT_FALSE(c.smartOriginal);
    EXPECT_FALSE(c.linkGroup);
    EXPECT_FALSE(c.effectPad);
    EXPECT_FALSE(c.extraTop);
    EXPECT_TRUE(c.maskCache.isNull());
}

TEST(Layer, CloneIsIndependentOfTheOriginal)
{
    Layer src = fullyDecoratedLayer();
    Layer c = src.clone();

    (*c.textData)[QStringLiteral("text")] = QStringLiteral("Changed");
    {
        Context2D ctx = c.ctx();
        ctx.setFillStyle(QStringLiteral("#ff0000"));
        ctx.fillRect(0, 0, 2, 2);
    }
    c.mask->fill(0xff000000u);
    c.fx.scale = 50;

    EXPECT_EQ(src.textData->value(QStringLiteral("text")).toString(), QStringLiteral("Hello"));
    // The source's fill word 0xff204060 still reads back as 0x20, 0x40, 0x60 at full alpha.
    EXPECT_EQ(storedPixel(src.canvas, 0, 0), (vltest::Rgba{0x20, 0x40, 0x60, 255}));
    EXPECT_EQ(storedPixel(c.canvas, 0, 0), (vltest::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(storedPixel(*src.mask, 3, 3), (vltest::Rgba{0x80, 0x80, 0x80, 255}));
    EXPECT_EQ(src.fx.scale, 150);
}

TEST(Layer, SnapshotKeepsEverythingButTheMaskCache)
{
    const Layer src = fullyDecoratedLayer();
    // Unlike the clone, the snapshot keeps the id and every field the clone drops; only the mask
    // cache starts empty.
    Layer s = src.snapshot();
    EXPECT_EQ(s.id(), src.id());
    EXPECT_EQ(s.name, src.name);
    EXPECT_TRUE(s.locked);
    EXPECT_TRUE(s.clippedTo);
    EXPECT_EQ(s.styles, src.styles);
    EXPECT_TRUE(s.isAdjustment);
    EXPECT_EQ(s.adjType, src.adjType);
    EXPECT_EQ(s.ndFilters, src.ndFilters);
    EXPECT_TRUE(s.ndOriginal);
    EXPECT_TRUE(s.isSmartObject);
    EXPECT_TRUE(s.smartOriginal);
    EXPECT_EQ(s.linkGroup, src.linkGroup);
    EXPECT_EQ(s.effectPad, src.effectPad);
    EXPECT_EQ(s.extraTop, src.extraTop);
    EXPECT_TRUE(s.maskCache.isNull());

    // Rebuilding a snapshot gives a new id but keeps the styles.
    const Layer r = s.rebuilt();
    EXPECT_NE(r.id(), s.id());
    EXPECT_EQ(r.styles, src.styles);
}

// Index 0 is the 10 x 10 top layer at (20.5, 30), and index 1 is the opaque 100 x 100 background,
// so a miss on top falls through to 1.
class HitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Top: a 10x10 layer at (20.5, 30) with a single stored pixel; bottom:
        // an opaque 100x100 background.
        Layer top(QStringLiteral("Top"), 10, 10);
        top.x = 20.5;
        top.y = 30;
        Layer bg(QStringLiteral("Background"), 100, 100);
        bg.canvas.fill(0xffffffffu);
        state.layers.push_back(std::move(top));
        state.layers.push_back(std::move(bg));
    }
    QImage& topPixels() { return state.layers[0].canvas; }
    EditorState state;
};

TEST_F(HitTest, AlphaMustExceedTen)
{
    // Document (25, 33) floors to itself; 25 - 20.5 = 4.5 reads layer pixel 4.
    setStored(topPixels(), 4, 3, qRgba(10, 0, 0, 10));
    // An alpha of 10 is not enough, so the point falls through to the background.
    EXPECT_EQ(findLayerAtPoint(state, 25.9, 33.2), 1);
    setStored(topPixels(), 4, 3, qRgba(11, 0, 0, 11));
    EXPECT_EQ(findLayerAtPoint(state, 25.9, 33.2), 0);
    // 26 - 20.5 = 5.5 reads pixel 5, which is still transparent.
    EXPECT_EQ(findLayerAtPoint(state, 26, 33), 1); // pixel 5 is transparent
}

TEST_F(HitTest, SkipsHiddenGroupsAndPointsOutside)
{
    topPixels().fill(0xff000000u);
    EXPECT_EQ(findLayerAtPoint(state, 21, 30), 0);
    // 20 - 20.5 < 0: left of the surface; 30.5 - 20.5 = 10: right of it.
    EXPECT_EQ(findLayerAtPoint(state, 20.9, 30), 1);
    // 30 - 20.5 = 9.5 reads column 9, the last one, so it still hits.
    EXPECT_EQ(findLayerAtPoint(state, 30, 30), 0);
    EXPECT_EQ(findLayerAtPoint(state, 31, 30), 1);
    // 40 - 30 = 10 is one row below the top layer's surface.
    EXPECT_EQ(findLayerAtPoint(state, 21, 40), 1);

    state.layers[0].visible = false;
    // Hidden layers and groups are skipped even when they have opaque pixels under the point.
    EXPECT_EQ(findLayerAtPoint(state, 21, 30), 1);
    state.layers[0].visible = true;
    state.layers[0].isGroup = true;
    EXPECT_EQ(findLayerAtPoint(state, 21, 30), 1);

    // Points left of or beyond the 100-wide background, NaN and infinity hit no layer and give -1.
    EXPECT_EQ(findLayerAtPoint(state, -0.5, 5), -1);
    EXPECT_EQ(findLayerAtPoint(state, 100, 5), -1);
    EXPECT_EQ(findLayerAtPoint(state, std::nan(""), 5), -1);
    EXPECT_EQ(findLayerAtPoint(state, 5, std::numeric_limits<double>::infinity()), -1);
}

TEST_F(HitTest, IgnoresScaleEffect)
{
    topPixels().fill(0xff000000u);
    state.layers[0].fx.scale = 20; // drawn small, still hit on the stored surface
    // 29 - 20.5 = 8.5 and 39 - 30 = 9 land on stored pixel (8, 9), inside the full 10 x 10
    // surface.
    EXPECT_EQ(findLayerAtPoint(state, 29, 39), 0);
}

TEST_F(HitTest, BackgroundIsTheBottomLayerNamedBackground)
{
    // Only the bottom index whose name is exactly "Background" counts; other indexes, out-of-range
    // ones and a lower-case name do not.
    EXPECT_FALSE(isBackgroundLayer(state, 0));
    EXPECT_TRUE(isBackgroundLayer(state, 1));
    EXPECT_FALSE(isBackgroundLayer(state, 2));
    EXPECT_FALSE(isBackgroundLayer(state, -1));
    state.layers[1].name = QStringLiteral("background");
    EXPECT_FALSE(isBackgroundLayer(state, 1));
}

class Masks : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.platform = &platform;
        state.listener = &listener;
        state.docW = 40;
        state.docH = 30;
        // The 60 x 50 layer sits at (300, 200), well off the 40 x 30 document, so mask sizes can
        // be seen to follow the document.
        Layer l(QStringLiteral("Photo"), 60, 50);
        l.x = 300;
        l.y = 200;
        state.layers.push_back(std::move(l));
    }
    vltest::FakePlatform platform;
    vltest::RecordingListener listener;
    EditorState state;
};

TEST_F(Masks, AddDeleteAndToggleWithTheirMessagesAndSteps)
{
    // With no mask yet, both calls are refused with a toast and record nothing.
    toggleMaskEdit(state);
    deleteLayerMask(state);
    EXPECT_EQ(platform.toasts, QStringList({"Add a mask first", "No mask on this layer"}));
    EXPECT_TRUE(state.history.empty());

    addLayerMask(state);
    const Layer& l = state.layers[0];
    ASSERT_TRUE(l.mask);
    EXPECT_EQ(l.mask->size(), QSize(40, 30)); // document size, not the layer's
    // The new mask is opaque white up to its last pixel (39, 29), so it starts out revealing
    // everything.
    EXPECT_EQ(storedPixel(*l.mask, 39, 29), (vltest::Rgba{255, 255, 255, 255}));
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history[0].label, QStringLiteral("Add Mask"));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Mask added — paint black to hide, white to reveal"));

    // A second add is refused and adds no step.
    addLayerMask(state);
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Layer already has a mask"));
    EXPECT_EQ(state.history.size(), 1u);

    toggleMaskEdit(state);
    EXPECT_TRUE(state.editingMask);
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Editing mask — paint white/black"));
    toggleMaskEdit(state);
    EXPECT_FALSE(state.editingMask);
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Editing layer pixels"));
    EXPECT_EQ(state.history.size(), 1u);

    // Deleting the mask while editing it also ends mask editing.
    toggleMaskEdit(state);
    deleteLayerMask(state);
    EXPECT_FALSE(state.layers[0].mask);
    EXPECT_FALSE(state.editingMask);
    ASSERT_EQ(state.history.size(), 2u);
    EXPECT_EQ(state.history[1].label, QStringLiteral("Delete Mask"));
    // Each of the eight mask calls above closes the menus, including the refused ones.
    EXPECT_EQ(listener.menusClosed, 8);
}

TEST_F(Masks, WithoutLayersNothingHappens)
{
    state.layers.clear();
    // With no layers, adding a mask does nothing and records no step.
    addLayerMask(state);
    EXPECT_TRUE(state.history.empty());
}

TEST(MaskCoverage, GreyTimesOpacityAndHiddenOutside)
{
    QImage mask(4, 1, QImage::Format_ARGB32_Premultiplied);
    setStored(mask, 0, 0, 0xffffffffu);
    setStored(mask, 1, 0, 0xff000000u);
    setStored(mask, 2, 0, qRgba(128, 128, 128, 255));
    setStored(mask, 3, 0, qRgba(128, 128, 128, 128)); // white at half opacity, premultiplied
    // Opaque white gives full coverage, black none, and mid grey 128/255.
    EXPECT_DOUBLE_EQ(maskCoverage(mask, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(maskCoverage(mask, 1, 0), 0.0);
    EXPECT_DOUBLE_EQ(maskCoverage(mask, 2, 0), 128 / 255.0);
    EXPECT_DOUBLE_EQ(maskCoverage(mask, 3, 0), 128 / 255.0); // 255/255 x 128/255
    // Coordinates outside the mask give 0, meaning the area is hidden.
    EXPECT_EQ(maskCoverage(mask, 4, 0), 0);
    EXPECT_EQ(maskCoverage(mask, -1, 0), 0);
    EXPECT_EQ(maskCoverage(mask, 0, 1), 0);
}
