// The smooth brush and the stroke: opacity that never builds up within a
// stroke, dab geometry and pressure, targets and colours of brush and eraser,
// the automatic paint layer, locked layers, paint beyond the document, and
// the region merge against the whole-buffer merge.
#include "tools/brush_test_fixture.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/compositor.h"
#include "editor/core/history.h"
#include "editor/tools/brush_engine.h"

#include <cmath>

using namespace vl;
using vltest::pixel;
using vltest::Rgba;

namespace {

using Engine = BrushFixture;

// Size 6 at opacity 0.5; these tests treat a third value of 1.0 as a hard tip, as opposed to the
// 0.0 of the soft click.
constexpr BrushSettings kHardHalf{6, 0.5, 1.0};

TEST_F(Engine, HardPassesCrossingInOneStrokeStayAtTheOpacityAndAddUpAcrossStrokes)
{
    addLayer(QStringLiteral("Paint"));
    // One stroke: across, then back down through the same spot.
    stroke(PaintTool::Brush, {{5, 15}, {35, 15}, {20, 2}, {20, 28}}, kHardHalf);
    // 0.5 × 255 rounds to 128. The second pass through (20, 15) in the same stroke leaves it there
    // instead of raising it.
    EXPECT_NEAR(pixel(state.layers[0].canvas, 20, 15)[3], 128, 1);
    // The colour channel stays full; opacity shows only in alpha.
    EXPECT_EQ(pixel(state.layers[0].canvas, 20, 15)[0], 255);

    stroke(PaintTool::Brush, {{20, 2}, {20, 28}}, kHardHalf);
    // A new stroke composites over the first: 1 − (1 − 0.5)(1 − 0.5) = 0.75, and 0.75 × 255 ≈ 191.
    EXPECT_NEAR(pixel(state.layers[0].canvas, 20, 15)[3], 191, 1); // 1 - 0.5 * 0.5
    EXPECT_NEAR(pixel(state.layers[0].canvas, 8, 15)[3], 128, 1);   // crossed once
}

// Widest run of pixels on row `y` whose alpha reaches `minAlpha`.
int runWidth(const QImage& image, int y, int minAlpha)
{
    // Counts every pixel on the row at or above minAlpha. With one disc on the row, that count is
    // the disc's width.
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += pixel(image, x, y)[3] >= minAlpha;
    return n;
}

TEST_F(Engine, HardClickIsOneDiscOfTheSizeScaledByPressure)
{
    // `row` is the row where width is measured, `width` is the expected count there, and
    // `centreAlpha` is the alpha at (cx, row).
    struct Case {
        double pressure, size, cx, cy;
        int row, width, centreAlpha;
    };
    // Pressure p paints size x (0.3 + 0.7 p) at opacity x p: 0.5 -> 65 %, half alpha.
    const Case cases[] = {
        {1.0, 10, 20, 15, 14, 10, 255},
        {0.5, 20, 20.5, 15.5, 15, 13, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressure);
        // Re-runs the fixture setup so each case starts from a fresh state with no layers.
        SetUp();
        addLayer(QStringLiteral("Paint"));
        // Set before the stroke, so the click picks up this pressure.
        state.lastPressure = c.pressure;
        stroke(PaintTool::Brush, {{c.cx, c.cy}}, {c.size, 1.0, 0.9});
        const QImage& img = state.layers[0].canvas;
        EXPECT_NEAR(pixel(img, int(c.cx), c.row)[3], c.centreAlpha, 1);
        // Measures at half the centre alpha, (255 + 1) / 2 = 128 or (128 + 1) / 2 = 64, so only
        // the solid part of the antialiased rim counts.
        EXPECT_EQ(runWidth(img, c.row, (c.centreAlpha + 1) / 2), c.width);
        // Row 2 lies 13 rows above the centre, beyond both radii (5 and 6.5).
        EXPECT_EQ(pixel(img, int(c.cx), 2)[3], 0);
    }
}

TEST_F(Engine, SoftClickPaintsTwoCoincidentDabs)
{
    addLayer(QStringLiteral("Paint"));
    // Size 20: spacing 1.6, each dab at 1.6 / 6 of the opacity; two of them
    // at the centre give 1 - (1 - 0.2667)^2.
    stroke(PaintTool::Brush, {{20.5, 15.5}}, {20, 1.0, 0.0});
    const QImage& img = state.layers[0].canvas;
    // 1 − 0.7333² ≈ 0.462, and 0.462 × 255 ≈ 118; the tolerance of 3 absorbs rounding in the
    // gradient.
    EXPECT_NEAR(pixel(img, 20, 15)[3], 118, 3);
    // The gradient fades to nothing at the rim.
    EXPECT_LT(pixel(img, 29, 15)[3], 20);
    // x = 31 is 10.5 from the centre at 20.5, past the radius of 10.
    EXPECT_EQ(pixel(img, 31, 15)[3], 0);
    // Alpha falls off between the centre and the rim.
    EXPECT_GT(pixel(img, 25, 15)[3], pixel(img, 28, 15)[3]);
}

TEST_F(Engine, EraserPaintsBackgroundColourClearsLayersAndBlackensMasks)
{
    addLayer(QStringLiteral("Photo"), {255, 255, 255, 255});
    addLayer(QStringLiteral("Background"), {255, 255, 255, 255});
    const BrushSettings hard{8, 1.0, 1.0};

    state.activeLayerIdx = 1;
    stroke(PaintTool::Eraser, {{20, 15}}, hard);
    // On the layer named Background, the eraser paints the background colour fully opaque rather
    // than clearing.
    EXPECT_EQ(pixel(state.layers[1].canvas, 20, 15), (Rgba{0, 0, 255, 255}));

    state.activeLayerIdx = 0;
    stroke(PaintTool::Eraser, {{20, 15}}, hard);
    // On any other layer, erasing drops alpha to zero.
    EXPECT_EQ(pixel(state.layers[0].canvas, 20, 15)[3], 0);
    // Pixels outside the 8-pixel dab keep their white.
    EXPECT_EQ(pixel(state.layers[0].canvas, 2, 2), (Rgba{255, 255, 255, 255}));

    state.layers[0].mask = vltest::solid(40, 30, {255, 255, 255, 255});
    state.editingMask = true;
    stroke(PaintTool::Eraser, {{10, 10}}, hard);
    // On a mask, erasing paints black, and the layer's canvas below is untouched.
    EXPECT_EQ(pixel(*state.layers[0].mask, 10, 10), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(state.layers[0].canvas, 10, 10), (Rgba{255, 255, 255, 255}));

    // The tip about erasing image pixels came once, for the first stroke on
    // a layer with content (the background), and never again.
    EXPECT_EQ(platform.toasts,
              QStringList{QStringLiteral("Tip: Eraser removes pixels from this layer. Use Undo if needed.")});
}

TEST_F(Engine, MaskStrokesLeaveOnlyNeutralGreys)
{
    Layer& layer = addLayer(QStringLiteral("Paint"));
    layer.mask = vltest::solid(40, 30, {255, 255, 255, 255});
    state.editingMask = true;
    // The mask still gets greys only, whatever the foreground is.
    state.fgColor = QStringLiteral("#ff8000"); // ignored on a mask
    const BrushSettings soft{14, 0.7, 0.2};
    stroke(PaintTool::Eraser, {{5, 5}, {35, 25}}, soft);
    stroke(PaintTool::Brush, {{5, 25}, {35, 5}}, soft);
    const QImage& mask = *state.layers[0].mask;
    int greys = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            const Rgba p = pixel(mask, x, y);
            // ASSERT stops at the first bad pixel, so one fault does not flood the log.
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2] && p[3] == 255) << x << "," << y;
            // Counts pixels the strokes moved away from near-white, proving they landed.
            greys += p[0] < 250;
        }
    EXPECT_GT(greys, 50);
    // The canvas took no paint while the mask was being edited.
    EXPECT_EQ(countPainted(state.layers[0].canvas), 0);
}

TEST_F(Engine, BrushOnAPhotoPaintsOnOnePaintLayerAboveIt)
{
    addLayer(QStringLiteral("Photo"), {10, 200, 30, 255});
    // Copied before any stroke so the photo can be compared afterwards.
    const QImage photo = state.layers[0].canvas.copy();
    // Baseline history entry; the brush entries follow it.
    pushHistory(state, QStringLiteral("Open Image"));

    stroke(PaintTool::Brush, {{10, 10}, {30, 10}}, {6, 1.0, 1.0});
    ASSERT_EQ(state.layers.size(), 2u);
    // The new layer sits at index 0, ahead of the photo, which moves to index 1.
    EXPECT_EQ(state.layers[0].name, QStringLiteral("Paint Layer"));
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(state.selectedLayerIdxs, std::set<int>{0});
    // The fixture's foreground paints pure red at full opacity and hardness.
    EXPECT_EQ(pixel(state.layers[0].canvas, 20, 10), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(vltest::maxDiff(state.layers[1].canvas, photo), 0);
    EXPECT_EQ(platform.toasts, QStringList{QStringLiteral("Auto-created Paint Layer — brush strokes go here")});

    // A second stroke reuses the paint layer; no new layer and no second toast.
    stroke(PaintTool::Brush, {{10, 20}}, {6, 1.0, 1.0});
    EXPECT_EQ(state.layers.size(), 2u);
    EXPECT_EQ(platform.toasts.size(), 1);

    // The new layer came with the first stroke's entry, not one of its own.
    ASSERT_EQ(state.history.size(), 3u);
    // History is Open Image, then the first Brush, then the second. The first Brush entry already
    // holds both layers.
    EXPECT_EQ(state.history[1].label, QStringLiteral("Brush"));
    EXPECT_EQ(state.history[1].layers.size(), 2u);
    undo(state);
    // Two undos return to the Open Image entry, which had one layer.
    undo(state);
    EXPECT_EQ(state.layers.size(), 1u);
}

TEST_F(Engine, EmptyOrThinLayersAreBrushedDirectly)
{
    // 20 sampled pixels with content are not enough; 21 are.
    for (int content : {20, 21}) {
        SetUp();
        Layer& layer = addLayer(QStringLiteral("Layer 1"));
        for (int i = 0; i < content; ++i)
            layer.canvas.setPixelColor((i * 4) % 40, (i * 4) / 40, QColor(0, 0, 0, 255));
        stroke(PaintTool::Brush, {{20, 20}}, {4, 1.0, 1.0});
        // Past 20, the layer counts as holding content and a paint layer is created above it.
        EXPECT_EQ(state.layers.size(), content > 20 ? 2u : 1u) << content;
    }
}

TEST_F(Engine, LockedLayerTakesNoPaint)
{
    // A half-transparent blue fill, so both paint and erasing would show as a change.
    Layer& layer = addLayer(QStringLiteral("Paint"), {0, 0, 255, 128});
    layer.locked = true;
    const QImage before = layer.canvas.copy();
    stroke(PaintTool::Brush, {{5, 5}, {35, 25}}, {10, 1.0, 0.2});
    stroke(PaintTool::Eraser, {{5, 25}, {35, 5}}, {10, 1.0, 1.0});
    EXPECT_EQ(vltest::maxDiff(state.layers[0].canvas, before), 0);
    // A refused stroke is no step, and the user hears why.
    EXPECT_TRUE(state.history.empty());
    // One toast per refused stroke.
    EXPECT_EQ(platform.toasts, (QStringList{QStringLiteral("Layer is locked"), QStringLiteral("Layer is locked")}));
}

TEST_F(Engine, PaintBeyondTheDocumentNeverReachesAnOverhangingLayer)
{
    // The layer is 60 × 50 at (−10, −10), so it overhangs the 40 × 30 document by 10 on the left
    // and top and by 10 on the right and 10 at the bottom.
    Layer& layer = addLayer(QStringLiteral("Paint"), {0, 0, 0, 0}, 60, 50);
    layer.x = -10;
    layer.y = -10;
    // The path starts and turns outside the document.
    stroke(PaintTool::Brush, {{-8, -8}, {48, 38}, {48, -8}}, {10, 1.0, 1.0});
    const QImage& img = state.layers[0].canvas;
    int inside = 0;
    for (int v = 0; v < img.height(); ++v)
        for (int u = 0; u < img.width(); ++u) {
            // Layer pixel (u, v) is document pixel (u − 10, v − 10).
            const bool inDocument = u >= 10 && v >= 10 && u < 50 && v < 40;
            const int alpha = pixel(img, u, v)[3];
            if (!inDocument) {
                ASSERT_EQ(alpha, 0) << u << "," << v;
            }
            inside += alpha > 0;
        }
    // Paint did land inside the document.
    EXPECT_GT(inside, 200);
}

// The merge as described without the region shortcut: the whole target
// restored from the press-time copy and the whole buffer drawn over it.
QImage wholeMerge(const QImage& backup, const QImage& buffer, double x, double y, double opacity, bool erase)
{
    QImage out = backup.copy();
    Context2D ctx(out);
    ctx.setGlobalAlpha(opacity);
    if (erase)
        ctx.setGlobalCompositeOperation(QStringLiteral("destination-out"));
    // The buffer is in document space; drawing it at minus the layer offset maps it onto layer
    // pixels. For the eraser, destination-out removes alpha in proportion to the buffer's alpha
    // times the opacity.
    ctx.drawImage(buffer, -x, -y);
    return out;
}

TEST_F(Engine, RegionMergeEqualsTheWholeBufferMerge)
{
    struct Case {
        const char* name;
        double x, y;
        PaintTool tool;
        BrushSettings settings;
    };
    // Whole and fractional layer offsets are both covered, since fractional ones resample the
    // buffer between pixels.
    const Case cases[] = {
        {"whole offset, soft brush", 3, -2, PaintTool::Brush, {9, 0.6, 0.2}},
        {"fractional offset, hard brush", 2.5, -1.25, PaintTool::Brush, {7, 0.8, 0.9}},
        {"fractional offset, soft eraser", -0.5, 0.75, PaintTool::Eraser, {11, 0.7, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The layer is 44 × 34, larger than the document, and offset by each case's x and y.
        Layer& layer = addLayer(QStringLiteral("Paint"), {0, 0, 0, 0}, 44, 34);
        // A varied colour and alpha pattern, partial and zero alpha included, so any misplaced or
        // doubly blended pixel changes the result.
        for (int v = 0; v < 34; ++v)
            for (int u = 0; u < 44; ++u)
                layer.canvas.setPixelColor(
                    u, v, QColor((u * 37) % 256, (v * 53) % 256, (u * v) % 256, (u * 7 + v * 11) % 256));
        layer.x = c.x;
        layer.y = c.y;
        // Matches the copy the engine takes at press time, before strokeStart.
        const QImage backup = layer.canvas.copy();
        const std::vector<QPointF> path = {{-3, 4}, {12, 9}, {30, 6}, {22, 27}, {5, 18}, {41, 31}};
        // Driven step by step instead of through stroke(), so the layer can be checked after every
        // move.
        strokeStart(state, c.tool, path[0], c.settings);
        for (size_t i = 1; i < path.size(); ++i) {
            strokeSegment(state, path[i - 1], path[i], c.settings);
            // The engine's layer after each segment must equal this full rebuild exactly, not
            // within a tolerance.
            const QImage expected = wholeMerge(backup, state.strokeBuf, c.x, c.y, c.settings.opacity,
                                               c.tool == PaintTool::Eraser);
            const int diff = vltest::maxDiff(state.layers[0].canvas, expected);
            EXPECT_EQ(diff, 0) << "after move " << i;
            // Images are written only when they differ.
            if (diff)
                vltest::saveForInspection(QStringLiteral("brush-region-merge"), state.layers[0].canvas, expected);
        }
        // The whole merge of the engine gives the same pixels too.
        const QImage regional = state.layers[0].canvas.copy();
        // Merging the whole buffer again over the regionally merged layer must change nothing.
        mergeStrokePreview(state);
        EXPECT_EQ(vltest::maxDiff(state.layers[0].canvas, regional), 0);
        // Ends the stroke before the next case's SetUp.
        strokeEnd(state);
    }
}

TEST_F(Engine, EachMoveAsksForARedrawOfTheSegmentOnly)
{
    addLayer(QStringLiteral("Paint"));
    const BrushSettings s{6, 1.0, 1.0};
    strokeStart(state, PaintTool::Brush, {10, 10}, s);
    // Discards the region left by the press so only the segment's region is checked.
    takeRedrawRegion(state);
    strokeSegment(state, {10, 10}, {20, 12}, s);
    const std::optional<QRectF> region = takeRedrawRegion(state);
    ASSERT_TRUE(region.has_value());
    // Radius 3 plus a pixel of antialiasing around the segment's box.
    EXPECT_TRUE(region->contains(QRectF(7, 7, 16, 8)));
    // The upper bound, x 5–25 and y 5–17, allows at most 2 more pixels on each side.
    EXPECT_TRUE(QRectF(5, 5, 20, 12).contains(*region)) << region->x() << "," << region->y() << " "
                                                        << region->width() << "x" << region->height();
    strokeEnd(state);
}

TEST_F(Engine, ReleaseRecordsTheToolsLabelAndClearsTheStroke)
{
    addLayer(QStringLiteral("Paint"));
    const struct {
        PaintTool tool;
        const char* label;
    } cases[] = {{PaintTool::Brush, "Brush"}, {PaintTool::Eraser, "Erase"}, {PaintTool::Pencil, "Pencil"}};
    for (const auto& c : cases) {
        stroke(c.tool, {{5, 5}, {9, 9}}, {4, 1.0, 1.0});
        ASSERT_FALSE(state.history.empty());
        EXPECT_EQ(state.history.back().label, QString::fromLatin1(c.label));
        // After release, no stroke is active and both the buffer and backup images are null.
        EXPECT_FALSE(state.strokeActive);
        EXPECT_TRUE(state.strokeBuf.isNull());
        EXPECT_TRUE(state.strokeBackup.isNull());
    }
    // One history entry per stroke, three in all.
    EXPECT_EQ(state.history.size(), 3u);
}

} // namespace
