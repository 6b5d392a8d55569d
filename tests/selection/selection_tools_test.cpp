// The selection tools through the pointer dispatch on small documents:
// rectangle and ellipse drags, the freehand and polygonal lasso with their
// preview, the magic wand on the layers that matter (offset, scaled,
// transparent, beside the layer) and quick selection's accumulated mask.
#include "tools/pointer_fixture.h"

#include "editor/core/history.h"
#include "editor/selection/selection_tools.h"
#include "editor/tools/tool_registry.h"
#include "editor/tools/tool_table.h"

#include <QPainter>
#include <cmath>

using namespace vl;
using vltest::Rgba;

namespace {

class SelectionTools : public PointerFixture {
protected:
    Selection selected() const { return state.selection.value_or(Selection{QStringLiteral("none")}); }
    static Selection rect(double x, double y, double w, double h, const char* type = "rect")
    {
        Selection s;
        s.type = QString::fromLatin1(type);
        s.x = x, s.y = y, s.w = w, s.h = h;
        return s;
    }
};

TEST_F(SelectionTools, EveryToolIsBuiltWithItsLetter)
{
    const struct {
        const char* id;
        const char* key;
    } tools[] = {{"select-rect", "m"}, {"select-ellipse", ""}, {"lasso", "l"}, {"lasso-poly", ""},
                 {"magic-wand", "w"},  {"quick-select", "q"},  {"fill-bucket", ""}, {"eyedropper", "i"},
                 {"gradient", "g"},    {"shape", "u"}};
    for (const auto& t : tools) {
        const QString id = QString::fromLatin1(t.id);
        EXPECT_TRUE(isToolRegistered(id)) << t.id;
        EXPECT_EQ(createTool(id)->id(), id);
        if (*t.key)
            EXPECT_EQ(toolForKey(QString::fromLatin1(t.key)), id);
    }
}

TEST_F(SelectionTools, BoxDragsSelectFromEitherDirection)
{
    const struct {
        const char* tool;
        const char* type;
        QPointF from, to;
    } cases[] = {
        {"select-rect", "rect", {30, 20}, {10.5, 5}}, // right to left, bottom to top
        {"select-rect", "rect", {2, 3}, {12, 8}},
        {"select-ellipse", "ellipse", {35, 4}, {5, 25}},
        {"select-rect", "rect", {-5, -5}, {50, 40}}, // not clamped to the document
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        use(c.tool);
        drag({c.from, (c.from + c.to) / 2, c.to});
        const Selection s = selected();
        EXPECT_EQ(s.type, QString::fromLatin1(c.type));
        EXPECT_DOUBLE_EQ(s.x, std::min(c.from.x(), c.to.x()));
        EXPECT_DOUBLE_EQ(s.y, std::min(c.from.y(), c.to.y()));
        EXPECT_DOUBLE_EQ(s.w, std::abs(c.to.x() - c.from.x()));
        EXPECT_DOUBLE_EQ(s.h, std::abs(c.to.y() - c.from.y()));
        EXPECT_EQ(s.feather, 0);
    }
    EXPECT_TRUE(state.history.empty()); // selections record no step

    // A click without movement keeps what was selected.
    const Selection before = selected();
    use("select-rect");
    click(3, 3);
    EXPECT_EQ(selected(), before);

    // The Feather box softens the new selection.
    options.setValue(QStringLiteral("opt-sel-feather"), 6);
    drag({{1, 1}, {9, 9}});
    EXPECT_EQ(selected().feather, 6);
}

TEST_F(SelectionTools, FreehandLassoNeedsMoreThanTwoPoints)
{
    use("lasso");
    drag({{5, 5}, {20, 6}}); // a press and one move: two points
    EXPECT_FALSE(state.selection);
    EXPECT_TRUE(state.lassoPoints.empty());

    drag({{5, 5}, {20, 6}, {22, 18}, {4, 15}});
    const Selection s = selected();
    EXPECT_EQ(s.type, QStringLiteral("lasso"));
    EXPECT_EQ(s.path, (std::vector<QPointF>{{5, 5}, {20, 6}, {22, 18}, {4, 15}}));
    EXPECT_EQ(s.bounds(), QRectF(4, 5, 18, 13));
    EXPECT_TRUE(state.lassoPoints.empty());
    // Each move asked for its segment's preview; the release cleared it all.
    ASSERT_GE(listener.areas.size(), 3u);
    EXPECT_TRUE(listener.areas.back().contains(QRectF(4, 5, 18, 13)));
}

TEST_F(SelectionTools, PolygonClosesNearItsFirstPointOnlyWithThreePoints)
{
    use("lasso-poly");
    click(10, 10);
    click(30, 10);
    // Two points: a click 9 px from the start adds a third point.
    click(10, 19);
    EXPECT_FALSE(state.selection);
    ASSERT_EQ(state.lassoPoints.size(), 3u);
    // A click exactly 10 px away is not near enough.
    click(10 + 6, 10 + 8);
    ASSERT_EQ(state.lassoPoints.size(), 4u);
    EXPECT_FALSE(state.isDrawing); // every press ends at once

    click(10 + 9, 10); // 9 px: closes, without adding the closing point
    const Selection s = selected();
    EXPECT_EQ(s.type, QStringLiteral("lasso"));
    EXPECT_EQ(s.path.size(), 4u);
    EXPECT_EQ(s.path.front(), QPointF(10, 10));
    EXPECT_TRUE(state.lassoPoints.empty());
}

TEST_F(SelectionTools, PolygonCloseDistanceIsInDocumentPixelsAtAnyZoom)
{
    setDocument(400, 300);
    state.zoom = 4;
    use("lasso-poly");
    const auto screenOf = [&](double x, double y) { return docToScreen(state, QPointF(x, y)); };
    for (QPointF p : {QPointF(100, 100), QPointF(120, 100), QPointF(110, 120)}) {
        const QPointF s = screenOf(p.x(), p.y());
        click(s.x(), s.y());
    }
    // 9 document pixels are 36 screen pixels at 400 %.
    const QPointF nearStart = screenOf(100, 109);
    click(nearStart.x(), nearStart.y());
    ASSERT_TRUE(state.selection);
    EXPECT_EQ(state.selection->path.size(), 3u);
}

TEST_F(SelectionTools, LassoPreviewIsADashedWhiteLineWithTheStartDisc)
{
    const std::vector<QPointF> pts = {{10, 30}, {90, 30}, {90, 70}};
    for (bool polygon : {false, true}) {
        SCOPED_TRACE(polygon);
        QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        {
            QPainter p(&img);
            drawLassoPreview(p, QTransform(), pts, polygon);
        }
        // Along the top segment, dashes 4 on 4 off: white and black runs.
        int white = 0, dark = 0;
        for (int x = 20; x < 84; ++x) {
            const QRgb c = img.pixel(x, 30);
            (qRed(c) > 100 && qBlue(c) > 100 && qGreen(c) > 100 ? white : dark)++;
        }
        EXPECT_GT(white, 20);
        EXPECT_GT(dark, 20);
        // The closing side is not drawn.
        EXPECT_EQ(img.pixel(50, 50), qRgb(0, 0, 0));
        const QColor start = img.pixelColor(10, 30 + 3);
        if (polygon)
            EXPECT_EQ(start, QColor(0x4F, 0x46, 0xE5));
        else
            EXPECT_EQ(start, QColor(Qt::black));
    }
    // One point draws nothing.
    QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        drawLassoPreview(p, QTransform(), {{10, 10}}, true);
    }
    EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 0));
}

TEST_F(SelectionTools, WandSelectsTheRegionsBoxOnTheActiveLayer)
{
    // A 20 x 10 layer at (5, 3): grey, a red 6 x 4 block at (2, 2), a grey
    // pixel differing by 1 in blue at (15, 5), a half-transparent grey strip
    // on the bottom row.
    const Rgba grey = {100, 100, 100, 255};
    const struct {
        const char* name;
        int tolerance;
        QPointF click;
        Selection expected; // "none": the wand does nothing
    } cases[] = {
        {"red block", 32, {5 + 3, 3 + 3}, rect(7, 5, 6, 4)},
        {"grey joins the near pixel and the strip within tolerance", 60, {5 + 15, 3 + 1}, rect(5, 3, 20, 10)},
        {"tolerance 0 joins only identical RGBA", 0, {5 + 15.5, 3 + 5.5}, rect(20, 8, 1, 1)},
        {"tolerance 0 from grey stops at the near pixel and the strip", 0, {5 + 1, 3 + 1}, rect(5, 3, 20, 9)},
        {"tolerance 255 joins everything", 255, {5 + 3, 3 + 3}, rect(5, 3, 20, 10)},
        {"left of the layer", 32, {4.5, 3 + 5}, Selection{QStringLiteral("none")}},
        {"right of the layer", 32, {5 + 20.2, 3 + 5}, Selection{QStringLiteral("none")}},
        {"above the layer", 32, {10, 2.9}, Selection{QStringLiteral("none")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layer& l = onlyLayer(20, 10, grey, 5, 3);
        paintRect(l, QRect(2, 2, 6, 4), {255, 0, 0, 255});
        paintRect(l, QRect(15, 5, 1, 1), {100, 100, 101, 255});
        paintRect(l, QRect(0, 9, 20, 1), {100, 100, 100, 200});
        setSelection(state, std::nullopt);
        options.setSlider(QStringLiteral("opt-wand-tolerance"), c.tolerance);
        use("magic-wand");
        press(c.click.x(), c.click.y());
        EXPECT_FALSE(state.isDrawing);
        release(c.click.x(), c.click.y());
        EXPECT_EQ(selected(), c.expected);
    }
    EXPECT_TRUE(state.history.empty());
}

TEST_F(SelectionTools, WandCountsAlphaOnTransparentLayers)
{
    Layer& l = onlyLayer(30, 20, {0, 0, 0, 0});
    paintRect(l, QRect(10, 5, 8, 6), {0, 0, 0, 255}); // opaque black on transparent black
    use("magic-wand");
    click(12, 7);
    EXPECT_EQ(selected(), rect(10, 5, 8, 6));
    click(1, 1);
    EXPECT_EQ(selected(), rect(0, 0, 30, 20)); // the transparent ring around it
}

TEST_F(SelectionTools, WandOnAHalfScaledLayerSelectsWhereTheRegionShows)
{
    // A 20 x 20 layer at (0, 0) shown at 50 % about its centre (10, 10): it
    // covers document (5, 5)-(15, 15). Its left half (layer x 0..9) is blue.
    Layer& l = onlyLayer(20, 20, {255, 255, 255, 255});
    paintRect(l, QRect(0, 0, 10, 20), {0, 0, 255, 255});
    l.fx.scale = 50;
    use("magic-wand");
    click(7, 10); // layer point (4, 10)
    // Layer pixels 0..9 x 0..19 map to document 5..9.5 x 5..14.5.
    EXPECT_EQ(selected(), rect(5, 5, std::ceil(9.5 - 5) + 1, std::ceil(14.5 - 5) + 1));
    setSelection(state, std::nullopt);
    click(4.9, 10); // beside the shown layer
    EXPECT_FALSE(state.selection);
}

class QuickSelect : public SelectionTools {
protected:
    void SetUp() override
    {
        SelectionTools::SetUp();
        setDocument(120, 100);
        onlyLayer(120, 100, {40, 160, 90, 255});
        use("quick-select");
    }
    // The mask's set pixels: their bounds and the farthest from `centre`.
    QRect maskBounds(double* farthest = nullptr, QPointF centre = {}) const
    {
        QRect box;
        double far = 0;
        for (int y = 0; y < state.qsMaskH; ++y)
            for (int x = 0; x < state.qsMaskW; ++x)
                if (state.qsSelectionMask[size_t(y * state.qsMaskW + x)]) {
                    box = box.united(QRect(x, y, 1, 1));
                    far = std::max(far, std::hypot(x - centre.x(), y - centre.y()));
                }
        if (farthest)
            *farthest = far;
        return box;
    }
    static Selection boxOf(QRect r)
    {
        return rect(r.x(), r.y(), r.width(), r.height());
    }
};

TEST_F(QuickSelect, GrowsWithinTheRadiusAndAccumulatesAcrossStrokes)
{
    options.setSlider(QStringLiteral("opt-qs-size"), 20);
    click(50, 50);
    double far = 0;
    const QRect first = maskBounds(&far, {50, 50});
    EXPECT_LE(far, 20.0);
    // Growth stops inside 0.8 x 20 = 16 px; the ring just outside joins too.
    EXPECT_EQ(first, QRect(QPoint(50 - 16, 50 - 16), QPoint(50 + 16, 50 + 16)));
    EXPECT_EQ(selected(), boxOf(first));
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history.back().label, QStringLiteral("Quick Select"));

    // A second stroke in "add" widens the box; every pixel stays within 20
    // of one of the positions.
    drag({{80, 50}, {95, 50}});
    EXPECT_EQ(maskBounds(), QRect(QPoint(34, 34), QPoint(95 + 16, 66)));
    EXPECT_EQ(selected(), boxOf(maskBounds()));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x)
            if (state.qsSelectionMask[size_t(y * 120 + x)])
                ASSERT_LE(std::min({std::hypot(x - 50, y - 50), std::hypot(x - 80, y - 50), std::hypot(x - 95, y - 50)}),
                          20.0);
    EXPECT_EQ(state.history.size(), 2u);

    // "Subtract" clears under the pointer; the box shrinks to what is left.
    options.setChoice(QStringLiteral("opt-qs-mode"), QStringLiteral("Subtract"));
    options.setSlider(QStringLiteral("opt-qs-size"), 40);
    drag({{100, 50}, {110, 50}});
    EXPECT_EQ(selected(), boxOf(maskBounds()));
    EXPECT_LT(maskBounds().right(), 95 + 16);
}

TEST_F(QuickSelect, StopsAtColourEdgesAndKeepsTheSelectionForASingleRow)
{
    // A one-pixel red line across a green document.
    Layer& l = state.layers[0];
    paintRect(l, QRect(0, 40, 120, 1), {230, 20, 20, 255});
    paintRect(l, QRect(0, 70, 120, 10), {230, 20, 20, 255});
    options.setSlider(QStringLiteral("opt-qs-edge"), 2);
    setSelection(state, rect(1, 2, 3, 4));
    click(60, 40);
    EXPECT_EQ(maskBounds().height(), 1);
    EXPECT_EQ(selected(), rect(1, 2, 3, 4)); // a single row leaves it as it was

    click(60, 75);
    EXPECT_EQ(maskBounds(), QRect(QPoint(60 - 16, 40), QPoint(60 + 16, 79)));
    // Only the red band and the earlier line joined.
    for (int y = 41; y < 70; ++y)
        ASSERT_EQ(state.qsSelectionMask[size_t(y * 120 + 60)], 0) << y;
}

TEST_F(QuickSelect, MaskStartsAfreshWhenTheDocumentChangesShape)
{
    click(50, 50);
    ASSERT_TRUE(state.selection);
    // Same pixel count, other shape: the old mask means nothing here.
    setDocument(100, 120);
    onlyLayer(100, 120, {40, 160, 90, 255});
    options.setSlider(QStringLiteral("opt-qs-size"), 10);
    click(20, 100);
    EXPECT_EQ(state.qsMaskW, 100);
    EXPECT_EQ(state.qsMaskH, 120);
    EXPECT_EQ(maskBounds(), QRect(QPoint(20 - 8, 100 - 8), QPoint(20 + 8, 100 + 8)));
    EXPECT_EQ(selected(), boxOf(maskBounds()));
}

TEST_F(QuickSelect, OnlyThePrimaryButtonSelects)
{
    press(50, 50, Qt::RightButton);
    move(60, 50);
    release(60, 50);
    EXPECT_FALSE(state.selection);
    EXPECT_TRUE(state.history.empty());
}

} // namespace
