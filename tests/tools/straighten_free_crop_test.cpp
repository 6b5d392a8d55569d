// The straighten tool and the free crop driven through the pointer
// dispatch. Expected places come from Qt's own rotation (QTransform) and
// from the polygon's containment test, not from the code under test.
#include "tools/pointer_fixture.h"

#include "editor/core/history.h"
#include "editor/tools/free_crop.h"
#include "editor/tools/straighten.h"
#include "editor/tools/tool_registry.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using vltest::Rgba;

// Opaque red and white in RGBA channel order: the stripe is drawn with Qt::red and the background
// is filled with kWhite, so checks compare against these.
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// True when each of the four channels of a and b differs by at most tolerance. For example, a
// resampled stripe pixel {230, 20, 20, 255} is near kRed at tolerance 40, since 25 and 20 are both
// within 40.
bool near(const Rgba& a, const Rgba& b, int tolerance)
{
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// Fixes a 200 x 100 document whose centre (100, 50) is the point straightenMap turns about, and
// rebuilds a known document before each scenario.
class GeometryToolsTest : public PointerFixture {
protected:
    void SetUp() override
    {
        PointerFixture::SetUp();
        // Tools reach the option bar through the state as well as through the dispatch arguments,
        // so both point at the one options object.
        state.toolOptions = &options;
        // setDocument also sets the view to 200 x 100, so screen clicks land on the same document
        // points.
        setDocument(200, 100);
    }
    // A white background with a 3-pixel red stripe along the line from
    // (20, 20) to (180, 20 + 160 tan 10°), and a masked 40 x 20 logo at (120, 60).
    void stripedDocument()
    {
        // Earlier crops fitted the view: back to 1:1 screen and document points.
        state.zoom = 1;
        state.panX = state.panY = 0;
        // Layers are rebuilt from scratch on every call, so a loop can reuse the fixture after a
        // crop or straighten has replaced them.
        state.layers.clear();
        // Added first, so the logo is index 0 and the background index 1, as the checks below
        // index them.
        vl::Layer& logo = addLayer(QStringLiteral("Logo"), {0, 0, 255, 255}, 40, 20);
        logo.x = 120;
        logo.y = 60;
        QImage mask(40, 20, QImage::Format_ARGB32_Premultiplied);
        // Mid grey everywhere, so reading 128 back at the turned logo's centre shows the mask
        // moved with the canvas.
        mask.fill(qRgba(128, 128, 128, 255));
        logo.mask = mask;
        vl::Layer& bg = addLayer(QStringLiteral("Background"), kWhite, 200, 100);
        QPainter p(&bg.canvas);
        // Without antialiasing the stripe's pixels are pure red, and the tolerance of 40 in the
        // stripe checks only has to absorb the rotation's resampling.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::red, 3));
        p.drawLine(stripeStart, stripeEnd);
        p.end();
        // The background is active and selected, and the Open entry is the baseline, so a history
        // size of 1 later means nothing was recorded.
        state.activeLayerIdx = 1;
        state.selectedLayerIdxs = {1};
        vl::pushHistory(state, QStringLiteral("Open"));
    }
    // Document map of the straighten by -lean degrees (Qt's rotation).
    QTransform straightenMap(double lean, int newW, int newH) const
    {
        // Moves the old centre (100, 50) to the origin, rotates by -lean, then moves it to the new
        // document's centre. With QTransform's *=, the left transform applies before the right
        // one, so points go through these steps in this order.
        QTransform t = QTransform::fromTranslate(-100, -50);
        t *= QTransform().rotate(-lean);
        t *= QTransform::fromTranslate(newW / 2.0, newH / 2.0);
        return t;
    }
    Rgba layerPixelAt(const vl::Layer& l, QPointF doc) const
    {
        // Subtracts the layer's offset and floors, so (120.5, 60.9) on a layer at (120, 60) reads
        // pixel (0, 0).
        return vltest::pixel(l.canvas, int(std::floor(doc.x() - l.x)), int(std::floor(doc.y() - l.y)));
    }

    const QPointF stripeStart{20, 20};
    // tan 10° is about 0.1763, so the end sits near (180, 48.2): the line falls 10° below level
    // going right.
    const QPointF stripeEnd{180, 20 + 160 * std::tan(10 * std::numbers::pi / 180)};
};

TEST(StraightenLean, IsTheSmallAngleToLevelOrUprightWhicheverWayTheLineIsDrawn)
{
    const double t10 = std::tan(10 * std::numbers::pi / 180);
    struct Case {
        const char* name;
        QPointF a, b;
        double lean;
    };
    const Case cases[] = {
        {"left to right, down", {0, 0}, {100, 100 * t10}, 10},
        {"right to left, the same line", {100, 100 * t10}, {0, 0}, 10},
        {"right to left, rising", {100, 0}, {0, 100 * t10}, -10},
        {"almost upright", {0, 0}, {100 * t10, 100}, -10},
        {"almost upright, drawn upward", {100 * t10, 100}, {0, 0}, -10},
        {"level", {5, 5}, {90, 5}, 0},
        {"one point", {5, 5}, {5, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs under its name, so a failure says which drawing direction broke.
        EXPECT_NEAR(vl::straightenLean(c.a, c.b), c.lean, 1e-9);
    }
}

TEST_F(GeometryToolsTest, StraightenTurnsTheDrawnLineLevelAndKeepsEveryCorner)
{
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "drawn right to left" : "drawn left to right");
        stripedDocument();
        // setDocument restores 200 x 100 after the previous iteration straightened it, because
        // stripedDocument resets only zoom, pan and layers.
        setDocument(200, 100);
        // A snapshot taken before the straighten; only the logo's old position is read from it
        // later.
        const std::vector<vl::Layer> was = vl::rebuiltLayers(state.layers);
        use("straighten");
        if (rightToLeft)
            drag({stripeEnd, (stripeStart + stripeEnd) / 2, stripeStart});
        else
            drag({stripeStart, (stripeStart + stripeEnd) / 2, stripeEnd});

        const double c = std::cos(10 * std::numbers::pi / 180), s = std::sin(10 * std::numbers::pi / 180);
        // The new size is the rotated rectangle's bounding box, rounded up. cos 10° ≈ 0.9848 and
        // sin 10° ≈ 0.1736 give 196.96 + 17.36 = 214.3, so 215 wide, and 34.73 + 98.48 = 133.2, so
        // 134 high.
        const int newW = int(std::ceil(200 * c + 100 * s)), newH = int(std::ceil(200 * s + 100 * c));
        EXPECT_EQ(QSize(state.docW, state.docH), QSize(newW, newH));
        EXPECT_EQ(state.history.back().label, QStringLiteral("Straighten 10.0°"));
        EXPECT_EQ(platform.toasts.back(), QStringLiteral("Straightened by 10.0°"));
        // After a straighten the tool falls back to move.
        EXPECT_EQ(state.tool, QStringLiteral("move"));

        const QTransform map = straightenMap(10, newW, newH);
        const vl::Layer& bg = state.layers[1];
        // The stripe now runs level: its mapped points share one row and are red.
        const QPointF a = map.map(stripeStart), b = map.map(stripeEnd);
        // Level means equal y after mapping, and 1e-6 leaves room only for floating-point
        // rounding.
        EXPECT_NEAR(a.y(), b.y(), 1e-6);
        // Samples lie strictly between the ends, where the 3-pixel pen's square ends and the
        // resampling could leave the line less than red.
        for (double f : {0.1, 0.3, 0.5, 0.7, 0.9})
            EXPECT_TRUE(near(layerPixelAt(bg, a + (b - a) * f), kRed, 40)) << f;
        // White away from it, every old corner inside the surface, and the
        // uncovered corners of the new document transparent.
        EXPECT_TRUE(near(layerPixelAt(bg, map.map(QPointF(100, 80))), kWhite, 2));
        for (QPointF corner : {QPointF(0.5, 0.5), QPointF(199.5, 0.5), QPointF(0.5, 99.5), QPointF(199.5, 99.5)}) {
            const QPointF p = map.map(corner);
            // An alpha above 100 at each mapped old corner pixel centre shows that no content was
            // clipped by the new size.
            EXPECT_GT(layerPixelAt(bg, p)[3], 100) << corner.x() << "," << corner.y();
        }
        // The new top-left pixel lies outside the turned old rectangle, so nothing covers it.
        EXPECT_EQ(vltest::pixel(bg.canvas, 0, 0)[3], 0);
        // The logo turned about the document's centre with its mask: its
        // centre sits where the map puts it, still blue, still half masked.
        const vl::Layer& logo = state.layers[0];
        // (140, 70) is the logo's centre in old document space: its position (120, 60) plus half
        // of 40 x 20.
        const QPointF centre = map.map(QPointF(140, 70));
        EXPECT_TRUE(near(layerPixelAt(logo, centre), {0, 0, 255, 255}, 2));
        ASSERT_TRUE(logo.mask.has_value());
        EXPECT_EQ(logo.mask->size(), logo.canvas.size());
        EXPECT_NEAR(vltest::pixel(*logo.mask, int(centre.x() - logo.x), int(centre.y() - logo.y))[0], 128, 2);
        // The turned old logo rectangle, shrunk by 0.01 to allow for edge rounding, must fit
        // within the logo's new bounds, so the layer grew to hold its turned content.
        const QRectF bounds = map.mapRect(QRectF(was[0].x, was[0].y, 40, 20));
        EXPECT_TRUE(QRectF(logo.x, logo.y, logo.width(), logo.height()).contains(bounds.adjusted(0.01, 0.01, -0.01, -0.01)));
    }
}

TEST_F(GeometryToolsTest, StraightenRefusals)
{
    stripedDocument();
    use("straighten");
    // From (10, 10) to (150, 10.5) the angle is atan(0.5 / 140), about 0.2°, which the tool treats
    // as already straight. It records no history but still returns to move.
    drag({{10, 10}, {150, 10.5}});
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Already straight"));
    EXPECT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.tool, QStringLiteral("move"));

    // A lock on the logo, which is not the active layer, is enough to refuse, and the document
    // keeps its size.
    state.layers[0].locked = true;
    use("straighten");
    drag({stripeStart, stripeEnd});
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Layer is locked"));
    EXPECT_EQ(state.history.size(), 1u);
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(200, 100));
}

TEST_F(GeometryToolsTest, FreeCropPolygonBuildsUpClosesAndReopens)
{
    stripedDocument();
    use("pen-crop");
    EXPECT_EQ(options.text(QStringLiteral("opt-pencrop-hint")),
              QStringLiteral("Click to place points around the area you want to keep"));
    click(10, 10);
    EXPECT_EQ(options.text(QStringLiteral("opt-pencrop-count")), QStringLiteral("1 point"));
    EXPECT_EQ(options.text(QStringLiteral("opt-pencrop-hint")),
              QStringLiteral("Keep clicking to add more points (2 more needed)"));
    click(100, 10);
    // With two points the first one is just another point.
    click(11, 11);
    EXPECT_EQ(state.penCropPoints.size(), 3u);
    EXPECT_FALSE(state.penCropClosed);
    EXPECT_TRUE(options.visible(QStringLiteral("opt-pencrop-close")));
    EXPECT_FALSE(options.visible(QStringLiteral("opt-pencrop-apply")));
    // Drops (11, 11), leaving two points; the next click makes three.
    vl::undoPenCropPoint(state);
    click(60, 80);
    // The close reach is 18 screen pixels: at zoom 2, 9 document pixels.
    state.zoom = 2;
    // 9.5 document pixels at zoom 2 is 19 screen pixels, just outside the reach, so it is added as
    // a fourth point.
    vl::addPenCropPoint(state, {10 + 9.5, 10});
    EXPECT_EQ(state.penCropPoints.size(), 4u);
    vl::undoPenCropPoint(state);
    // 8.5 × 2 = 17 screen pixels is inside the reach, so this closes the shape instead of adding a
    // point, and three points remain.
    vl::addPenCropPoint(state, {10 + 8.5, 10});
    EXPECT_TRUE(state.penCropClosed);
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Shape closed — click Apply to crop"));
    EXPECT_TRUE(options.visible(QStringLiteral("opt-pencrop-apply")));
    EXPECT_FALSE(options.visible(QStringLiteral("opt-pencrop-close")));
    vl::addPenCropPoint(state, {150, 50}); // ignored while closed
    EXPECT_EQ(state.penCropPoints.size(), 3u);
    // Undo on a closed shape reopens it and also removes the last point.
    vl::undoPenCropPoint(state);
    EXPECT_FALSE(state.penCropClosed);
    EXPECT_EQ(state.penCropPoints.size(), 2u);
    // Closing with only two points is refused with a toast.
    vl::closePenCrop(state);
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Need at least 3 points to close the shape"));
    // Another tool ends the polygon.
    use("brush");
    EXPECT_TRUE(state.penCropPoints.empty());
}

TEST_F(GeometryToolsTest, FreeCropCutsTheDocumentOrOnlyTheActiveLayer)
{
    const QPolygonF triangle(QList<QPointF>{{30.2, 10.7}, {170.6, 30}, {80, 90.4}});
    // The triangle's bounding box runs from floor(30.2) = 30 and floor(10.7) = 10 to ceil(170.6) =
    // 171 and ceil(90.4) = 91, which gives 141 x 81.
    const QRect box(30, 10, 141, 81);
    struct Case {
        const char* name;
        int active;
        QString label;
        bool document;
    };
    const Case cases[] = {
        {"background active: the document", 1, QStringLiteral("Free Crop Document"), true},
        {"logo active: that layer", 0, QStringLiteral("Free Crop Layer"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stripedDocument();
        setDocument(200, 100);
        // Only the active layer decides between cutting the whole document and cutting one layer.
        state.activeLayerIdx = c.active;
        const std::vector<vl::Layer> was = vl::rebuiltLayers(state.layers);
        use("pen-crop");
        for (QPointF p : triangle)
            click(p.x(), p.y());
        // Enter closes, Enter again applies.
        vl::ToolContext ctx{state, options};
        // ASSERT, because if Return is not handled the rest of the case has nothing to check.
        ASSERT_TRUE(vl::activeTool(state)->key(ctx, Qt::Key_Return, Qt::NoModifier));
        EXPECT_TRUE(state.penCropClosed);
        ASSERT_TRUE(vl::activeTool(state)->key(ctx, Qt::Key_Return, Qt::NoModifier));

        EXPECT_EQ(state.history.back().label, c.label);
        EXPECT_EQ(platform.toasts.back(), QStringLiteral("Free crop applied"));
        EXPECT_EQ(state.tool, QStringLiteral("move"));
        EXPECT_TRUE(state.penCropPoints.empty());
        EXPECT_EQ(QSize(state.docW, state.docH), c.document ? box.size() : QSize(200, 100));
        for (size_t i = 0; i < was.size(); ++i) {
            const vl::Layer& now = state.layers[i];
            // Layers that were not cut must keep their pixels unchanged.
            const bool cut = c.document || int(i) == c.active;
            if (!cut) {
                EXPECT_EQ(now.canvas, was[i].canvas);
                continue;
            }
            EXPECT_EQ(now.canvas.size(), box.size());
            // Where the layer now sits in the old document's coordinates.
            const QPointF origin = c.document ? QPointF(box.topLeft()) : QPointF(now.x, now.y);
            // A document crop moves the origin to the box's corner, so layers sit at (0, 0). A
            // layer crop leaves the document as it was and places the cut layer at the box's
            // corner.
            EXPECT_EQ(QPointF(now.x, now.y), c.document ? QPointF(0, 0) : QPointF(box.topLeft()));
            QPainterPath polygon;
            polygon.addPolygon(triangle);
            // Checks every third pixel, taken at its centre, in both directions.
            for (int y = 0; y < now.height(); y += 3)
                for (int x = 0; x < now.width(); x += 3) {
                    const QPointF doc = origin + QPointF(x + 0.5, y + 0.5);
                    const QRectF around(doc - QPointF(1, 1), QSizeF(2, 2));
                    const Rgba got = vltest::pixel(now.canvas, x, y);
                    // A 2 x 2 square around each centre decides what is checked: a square wholly
                    // outside the polygon must be transparent, and one wholly inside must match
                    // the old pixel. Pixels near the edge, where antialiasing may blend, are not
                    // checked.
                    if (!polygon.intersects(around)) { // well outside: nothing
                        ASSERT_EQ(got[3], 0) << x << "," << y;
                    } else if (polygon.contains(around)) { // well inside: the old pixel
                        // The old pixel is read at the same document point in the layer's old
                        // position. Points outside the old layer, such as most of the box for the
                        // 40 x 20 logo, expect transparent.
                        const QPointF inLayer = doc - QPointF(was[i].x, was[i].y);
                        const bool inSource = QRectF(0, 0, was[i].width(), was[i].height()).contains(inLayer);
                        const Rgba want = inSource ? vltest::pixel(was[i].canvas, int(inLayer.x()), int(inLayer.y()))
                                                   : Rgba{0, 0, 0, 0};
                        ASSERT_EQ(got, want) << x << "," << y;
                    }
                }
            // A masked layer keeps a mask cut to the same box size.
            if (was[i].mask) {
                ASSERT_TRUE(now.mask.has_value());
                EXPECT_EQ(now.mask->size(), box.size());
            }
        }
    }
}

TEST_F(GeometryToolsTest, FreeCropCancelsOrRefuses)
{
    stripedDocument();
    use("pen-crop");
    // A box under 2 pixels cancels.
    for (QPointF p : {QPointF(10.2, 10), QPointF(10.9, 10), QPointF(10.5, 40)})
        click(p.x(), p.y());
    vl::closePenCrop(state);
    EXPECT_FALSE(vl::applyPenCrop(state));
    EXPECT_TRUE(state.penCropPoints.empty());
    EXPECT_EQ(state.history.size(), 1u);
    // A locked layer refuses; Escape then ends the polygon and returns to the move tool.
    state.layers[1].locked = true;
    for (QPointF p : {QPointF(10, 10), QPointF(80, 10), QPointF(40, 60)})
        click(p.x(), p.y());
    vl::closePenCrop(state);
    EXPECT_FALSE(vl::applyPenCrop(state));
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Layer is locked"));
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(200, 100));
    vl::ToolContext ctx{state, options};
    // Escape is reported as handled even with a closed polygon still pending.
    EXPECT_TRUE(vl::activeTool(state)->key(ctx, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(state.penCropPoints.empty());
    EXPECT_EQ(state.tool, QStringLiteral("move"));
    EXPECT_EQ(state.history.size(), 1u);
}

} // namespace
