// The fill bucket, gradient, shape and eyedropper through the pointer
// dispatch, and the Edit menu's Fill and Pattern Fill, on small documents.
#include "tools/pointer_fixture.h"

#include "editor/core/command_registry.h"
#include "editor/core/menu_layout.h"
#include "editor/selection/selection.h"
#include "editor/tools/fill_commands.h"
#include "editor/tools/fill_tools.h"

#include <QPainter>
#include <cmath>

using namespace vl;
using vltest::pixel;
using vltest::Rgba;

namespace {

// Adds two readers to the pointer fixture: the first layer and the history labels. The tests
// rebuild the layer with onlyLayer before checking it.
class FillTools : public PointerFixture {
protected:
    // Looked up on every call, so after onlyLayer replaces the layer this returns the new one, not
    // a reference taken earlier.
    Layer& layer() { return state.layers[0]; }
    // Pixels of the layer that differ from `before`.
    QRect changedArea(const QImage& before)
    {
        // A default QRect is null, and uniting a null rect with a pixel gives that pixel. The box
        // stays empty when nothing changed, which the tests check with isEmpty(). Example: changes
        // at (8, 7) and (27, 18) give QRect(8, 7, 20, 12).
        QRect box;
        // Walks the size of `before`, so the current canvas must be at least that large.
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (before.pixel(x, y) != layer().canvas.pixel(x, y))
                    box = box.united(QRect(x, y, 1, 1));
        return box;
    }
    // The labels of all history steps, oldest first. An empty list means no step was recorded.
    QStringList labels() const
    {
        QStringList l;
        for (const auto& e : state.history)
            l << e.label;
        return l;
    }
};

// Each case rebuilds one 40 x 30 layer with a 6 x 6 block. It then clicks once with the bucket and
// checks both the count of changed pixels and whether a step was recorded.
TEST_F(FillTools, BucketFillsTheConnectedSimilarColour)
{
    const Rgba black = {0, 0, 0, 255}, clear = {0, 0, 0, 0};
    const struct {
        const char* name;
        Rgba ground;
        // The layer's offset in the document; a click is mapped into layer pixels through it.
        QPointF layerPos;
        // In percent; 100 leaves the layer unscaled.
        double scale;
        QPointF click;
        const char* fg;
        // The block is 36 pixels, so the surrounding region is 40 * 30 - 36 = 1164.
        int filled; // pixels that become the opaque foreground colour
    } cases[] = {
        // Transparent black matches the black foreground's RGB but not its
        // alpha: it fills.
        {"black on a transparent layer", clear, {0, 0}, 100, {1, 1}, "#000000", 40 * 30 - 36},
        {"red on a transparent layer", clear, {0, 0}, 100, {1, 1}, "#ff0000", 40 * 30 - 36},
        {"the block only", clear, {0, 0}, 100, {12, 12}, "#00ff00", 36},
        {"already the foreground colour", black, {0, 0}, 100, {1, 1}, "#000000", 0},
        {"left of the layer", clear, {5, 0}, 100, {4.5, 12}, "#ff0000", 0},
        {"right of the layer", clear, {0, 0}, 100, {40.5, 3}, "#ff0000", 0},
        {"offset layer", clear, {5, 3}, 100, {5 + 12, 3 + 12}, "#00ff00", 36},
        // Shown at 50 % about (20, 15): document (17, 14) is layer (14, 13).
        {"half-scaled layer", clear, {0, 0}, 50, {17, 14}, "#00ff00", 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are reset so that labels() holds only this case's step.
        state.history.clear();
        state.historyIdx = -1;
        Layer& l = onlyLayer(40, 30, c.ground, c.layerPos.x(), c.layerPos.y());
        l.fx.scale = c.scale;
        // The block's red is far enough from the ground to stop the fill. This holds even when the
        // foreground is red too.
        paintRect(l, QRect(10, 10, 6, 6), {200, 30, 30, 255}); // a block the fill goes around
        state.fgColor = QString::fromLatin1(c.fg);
        // A deep copy is taken so the comparison below sees the pixels from before the click.
        const QImage before = l.canvas.copy();
        use("fill-bucket");
        click(c.click.x(), c.click.y());
        // The bucket finishes on the press and leaves no drawing in progress.
        EXPECT_FALSE(state.isDrawing);

        const QColor fg(QString::fromLatin1(c.fg));
        int filled = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (before.pixel(x, y) != layer().canvas.pixel(x, y)) {
                    ++filled;
                    // Every changed pixel must be the opaque foreground. ASSERT here ends the
                    // whole test, including the later cases, at the first wrong pixel.
                    ASSERT_EQ(pixel(layer().canvas, x, y), (Rgba{fg.red(), fg.green(), fg.blue(), 255}));
                }
        EXPECT_EQ(filled, c.filled);
        // A click that changes nothing, such as black over black or outside the layer, records no
        // step.
        EXPECT_EQ(labels(), c.filled ? QStringList{QStringLiteral("Fill Bucket")} : QStringList{});
    }
}

// The seed is (100, 100, 100). Distances are sums of absolute RGB differences, and a single-row
// layer means the fill can only run rightward from column 0.
TEST_F(FillTools, BucketToleranceIsNinetyOverRgbAndIgnoresAlpha)
{
    // Columns 0..9 of a row of colours at growing distance from the seed's:
    // 30 + 30 + 30 = 90 joins, 30 + 30 + 31 = 91 does not.
    Layer& l = onlyLayer(10, 1, {100, 100, 100, 255});
    // Alpha 51 does not count toward the distance: this pixel joins and ends up opaque blue.
    paintRect(l, QRect(3, 0, 1, 1), {130, 130, 130, 51}); // within 90, mostly transparent
    paintRect(l, QRect(5, 0, 1, 1), {70, 130, 130, 255}); // exactly 90
    paintRect(l, QRect(7, 0, 1, 1), {131, 130, 70, 255}); // 91: the fill stops here
    state.fgColor = QStringLiteral("#0000ff");
    // Called directly with document coordinates. The layer sits at the origin, so this is pixel
    // (0, 0).
    bucketFill(state, 0.5, 0.5);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(pixel(layer().canvas, x, 0) == (Rgba{0, 0, 255, 255}), x < 7) << x;
}

// The layer is offset by (2, 1), so document and layer boxes differ by that amount.
TEST_F(FillTools, GradientInsideAnEllipseFillsItsBoundingBox)
{
    // Layer x = document x - 2 and layer y = document y - 1.
    onlyLayer(40, 30, {0, 0, 0, 0}, 2, 1);
    state.fgColor = QStringLiteral("#ff0000");
    state.bgColor = QStringLiteral("#0000ff");
    Selection ellipse;
    ellipse.type = QStringLiteral("ellipse");
    ellipse.x = 10, ellipse.y = 8, ellipse.w = 20, ellipse.h = 12;
    setSelection(state, ellipse);
    const QImage before = layer().canvas.copy();
    use("gradient");
    // Only the first and last points are expected to matter: the gradient runs from (10, 8) to
    // (30, 8).
    drag({{10, 8}, {20, 10}, {30, 8}});
    // Document box (10, 8, 20, 12) is layer box (8, 7, 20, 12), corners included.
    EXPECT_EQ(changedArea(before), QRect(8, 7, 20, 12));
    // The box's corner lies outside the ellipse, yet it is painted opaque.
    EXPECT_EQ(pixel(layer().canvas, 8, 7)[3], 255);
    EXPECT_EQ(labels(), QStringList{QStringLiteral("Gradient")});
    // The dashed preview line was drawn along the drag and taken away.
    ASSERT_GE(listener.areas.size(), 2u);
    // The last repainted area must cover the whole drag line, which is 20 wide along y = 8.
    EXPECT_TRUE(listener.areas.back().contains(QRectF(10, 8, 20, 0.5)));
}

// The drag from (0, 5) to (100, 5) sets a radius of 100 around the left edge.
TEST_F(FillTools, RadialGradientReachesTheBackgroundAtItsRadius)
{
    // The document is 150 wide, so x 101..149 lie beyond the radius.
    setDocument(150, 10);
    onlyLayer(150, 10, {0, 0, 0, 0});
    state.fgColor = QStringLiteral("#ffffff");
    state.bgColor = QStringLiteral("#204080");
    options.setChoice(QStringLiteral("opt-gradient-type"), QStringLiteral("Radial"));
    use("gradient");
    drag({{0, 5}, {100, 5}});
    for (int x : {101, 120, 149})
        EXPECT_EQ(pixel(layer().canvas, x, 5), (Rgba{0x20, 0x40, 0x80, 255})) << x;
    const Rgba mid = pixel(layer().canvas, 50, 5);
    // Halfway out, red is the mean of white's 255 and the background's 0x20, so (255 + 32) / 2 =
    // 143.
    EXPECT_NEAR(mid[0], (255 + 0x20) / 2, 3);
    EXPECT_GT(pixel(layer().canvas, 1, 5)[0], 245);
}

TEST_F(FillTools, GradientOpacityAndAClickWithoutDrag)
{
    onlyLayer(40, 30, {0, 0, 0, 0});
    options.setSlider(QStringLiteral("opt-gradient-opacity"), 50);
    use("gradient");
    drag({{0, 0}, {40, 0}});
    // Half opacity gives 255 * 0.5 = 127.5, hence 128 within 1, at the middle of the layer.
    EXPECT_NEAR(pixel(layer().canvas, 20, 15)[3], 128, 1);

    // No drag: a degenerate gradient paints nothing but is still a step.
    const QImage before = layer().canvas.copy();
    click(5, 5);
    EXPECT_TRUE(changedArea(before).isEmpty());
    // The first label comes from the drag; the second comes from the click without a drag.
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("Gradient"), QStringLiteral("Gradient")}));
}

// The same drag draws each shape. Its box is normalised from (30, 25)-(10, 5) to (10, 5)-(30, 25).
TEST_F(FillTools, ShapesFollowTheFillAndStrokeRule)
{
    const struct {
        const char* type;
        bool fill;
        int stroke;
        bool inside, edge, beyond; // painted at (20, 15), on the outline, 3 px outside it
    } cases[] = {
        {"Rectangle", false, 0, false, true, false}, // a 1-pixel outline
        {"Rectangle", true, 0, true, true, false},
        {"Rectangle", true, 6, true, true, true}, // the 6-px stroke reaches 3 px out
        {"Ellipse", false, 0, false, true, false},
        {"Ellipse", true, 0, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " fill " << c.fill << " stroke " << c.stroke);
        // The history is cleared so the size check below sees only this case's step.
        state.history.clear();
        onlyLayer(40, 30, {0, 0, 0, 0});
        state.fgColor = QStringLiteral("#00ff00");
        options.setChoice(QStringLiteral("opt-shape-type"), QString::fromLatin1(c.type));
        options.setChecked(QStringLiteral("opt-shape-fill"), c.fill);
        options.setValue(QStringLiteral("opt-shape-stroke"), c.stroke);
        use("shape");
        // Dragging from the far corner checks that the box does not depend on drag direction.
        drag({{30, 25}, {20, 20}, {10, 5}}); // box (10, 5)-(30, 25), drawn from its far corner
        const QImage& img = layer().canvas;
        // The left edge at x = 10 (middle row), and 2-3 px to its left.
        EXPECT_EQ(pixel(img, 20, 15)[3] > 0, c.inside);
        EXPECT_EQ(pixel(img, 9, 15)[3] > 0 || pixel(img, 10, 15)[3] > 0, c.edge);
        // A 6-pixel stroke is centred on the edge at x = 10 and spans 7..13. This is the only case
        // that reaches x = 7.
        EXPECT_EQ(pixel(img, 7, 15)[3] > 0, c.beyond);
        // The top-left corner lies outside every shape and every stroke.
        EXPECT_EQ(pixel(img, 0, 0)[3], 0);
        if (c.inside)
            EXPECT_EQ(pixel(img, 20, 15), (Rgba{0, 255, 0, 255}));
        ASSERT_EQ(state.history.size(), 1u);
        EXPECT_EQ(state.history.back().label, QStringLiteral("Shape"));
    }

    // A line is stroked whatever the Fill box says.
    onlyLayer(40, 30, {0, 0, 0, 0});
    // The shape tool is still active from the loop, and Fill is still checked from the last case.
    options.setChoice(QStringLiteral("opt-shape-type"), QStringLiteral("Line"));
    options.setValue(QStringLiteral("opt-shape-stroke"), 4);
    // The line is centred on y = 15.5 and is 4 wide, so it covers y 13.5..17.5.
    drag({{5, 15.5}, {35, 15.5}});
    EXPECT_EQ(pixel(layer().canvas, 20, 15)[3], 255);
    // Rows 14 to 16 are fully covered; row 17 is only half covered.
    EXPECT_EQ(pixel(layer().canvas, 20, 16)[3], 255);
    EXPECT_GT(pixel(layer().canvas, 20, 17)[3], 0);
    EXPECT_EQ(pixel(layer().canvas, 20, 20)[3], 0);
}

// The preview is drawn through paintOverlay and is not written to the layer.
TEST_F(FillTools, ShapePreviewFollowsThePointer)
{
    onlyLayer(40, 30, {0, 0, 0, 0});
    use("shape");
    press(5, 5);
    move(25, 20);
    ASSERT_FALSE(listener.areas.empty());
    // The last repainted area spans from the press at (5, 5) to the pointer at (25, 20).
    EXPECT_TRUE(listener.areas.back().contains(QRectF(5, 5, 20, 15)));
    QImage view(40, 30, QImage::Format_ARGB32_Premultiplied);
    view.fill(Qt::transparent);
    {
        QPainter p(&view);
        // An identity transform draws the overlay in document pixels, one-to-one with `view`.
        state.activeTool->paintOverlay(p, QTransform());
    }
    EXPECT_GT(qAlpha(view.pixel(15, 12)), 0); // filled rectangle, Fill on by default
    EXPECT_EQ(qAlpha(view.pixel(30, 25)), 0);
    release(25, 20);
    view.fill(Qt::transparent);
    {
        QPainter p(&view);
        state.activeTool->paintOverlay(p, QTransform());
    }
    // Once released, the overlay has nothing to draw.
    EXPECT_EQ(qAlpha(view.pixel(15, 12)), 0); // gone after the release
}

// The left half of the layer is (10, 20, 30) and the right half, from x = 20, is (250, 128, 7).
TEST_F(FillTools, EyedropperTakesTheCompositeColourAndShowsItWhileHovering)
{
    Layer& l = onlyLayer(40, 30, {10, 20, 30, 255});
    paintRect(l, QRect(20, 0, 20, 30), {250, 128, 7, 255});
    use("eyedropper");
    for (int i = 0; i < 3; ++i)
        move(25, 10);
    // Hovering over the right half shows #fa8007 = (250, 128, 7) without changing the foreground.
    EXPECT_EQ(state.statusTool, QStringLiteral("Eyedropper #fa8007"));
    click(5.9, 3);
    // The point 5.9 lands in pixel 5 of the left half: (10, 20, 30) is #0a141e.
    EXPECT_EQ(state.fgColor, QStringLiteral("#0a141e"));
    EXPECT_FALSE(state.isDrawing);
    click(45, 3); // outside the document: nothing to take
    EXPECT_EQ(state.fgColor, QStringLiteral("#0a141e"));
    // Picking a colour never records a step.
    EXPECT_TRUE(state.history.empty());
}

TEST_F(FillTools, FillWithoutSelectionCoversTheDocumentsExtentOfTheLayer)
{
    // The layer is larger than the document and offset by (-7, -4).
    onlyLayer(60, 50, {0, 0, 0, 0}, -7, -4); // larger than the 40 x 30 document
    state.fgColor = QStringLiteral("#123456");
    const QImage before = layer().canvas.copy();
    fillSelection(state);
    // Only a 40 x 30 part of the 60 x 50 layer changes.
    EXPECT_EQ(changedArea(before), QRect(0, 0, 40, 30));
    EXPECT_EQ(pixel(layer().canvas, 39, 29), (Rgba{0x12, 0x34, 0x56, 255}));
    EXPECT_EQ(labels(), QStringList{QStringLiteral("Fill")});
}

TEST_F(FillTools, FillThroughAFeatheredSelectionBlendsAtTheEdge)
{
    // The layer is opaque blue and offset by (4, 0).
    onlyLayer(40, 30, {0, 0, 255, 255}, 4, 0);
    state.fgColor = QStringLiteral("#ff0000");
    Selection sel;
    // The selection spans document x 10..30, with a 4-pixel feather on each edge.
    sel.x = 10, sel.y = 5, sel.w = 20, sel.h = 20, sel.feather = 4;
    setSelection(state, sel);
    fillSelection(state);
    const QImage& img = layer().canvas;
    // Layer x = document x - 4. Deep inside: red; far outside: blue; on the
    // left edge (document x 10): about half way.
    EXPECT_EQ(pixel(img, 20 - 4, 15), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(img, 0, 0), (Rgba{0, 0, 255, 255}));
    const Rgba edge = pixel(img, 10 - 4, 15);
    EXPECT_NEAR(edge[0], 128, 30);
    EXPECT_NEAR(edge[2], 128, 30);
    // The red and blue shares add up to 255: the edge is a blend of the two colours, not a loss of
    // coverage.
    EXPECT_EQ(edge[0] + edge[2], 255);
    // The ramp rises steadily across the edge.
    for (int x = 2; x < 12; ++x)
        EXPECT_LE(pixel(img, x, 15)[0], pixel(img, x + 1, 15)[0]) << x;

    // Inverted: the inside keeps its colour, the outside fills.
    onlyLayer(40, 30, {0, 0, 255, 255});
    sel.feather = 0;
    sel.inverted = true;
    setSelection(state, sel);
    fillSelection(state);
    EXPECT_EQ(pixel(layer().canvas, 20, 15), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(layer().canvas, 2, 2), (Rgba{255, 0, 0, 255}));
}

// The first reply is read from the platform's queued answers. Each patternFill call asks once
// unless it is given a name.
TEST_F(FillTools, PatternFillReadsTheAnswer)
{
    // The prompt text is checked exactly against what the platform received.
    const QString prompt = QStringLiteral("Pattern: checkerboard, stripes, dots, diagonal, grid\n"
                                          "Scale (px): enter as pattern,size (e.g. checkerboard,20)");
    // stripes,8: 8-pixel tiles, the top 4 rows dark.
    onlyLayer(40, 30, {0, 0, 0, 0});
    platform.promptReplies = {QStringLiteral("stripes,8")};
    patternFill(state);
    EXPECT_EQ(platform.prompts.value(0), prompt);
    // Column 13 is arbitrary: stripes vary only by row, so y % 8 picks the band. Rows 0..3 are
    // dark and rows 4..7 white in each 8-row tile.
    for (int y = 0; y < 30; ++y)
        EXPECT_EQ(pixel(layer().canvas, 13, y), ((y % 8) < 4 ? Rgba{0x33, 0x33, 0x33, 255} : Rgba{255, 255, 255, 255}))
            << y;
    EXPECT_EQ(platform.toasts.value(0), QStringLiteral("Filled with stripes pattern"));

    // "Dots, 12": trimmed, lower-cased, size 12; a selection's box is filled
    // as layer pixels, tiles anchored at the layer's origin.
    onlyLayer(40, 30, {0, 0, 0, 0}, 100, 100);
    Selection box;
    box.x = 12, box.y = 0, box.w = 24, box.h = 12;
    setSelection(state, box);
    platform.promptReplies = {QStringLiteral("Dots, 12")};
    patternFill(state);
    // With 12-pixel tiles anchored at layer x = 0, the tile at x 12..23 has its centre at (18, 6).
    EXPECT_EQ(pixel(layer().canvas, 18, 6), (Rgba{0x33, 0x33, 0x33, 255})); // tile (12, 0)'s centre
    EXPECT_EQ(pixel(layer().canvas, 13, 1), (Rgba{255, 255, 255, 255}));
    // Column 6 lies outside the box (x 12..35), so it stays transparent.
    EXPECT_EQ(pixel(layer().canvas, 6, 6)[3], 0); // left of the box
    EXPECT_EQ(labels().back(), QStringLiteral("Pattern Fill: dots"));
    // The selection is cleared so the later fills cover the whole layer.
    setSelection(state, std::nullopt);

    // Nothing changes for an unknown name, a cancel or an empty answer.
    const QImage before = layer().canvas.copy();
    const qsizetype steps = state.history.size();
    platform.toasts.clear();
    // Three calls consume these replies in order: an unknown name, a cancel and a blank answer.
    platform.promptReplies = {QStringLiteral(" Zigzag ,5"), std::nullopt, QStringLiteral("  ")};
    for (int i = 0; i < 3; ++i)
        patternFill(state);
    // Only the unknown name is reported, after trimming and lower-casing. A cancel or a blank
    // answer stays silent.
    EXPECT_EQ(platform.toasts, QStringList{QStringLiteral("Unknown pattern: zigzag")});
    EXPECT_TRUE(changedArea(before).isEmpty());
    EXPECT_EQ(qsizetype(state.history.size()), steps);

    // The pre-filled answer is checkerboard,20.
    patternFill(state);
    EXPECT_EQ(labels().back(), QStringLiteral("Pattern Fill: checkerboard"));
    // Squares are 20 pixels wide and start grey at the top left. So (25, 5) is white, and (25, 25)
    // is grey again one square down.
    EXPECT_EQ(pixel(layer().canvas, 5, 5), (Rgba{0xcc, 0xcc, 0xcc, 255}));
    EXPECT_EQ(pixel(layer().canvas, 25, 5), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixel(layer().canvas, 25, 25), (Rgba{0xcc, 0xcc, 0xcc, 255}));
}

// Expected parse results: a missing, zero, negative or non-numeric size falls back to 20. Leading
// digits count ("7px" gives 7). An oversized number is clamped to kMaxPatternSize. Only the first
// two comma-separated fields are read.
TEST_F(FillTools, PatternAnswersParseLikeTheUserMeansThem)
{
    const struct {
        const char* answer;
        const char* name;
        int size;
    } cases[] = {
        {"stripes,8", "stripes", 8},  {"Dots, 12", "dots", 12},       {"grid", "grid", 20},
        {"grid,0", "grid", 20},       {"grid,abc", "grid", 20},       {"grid,7px", "grid", 7},
        {"grid,-5", "grid", 20},      {"grid,99999999999", "grid", kMaxPatternSize},
        {" a,b,c ", "a", 20},         {",5", "", 5},
    };
    for (const auto& c : cases) {
        const auto r = parsePatternAnswer(QString::fromLatin1(c.answer));
        ASSERT_TRUE(r) << c.answer;
        EXPECT_EQ(r->name, QString::fromLatin1(c.name)) << c.answer;
        EXPECT_EQ(r->size, c.size) << c.answer;
    }
    // An empty or blank answer gives no result at all, unlike a blank name with a size (",5").
    EXPECT_FALSE(parsePatternAnswer(QString()));
    EXPECT_FALSE(parsePatternAnswer(QStringLiteral("   ")));
}

TEST_F(FillTools, PatternTilesHaveTheirShapes)
{
    // Every known pattern's tile is the given size, except the checkerboard, which holds two
    // squares per side and so is twice as large. The top-left pixel of each tile is opaque.
    for (const QString& name : patternNames()) {
        const QImage tile = makePatternTile(name, 10);
        EXPECT_EQ(tile.size(), name == QLatin1String("checkerboard") ? QSize(20, 20) : QSize(10, 10)) << name.toStdString();
        EXPECT_EQ(pixel(tile, 0, 0)[3], 255);
    }
    // An unknown name gives a null image.
    EXPECT_TRUE(makePatternTile(QStringLiteral("zigzag"), 10).isNull());
    // Diagonal: the tile's anti-diagonal is dark, the other corners light.
    const QImage diag = makePatternTile(QStringLiteral("diagonal"), 10);
    // (5, 4) lies next to the line x + y = 9; (2, 2) and (7, 7) lie on the other diagonal.
    EXPECT_LT(pixel(diag, 5, 4)[0], 150);
    EXPECT_EQ(pixel(diag, 2, 2)[0], 255);
    EXPECT_EQ(pixel(diag, 7, 7)[0], 255);
    // Grid: the border is light grey, the middle white.
    const QImage grid = makePatternTile(QStringLiteral("grid"), 10);
    EXPECT_LT(pixel(grid, 0, 5)[0], 255);
    EXPECT_EQ(pixel(grid, 5, 5)[0], 255);
}

TEST_F(FillTools, CommandsReachTheRegistryMenusAndScripts)
{
    // The commands are looked up in the shared singleton registry, not in a per-test one.
    CommandRegistry& r = CommandRegistry::instance();
    for (const char* id : {"fillSelection", "patternFill", "bucketFill", "drawGradient", "drawShape",
                           "magicWandSelect", "quickSelectAt"})
        EXPECT_TRUE(r.find(QString::fromLatin1(id))) << id;
    QStringList editItems;
    for (const MenuDef& m : menuBarLayout())
        if (m.title == QLatin1String("Edit"))
            for (const MenuItem& i : availableItems(m, r))
                editItems << i.commandId;
    EXPECT_TRUE(editItems.contains(QStringLiteral("fillSelection")));
    EXPECT_TRUE(editItems.contains(QStringLiteral("patternFill")));
    QStringList canvasItems;
    for (const MenuItem& i : availableItems(canvasContextMenu(), r))
        canvasItems << i.label;
    EXPECT_TRUE(canvasItems.contains(QStringLiteral("Fill with FG Color")));

    onlyLayer(40, 30, {0, 0, 0, 0});
    QString error;
    const Command* pattern = r.find(QStringLiteral("patternFill"));
    // With name and size given as arguments, no question is asked.
    const auto args = CommandRegistry::parseArgs(*pattern, {QStringLiteral("name=stripes"), QStringLiteral("size=8")}, &error);
    ASSERT_TRUE(args) << error.toStdString();
    ASSERT_TRUE(r.run(state, QStringLiteral("patternFill"), *args, &error)) << error.toStdString();
    EXPECT_TRUE(platform.prompts.isEmpty()); // named: no question
    // Size 8 stripes: row 3 is the last dark row and row 4 the first light one.
    EXPECT_EQ(pixel(layer().canvas, 0, 3), (Rgba{0x33, 0x33, 0x33, 255}));
    EXPECT_EQ(pixel(layer().canvas, 0, 4), (Rgba{255, 255, 255, 255}));

    state.fgColor = QStringLiteral("#ff0000");
    const Command* bucket = r.find(QStringLiteral("bucketFill"));
    // The seed (0, 0) is in the dark band of rows 0..3. The white rows below are far beyond the
    // bucket's tolerance, so the fill stays in that band.
    const auto at = CommandRegistry::parseArgs(*bucket, {QStringLiteral("x=0"), QStringLiteral("y=0")}, &error);
    ASSERT_TRUE(at);
    ASSERT_TRUE(r.run(state, QStringLiteral("bucketFill"), *at));
    EXPECT_EQ(pixel(layer().canvas, 5, 2), (Rgba{255, 0, 0, 255}));
    // Row 5 lies in the first white band and is left as it was.
    EXPECT_EQ(pixel(layer().canvas, 5, 5), (Rgba{255, 255, 255, 255}));
    // Both the scripted pattern fill and the bucket fill record one step each, in run order.
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("Pattern Fill: stripes"), QStringLiteral("Fill Bucket")}));
}

} // namespace
