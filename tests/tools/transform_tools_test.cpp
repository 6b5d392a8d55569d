// The move tool's body drags and handles, free transform, crop and the
// perspective transform through the pointer dispatch and the commands, on
// small documents. Results are checked where an independent mapping
// (QTransform, or the bilinear corner map for the distort) says each part of
// the layer must land.
#include "tools/pointer_fixture.h"

#include "editor/core/command_registry.h"
#include "editor/core/layer_ops.h"
#include "editor/selection/selection.h"
#include "editor/tools/crop_tool.h"
#include "editor/tools/free_transform.h"
#include "editor/tools/layer_geometry.h"
#include "editor/tools/layer_point.h"
#include "editor/tools/perspective.h"
#include "editor/tools/tool_registry.h"

#include <QPainter>
#include <cmath>
#include <functional>
#include <numbers>

using namespace vl;
using vltest::Rgba;

namespace {

// Four distinct flat colours indexed as row half times 2 plus column half, so 0 is top-left, 1
// top-right, 2 bottom-left and 3 bottom-right. Finding a colour at a point therefore shows which
// quadrant of the layer landed there.
const QRgb kQuadrant[4] = {qRgb(230, 20, 20), qRgb(20, 200, 40), qRgb(30, 40, 220), qRgb(240, 220, 30)};
// The surface size used by every quadrant layer. Quadrant centres at a quarter and three quarters
// of each side are (20, 15), (60, 15), (20, 45) and (60, 45). That keeps them 20 pixels from the
// vertical split and 15 from the horizontal one before scaling.
constexpr int kW = 80, kH = 60;

// Each test starts on a 300 x 240 document, drives the tools through the fixture's pointer
// helpers, and reads the results back from the fixture's state and options.
class TransformTools : public PointerFixture {
protected:
    void SetUp() override
    {
        PointerFixture::SetUp();
        // The crop test relies on this size: 5 % of the short side 240 is 12, giving the starting
        // box (12, 12, 276, 216).
        setDocument(300, 240);
        // Points the state at the fixture's own options, so option changes made by a test are the
        // ones the tools read.
        state.toolOptions = &options;
    }

    // An 80 x 60 layer of four flat quadrants, with a mask that shows its
    // left half only when `masked`.
    Layer& quadrantLayer(QPointF pos, double scale, bool masked)
    {
        // The layer starts fully transparent at `pos`; the loop below then paints every pixel.
        Layer& l = onlyLayer(kW, kH, {0, 0, 0, 0}, pos.x(), pos.y());
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                l.canvas.setPixel(x, y, kQuadrant[(y >= kH / 2) * 2 + (x >= kW / 2)]);
        // The scale is a percentage; shownMap divides it by 100.
        l.fx.scale = scale;
        if (masked) {
            QImage mask(kW, kH, QImage::Format_ARGB32_Premultiplied);
            mask.fill(0);
            // Only columns 0 to 39 become white; the rest keep the transparent fill from the line
            // above.
            QPainter(&mask).fillRect(0, 0, kW / 2, kH, Qt::white);
            l.mask = mask;
        }
        // History is emptied after the layer is built, so labels() in a test sees only the steps
        // taken after this call.
        state.history.clear();
        state.historyIdx = -1;
        return l;
    }

    // Where the layer shows surface point p before any change.
    static QTransform shownMap(const Layer& l)
    {
        // Scales about the surface centre, then places that centre at the layer position plus half
        // the surface. Example: scale 50 at (60, 50) sends surface (0, 0) to (-40, -30) * 0.5 +
        // (100, 80) = (80, 65).
        const double s = l.fx.scale / 100;
        return QTransform::fromTranslate(-kW / 2.0, -kH / 2.0) * QTransform::fromScale(s, s)
            * QTransform::fromTranslate(l.x + kW / 2.0, l.y + kH / 2.0);
    }

    // The layer's stored pixel (and mask pixel) under document point p.
    static std::pair<QRgb, QRgb> shownAt(const Layer& l, QPointF p)
    {
        // layerMapping converts the document point into stored pixel coordinates; floor picks the
        // pixel that contains it.
        const QPointF px = layerMapping(l).toLayer(p);
        const int u = int(std::floor(px.x())), v = int(std::floor(px.y()));
        // A point off the surface yields a transparent pair, which matches no quadrant colour, so
        // a misplaced part fails the check.
        if (u < 0 || v < 0 || u >= l.width() || v >= l.height())
            return {0, 0};
        QRgb mask = 0;
        // A missing mask, or one smaller than the surface at that pixel, reads as 0.
        if (l.mask && u < l.mask->width() && v < l.mask->height())
            mask = l.mask->pixel(u, v);
        return {l.canvas.pixel(u, v), mask};
    }

    // Each quadrant's centre, mapped by `where`, shows its colour; with a
    // mask the left quadrants are shown by it and the right ones hidden.
    void expectQuadrants(const Layer& l, const std::function<QPointF(QPointF)>& where, bool masked)
    {
        for (int q = 0; q < 4; ++q) {
            // q % 2 chooses the right column and q / 2 the bottom row, in the same order as
            // kQuadrant.
            const QPointF centre(q % 2 ? kW * 0.75 : kW * 0.25, q / 2 ? kH * 0.75 : kH * 0.25);
            const QPointF doc = where(centre);
            const auto [pixel, mask] = shownAt(l, doc);
            EXPECT_EQ(pixel, kQuadrant[q]) << "quadrant " << q << " at " << doc.x() << "," << doc.y();
            if (masked) {
                // The left quadrants, q 0 and 2, lie under the white half of the mask.
                if (q % 2 == 0)
                    EXPECT_EQ(mask, qRgb(255, 255, 255)) << "mask of quadrant " << q;
                else
                    EXPECT_EQ(qAlpha(mask), 0) << "mask of quadrant " << q;
            }
        }
    }

    // The labels of all history entries in order. Comparing against a one-item list checks that
    // exactly one undo step was recorded.
    QStringList labels() const
    {
        QStringList out;
        for (const auto& e : state.history)
            out << e.label;
        return out;
    }
    // Ctrl is held on the press only; callers follow it with move() and release().
    void ctrlPress(double x, double y)
    {
        ToolEvent e = at(x, y);
        e.modifiers = Qt::ControlModifier;
        pointerPress(state, options, e);
    }
    // Goes through the command registry singleton and returns whether it ran the command.
    bool run(const QString& command, const CommandArgs& args = {})
    {
        return CommandRegistry::instance().run(state, command, args);
    }
};

// Surface point -> document point after each transform, computed from the
// drag alone.
TEST_F(TransformTools, TransformsPlaceEveryPartOfTheLayerAndItsMask)
{
    const struct {
        const char* name;
        QPointF pos;
        double scale;
    } layers[] = {{"offset", {30.5, 40}, 100}, {"scaled", {60, 50}, 50}, {"enlarged", {50, 40}, 150}};
    // The loop runs from Move to CropWithFx in this order, so opNames must keep the same order.
    enum Op { Move, CornerScale, EdgeStretch, Rotate, Distort, FreeTransform, CropWithFx };
    const char* opNames[] = {"move", "corner scale", "edge stretch", "rotate", "distort", "free transform", "crop"};

    for (const auto& lc : layers)
        for (bool masked : {false, true})
            for (int op = Move; op <= CropWithFx; ++op) {
                SCOPED_TRACE(std::string(lc.name) + (masked ? " masked " : " ") + opNames[op]);
                use("move");
                // A fresh layer for each combination; quadrantLayer also clears history, so each
                // case records its own single step.
                Layer& l = quadrantLayer(lc.pos, lc.scale, masked);
                // Both the map and the visible box are taken before the operation and describe
                // where things were shown at the start.
                const QTransform before = shownMap(l);
                const QRectF v = visibleBox(l);
                std::function<QPointF(QPointF)> where;
                QString label;
                switch (op) {
                case Move: {
                    // Only the final offset (13, 9) matters; the middle point exercises an
                    // intermediate pointer move.
                    drag({v.center(), v.center() + QPointF(7, -4), v.center() + QPointF(13, 9)});
                    where = [=](QPointF p) { return before.map(p) + QPointF(13, 9); };
                    label = QStringLiteral("Move Layer");
                    break;
                }
                case CornerScale: {
                    // Dragging the bottom-right corner by half the width with uniform scaling
                    // gives a factor of (w + w / 2) / w = 1.5. The 3-pixel vertical part is
                    // overridden by the kept aspect. The top-left of the visible box stays fixed.
                    drag({v.bottomRight(), v.bottomRight() + QPointF(v.width() / 2, 3)});
                    const double f = 1.5;
                    const QTransform after = before * QTransform::fromTranslate(-v.left(), -v.top())
                        * QTransform::fromScale(f, f) * QTransform::fromTranslate(v.left(), v.top());
                    where = [=](QPointF p) { return after.map(p); };
                    label = QStringLiteral("Resize Layer");
                    // A uniform corner scale changes fx.scale, not the stored surface size.
                    EXPECT_EQ(l.width(), kW) << "a uniform corner drag keeps the pixels";
                    break;
                }
                case EdgeStretch: {
                    const QPointF b(v.center().x(), v.bottom());
                    drag({b, b + QPointF(5, 20)});
                    // Only the bottom edge moves, so the horizontal 5 is ignored. At scale 100 the
                    // visible height is 60 and f = 80 / 60, about 1.33, with the top edge fixed.
                    const double f = (v.height() + 20) / v.height();
                    const QTransform after = before * QTransform::fromTranslate(0, -v.top())
                        * QTransform::fromScale(1, f) * QTransform::fromTranslate(0, v.top());
                    where = [=](QPointF p) { return after.map(p); };
                    label = QStringLiteral("Resize Layer");
                    break;
                }
                case Rotate: {
                    // Just outside the top-right handle, then a quarter of the way round.
                    const QPointF c(l.x + kW / 2.0, l.y + kH / 2.0);
                    // This start sits in the zone beyond the top-right handle, where a press
                    // rotates instead of resizing.
                    const QPointF from = v.topRight() + QPointF(10, -6);
                    const double a = 0.6;
                    // The end point is the start turned 0.6 rad about the layer centre c, so the
                    // angle swept by the drag is exactly 0.6.
                    const QPointF to = c + QTransform().rotateRadians(a).map(from - c);
                    drag({from, to});
                    const QTransform after = before * QTransform::fromTranslate(-c.x(), -c.y())
                        * QTransform().rotateRadians(a) * QTransform::fromTranslate(c.x(), c.y());
                    where = [=](QPointF p) { return after.map(p); };
                    label = QStringLiteral("Rotate Layer");
                    break;
                }
                case Distort: {
                    const QPointF d(25, 18);
                    // A Ctrl press on a corner drags that corner alone by d; the other three stay
                    // where `before` showed them.
                    ctrlPress(v.right(), v.bottom());
                    move(v.right() + d.x(), v.bottom() + d.y());
                    release(v.right() + d.x(), v.bottom() + d.y());
                    const QPointF tl = before.map(QPointF(0, 0)), tr = before.map(QPointF(kW, 0)),
                                  br = before.map(QPointF(kW, kH)) + d, bl = before.map(QPointF(0, kH));
                    where = [=](QPointF p) {
                        // s and t are the point's fractions across and down the surface. For
                        // quadrant 3's centre (60, 45), s = t = 0.75, so the moved corner weighs
                        // 0.5625. The point shifts by (14.06, 10.125) against its place without
                        // the distort.
                        const double s = p.x() / kW, t = p.y() / kH;
                        return (tl * (1 - s) + tr * s) * (1 - t) + (bl * (1 - s) + br * s) * t;
                    };
                    label = QStringLiteral("Perspective Distort");
                    // The distort bakes the scale into the pixels, so the scale effect returns to
                    // 100.
                    EXPECT_EQ(l.fx.scale, 100);
                    break;
                }
                case FreeTransform: {
                    // The expected map scales by 0.8 and rotates 20 degrees about the visible box
                    // centre, then shifts right by 6.
                    ASSERT_TRUE(run(QStringLiteral("freeTransform"),
                                    {{QStringLiteral("scale"), 80.0}, {QStringLiteral("angle"), 20.0},
                                     {QStringLiteral("dx"), 6.0}}));
                    const QPointF c = v.center();
                    const QTransform after = before * QTransform::fromTranslate(-c.x(), -c.y())
                        * QTransform::fromScale(0.8, 0.8) * QTransform().rotate(20)
                        * QTransform::fromTranslate(c.x() + 6, c.y());
                    where = [=](QPointF p) { return after.map(p); };
                    label = QStringLiteral("Free Transform");
                    break;
                }
                case CropWithFx: {
                    // A rotate effect is set before the crop, so the crop must bake both scale and
                    // rotation into the pixels.
                    l.fx.rotate = 90;
                    const QTransform shown = QTransform::fromTranslate(-kW / 2.0, -kH / 2.0)
                        * QTransform::fromScale(lc.scale / 100, lc.scale / 100) * QTransform().rotate(90)
                        * QTransform::fromTranslate(l.x + kW / 2.0, l.y + kH / 2.0);
                    // Cropping to (20, 15, 250, 200) moves every shown point by (-20, -15) in the
                    // new document.
                    ASSERT_TRUE(run(QStringLiteral("applyCrop"), {{QStringLiteral("x"), 20.0},
                                                                  {QStringLiteral("y"), 15.0},
                                                                  {QStringLiteral("w"), 250.0},
                                                                  {QStringLiteral("h"), 200.0}}));
                    where = [=](QPointF p) { return shown.map(p) - QPointF(20, 15); };
                    label = QStringLiteral("Crop Document");
                    EXPECT_EQ(state.docW, 250);
                    EXPECT_EQ(state.docH, 200);
                    // Both effects are baked into the pixels, so the layer reports no scale change
                    // and no rotation.
                    EXPECT_EQ(l.fx.scale, 100);
                    EXPECT_EQ(l.fx.rotate, 0);
                    // Restores the 300 x 240 document and an unzoomed, unpanned view, so later
                    // drags hit the same document points.
                    setDocument(300, 240);
                    state.zoom = 1;
                    state.panX = state.panY = 0;
                    break;
                }
                }
                expectQuadrants(state.layers[0], where, masked);
                // Each operation leaves exactly one history entry, carrying the operation's own
                // label.
                EXPECT_EQ(labels(), QStringList{label});
            }
}

TEST_F(TransformTools, CornerScaleKeepsTheOppositeCornerAndClampsAtOnePercent)
{
    use("move");
    // The visible box runs from (50, 40) to (130, 100), so (130, 100) is its bottom-right handle.
    Layer& l = quadrantLayer({50, 40}, 100, false);
    // Dragging the bottom-right corner far past the top-left one.
    drag({QPointF(130, 100), QPointF(-400, -300)});
    // The short side stops at 10 pixels and the aspect is kept: 13.3 of 80.
    EXPECT_EQ(l.fx.scale, 17);
    // The opposite, top-left corner stays where it was.
    EXPECT_NEAR(visibleBox(l).left(), 50, 0.5);
    EXPECT_NEAR(visibleBox(l).top(), 40, 0.5);

    // Starts from a real handle capture, then shrinks the recorded box to 1.2 x 0.9 at scale 3.
    // That is already below the 10-pixel floor, so the scale must still not drop under 1 %.
    HandleDragStart start = captureHandleStart(quadrantLayer({0, 0}, 100, false), {});
    start.origScale = 3;
    start.visible = QRectF(0, 0, 1.2, 0.9);
    // The layer quadrantLayer just built, reached through the state.
    Layer& tiny = state.layers[0];
    scaleByCorner(tiny, start, QStringLiteral("br"), QPointF(-5, -5));
    EXPECT_GE(tiny.fx.scale, 1);
}

TEST_F(TransformTools, ShiftSwapsUniformForAStretchAndEdgesAlwaysStretch)
{
    use("move");
    const struct {
        const char* name;
        bool shift;
        bool uniformOption;
        QPointF handle;
        // When true, the drag changes fx.scale and keeps 80 stored columns. When false, the pixels
        // are resampled to a new width and the scale stays 100.
        bool expectScaleEffect;
    } cases[] = {
        {"corner, uniform", false, true, {130, 100}, true},
        {"corner, Shift", true, true, {130, 100}, false},
        {"corner, Free", false, false, {130, 100}, false},
        {"corner, Free with Shift", true, false, {130, 100}, true},
        {"edge", false, true, {130, 70}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layer& l = quadrantLayer({50, 40}, 100, false);
        options.setChecked(QStringLiteral("opt-move-uniform"), c.uniformOption);
        ToolEvent e = at(c.handle.x(), c.handle.y());
        e.modifiers = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
        pointerPress(state, options, e);
        // The same event is moved 20 right and 10 down in screen coordinates, so the move and
        // release use the new position.
        e.screen += QPointF(20, 10);
        pointerMove(state, options, e);
        pointerRelease(state, options, e);
        EXPECT_EQ(l.fx.scale != 100, c.expectScaleEffect);
        // The two outcomes exclude each other: a uniform scale keeps the pixels, and a stretch
        // resamples them.
        EXPECT_EQ(l.width() != kW, !c.expectScaleEffect);
    }
    options.setChecked(QStringLiteral("opt-move-uniform"), true);
}

TEST_F(TransformTools, TransformsGrowTheSurfaceInsteadOfCuttingContent)
{
    use("move");
    // The surface spans (80, 60) to (160, 120) with its centre at (120, 90); (160, 60) is its
    // top-right corner.
    Layer& l = quadrantLayer({80, 60}, 100, false);
    // Rotation by 45 degrees: the surface holds the turned corners.
    const QPointF c(120, 90);
    const QPointF from = QPointF(160, 60) + QPointF(10, -6);
    drag({from, c + QTransform().rotate(45).map(from - c)});
    // The axis-aligned bounds of the surface turned 45 degrees about its centre.
    const QRectF turned =
        (QTransform::fromTranslate(-120, -90) * QTransform().rotate(45) * QTransform::fromTranslate(120, 90))
            .mapRect(QRectF(80, 60, kW, kH));
    // The bounds are shrunk by 0.01 per side so rounding at the edges does not fail the check.
    EXPECT_TRUE(QRectF(l.x, l.y, l.width(), l.height()).contains(turned.adjusted(0.01, 0.01, -0.01, -0.01)));

    // A free transform to twice the size: every pixel of the grown content is there.
    Layer& g = quadrantLayer({80, 60}, 100, false);
    // Twice the size about the centre (120, 90) gives 160 x 120 starting at (120 - 80, 90 - 60) =
    // (40, 30).
    ASSERT_TRUE(run(QStringLiteral("freeTransform"), {{QStringLiteral("scale"), 200.0}}));
    const QRect opaque = opaqueBounds(g.canvas).translated(int(g.x), int(g.y));
    EXPECT_EQ(opaque, QRect(40, 30, 160, 120));

    // The perspective's result keeps the whole card.
    Layer& p = quadrantLayer({80, 60}, 100, false);
    Perspective3D tilt;
    tilt.rx = 60;
    tilt.persp = 100;
    ASSERT_TRUE(apply3DTransform(state, tilt));
    const QRect card = opaqueBounds(p.canvas);
    // The tilt must still leave a card several rows tall, not a sliver.
    EXPECT_GT(card.height(), 5);
    // Tilted back about X, the top edge comes towards the viewer: wider.
    auto rowWidth = [&](int y) {
        int n = 0;
        for (int x = 0; x < p.width(); ++x)
            n += qAlpha(p.canvas.pixel(x, y)) > 128;
        return n;
    };
    // The rows are taken one inside the card's top and bottom, away from anti-aliased edges.
    EXPECT_GT(rowWidth(card.top() + 1), rowWidth(card.bottom() - 1) * 3 / 2);
    // The two earlier quadrantLayer calls cleared history, so only the 3D step remains.
    EXPECT_EQ(labels(), QStringList{QStringLiteral("3D Transform")});
}

TEST_F(TransformTools, MoveLayerIsRecordedOnlyWhenSomethingMoved)
{
    use("move");
    Layer& l = quadrantLayer({50, 40}, 100, false);
    // Neither a click nor a drag that returns to its start records a move.
    click(90, 70);
    drag({QPointF(90, 70), QPointF(90.2, 70.1), QPointF(90, 70)});
    EXPECT_TRUE(labels().isEmpty());
    // A drag of (4, 2) takes the layer from (50, 40) to (54, 42).
    drag({QPointF(90, 70), QPointF(94, 72)});
    EXPECT_EQ(labels(), QStringList{QStringLiteral("Move Layer")});
    EXPECT_EQ(QPointF(l.x, l.y), QPointF(54, 42));
}

TEST_F(TransformTools, LockedLayersRefuseEveryChangeOfShape)
{
    use("move");
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"body", [&] { drag({QPointF(90, 70), QPointF(100, 75)}); }},
        {"corner", [&] { drag({QPointF(130, 100), QPointF(150, 110)}); }},
        {"edge", [&] { drag({QPointF(130, 70), QPointF(150, 70)}); }},
        {"rotate", [&] { drag({QPointF(140, 34), QPointF(160, 60)}); }},
        {"distort",
         [&] {
             ctrlPress(130, 100);
             move(150, 110);
             release(150, 110);
         }},
        {"free transform", [&] { run(QStringLiteral("freeTransform")); }},
        {"scripted free transform", [&] { run(QStringLiteral("freeTransform"), {{QStringLiteral("scale"), 50.0}}); }},
        {"perspective", [&] { run(QStringLiteral("apply3DTransform"), {{QStringLiteral("rx"), 20.0}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        use("move");
        Layer& l = quadrantLayer({50, 40}, 100, false);
        l.locked = true;
        // A copy of the pixels, to compare after the attempt.
        const QImage pixels = l.canvas;
        platform.toasts.clear();
        c.act();
        // Exactly one toast, the lock notice, and nothing else.
        EXPECT_EQ(platform.toasts, QStringList{QStringLiteral("Layer is locked")});
        EXPECT_EQ(l.canvas, pixels);
        EXPECT_EQ(QPointF(l.x, l.y), QPointF(50, 40));
        EXPECT_EQ(l.fx.scale, 100);
        EXPECT_TRUE(labels().isEmpty());
        // Refused attempts must not switch to the free-transform tool either.
        EXPECT_NE(state.tool, QStringLiteral("transform"));
    }
}

TEST_F(TransformTools, TheSelectionMovesWithTheLayer)
{
    use("move");
    const struct {
        const char* name;
        QPointF to;
        QPointF shift;
    } cases[] = {{"moved", {97, 61}, {7, -9}}, {"under half a pixel", {90.4, 70.3}, {0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quadrantLayer({50, 40}, 100, false);
        Selection s;
        s.type = QStringLiteral("lasso");
        s.x = 10;
        s.y = 12;
        s.w = 30;
        s.h = 20;
        s.path = {QPointF(10, 12), QPointF(40, 12), QPointF(25, 32)};
        setSelection(state, s);
        drag({QPointF(90, 70), c.to});
        ASSERT_TRUE(state.selection);
        EXPECT_EQ(state.selection->bounds(), s.bounds().translated(c.shift));
        // Every path point moves by the same shift as the bounds.
        for (size_t i = 0; i < s.path.size(); ++i)
            EXPECT_EQ(state.selection->path[i], s.path[i] + c.shift);
    }
}

TEST_F(TransformTools, SeveralSelectedLayersMoveTogetherAndSnap)
{
    use("move");
    state.layers.clear();
    // A at x 10 and B at x 100, both 60 x 60; the drag starts inside A.
    addLayer(QStringLiteral("A"), {200, 0, 0, 255}, 60, 60).x = 10;
    addLayer(QStringLiteral("B"), {0, 200, 0, 255}, 60, 60).x = 100;
    state.activeLayerIdx = 0;
    state.selectedLayerIdxs = {0, 1};
    state.selectionOrder = {0, 1};
    // One drag of (5, 7) moves both selected layers by the same amount.
    drag({QPointF(40, 30), QPointF(45, 37)});
    EXPECT_EQ(QPointF(state.layers[0].x, state.layers[0].y), QPointF(15, 7));
    EXPECT_EQ(QPointF(state.layers[1].x, state.layers[1].y), QPointF(105, 7));

    // With a guide, the moved top-left corner snaps to it.
    state.snapEnabled = true;
    state.guides.push_back({QStringLiteral("v"), 50});
    selectOnlyLayer(state, 0);
    // A 33-pixel drag would put A's left at 15 + 33 = 48, 2 pixels from the guide at 50, and it
    // lands on the guide.
    drag({QPointF(45, 37), QPointF(78, 37)});
    EXPECT_EQ(state.layers[0].x, 50);
}

TEST_F(TransformTools, PressesPickLayersHideHandlesAndGuardTheBackground)
{
    use("move");
    state.layers.clear();
    addLayer(QStringLiteral("Top"), {0, 0, 0, 0}, 200, 160);
    // Top is transparent except a blue square from (120, 100) to (150, 130), so only presses there
    // hit its pixels.
    paintRect(state.layers[0], QRect(120, 100, 30, 30), {0, 0, 255, 255});
    Layer& small = addLayer(QStringLiteral("Small"), {255, 0, 0, 255}, 20, 20);
    small.x = 20;
    small.y = 20;
    addLayer(QStringLiteral("Background"), {255, 255, 255, 255}, 200, 160);
    selectOnlyLayer(state, 1);

    // Ctrl+press on another layer's pixels picks it.
    ctrlPress(130, 110);
    release(130, 110);
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_TRUE(platform.toasts.contains(QStringLiteral("Selected: Top")));

    // The background moves only with Shift.
    selectOnlyLayer(state, 2);
    platform.toasts.clear();
    // A drag on the active background without Shift is refused with a toast.
    drag({QPointF(5, 150), QPointF(15, 150)});
    EXPECT_EQ(state.layers[2].x, 0);
    EXPECT_EQ(platform.toasts, QStringList{QStringLiteral("Hold Shift to move the background layer")});

    // A press on transparent canvas outside the active layer hides the handles.
    state.layers[2].visible = false;
    selectOnlyLayer(state, 1);
    click(100, 20);
    EXPECT_FALSE(state.showHandles);
    click(25, 25);
    EXPECT_TRUE(state.showHandles);
}

TEST_F(TransformTools, HandleHitTestFollowsTheVisibleBoxAndZoom)
{
    const struct {
        double scale;
        double zoom;
        QPointF at;
        const char* handle;
    } cases[] = {
        // The surface (50, 40) to (130, 100).
        {100, 1, {50, 40}, "tl"},     {100, 1, {130, 100}, "br"}, {100, 1, {90, 40}, "t"}, {100, 1, {130, 70}, "r"},
        {100, 1, {41, 35}, "rotate"}, {100, 1, {90, 70}, ""},     {100, 1, {20, 20}, ""},
        {100, 4, {51.5, 40}, "tl"},   {100, 4, {53, 40}, "rotate"}, {100, 4, {56, 44}, ""},
        // At 50 % the handles sit on the visible box (70, 55) to (110, 85).
        {50, 1, {70, 55}, "tl"}, {50, 1, {110, 85}, "br"}, {50, 1, {60, 48}, "rotate"},
    };
    for (const auto& c : cases) {
        Layer& l = quadrantLayer({50, 40}, c.scale, false);
        state.zoom = c.zoom;
        EXPECT_EQ(hitHandle(state, l, c.at), QString::fromLatin1(c.handle)) << c.at.x() << "," << c.at.y();
    }
    state.zoom = 1;
    Layer& l = quadrantLayer({50, 40}, 100, false);
    // Group layers get no handles at all.
    l.isGroup = true;
    EXPECT_TRUE(layerHandles(l, 200, 160).empty());
}

TEST_F(TransformTools, FreeTransformBoxIsDraggedAppliedWithEnterAndDroppedWithEscape)
{
    Layer& l = quadrantLayer({50, 40}, 100, false);
    // With the top 5 rows cleared, the box starts at the content, which runs from y 45, 55 rows
    // high.
    paintRect(l, QRect(0, 0, kW, 5), {0, 0, 0, 0}); // content starts 5 rows down
    ASSERT_TRUE(run(QStringLiteral("freeTransform")));
    EXPECT_EQ(state.tool, QStringLiteral("transform"));
    ASSERT_TRUE(pendingTransform(state));
    EXPECT_EQ(pendingTransform(state)->box, QRectF(50, 45, 80, 55));

    // The right edge, then the box body.
    drag({QPointF(130, 72.5), QPointF(150, 72.5)});
    drag({QPointF(90, 72.5), QPointF(95, 77.5)});
    EXPECT_EQ(pendingTransform(state)->box, QRectF(55, 50, 100, 55));
    // Escape drops it.
    ToolContext ctx{state, options};
    // Escape returns to the move tool, leaves the layer as it was, and records nothing.
    EXPECT_TRUE(activeTool(state)->key(ctx, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(state.tool, QStringLiteral("move"));
    EXPECT_EQ(QPointF(l.x, l.y), QPointF(50, 40));
    EXPECT_TRUE(labels().isEmpty());

    ASSERT_TRUE(run(QStringLiteral("freeTransform")));
    // The new box starts again at (50, 45, 80, 55); its bottom-right (130, 100) moved 40 right
    // gives 120 x 55 with the height unchanged.
    drag({QPointF(130, 100), QPointF(170, 100)}); // bottom-right: half as wide again
    EXPECT_TRUE(activeTool(state)->key(ctx, Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(labels(), QStringList{QStringLiteral("Free Transform")});
    EXPECT_EQ(state.tool, QStringLiteral("move"));
    EXPECT_EQ(opaqueBounds(l.canvas).translated(int(l.x), int(l.y)), QRect(50, 45, 120, 55));

    // Dragging a handle over the opposite one stops at 10 pixels.
    const TransformBox t{QRectF(0, 0, 40, 30), QRectF(0, 0, 40, 30), 0};
    // Dragging the bottom-right handle to (-20, -20), past the top-left one, leaves a 10 x 10 box
    // anchored at (0, 0).
    EXPECT_EQ(dragTransformBox(t, QStringLiteral("br"), {40, 30}, {-20, -20}).box, QRectF(0, 0, 10, 10));
}

TEST_F(TransformTools, CropBoxDragsRatiosAndKinds)
{
    // Selecting the tool starts with a box inset by 5 % of the short side.
    quadrantLayer({50, 40}, 100, false);
    use("crop");
    ASSERT_TRUE(pendingCrop(state));
    EXPECT_EQ(pendingCrop(state)->rect(), QRectF(12, 12, 276, 216));

    // "16:9" from the top-left handle keeps the bottom-right corner.
    setCropRatio(state, QStringLiteral("16:9"));
    EXPECT_NEAR(pendingCrop(state)->rect().width() / pendingCrop(state)->rect().height(), 16.0 / 9, 1e-9);
    const QPointF br = pendingCrop(state)->rect().bottomRight();
    const QPointF tl = pendingCrop(state)->rect().topLeft();
    // Dragging the top-left handle by (30, 5) under the ratio keeps the bottom-right corner and
    // the 16:9 shape.
    drag({tl, tl + QPointF(30, 5)});
    EXPECT_EQ(pendingCrop(state)->rect().bottomRight(), br);
    EXPECT_NEAR(pendingCrop(state)->rect().width() / pendingCrop(state)->rect().height(), 16.0 / 9, 1e-9);
    EXPECT_EQ(options.text(QStringLiteral("opt-crop-size")).contains(QStringLiteral(" × ")), true);

    // Moving the box stops at the document's edges with its size kept.
    const CropBox b{20, 20, 80, 60};
    // The 60 x 40 box moved by (-50, 260) in a 200 x 160 document is held at x 0 and at y 160 - 40
    // = 120.
    const CropBox moved = dragCropBox(b, QStringLiteral("move"), {50, 40}, {0, 300}, 200, 160, std::nullopt);
    EXPECT_EQ(moved.rect(), QRectF(0, 120, 60, 40));
    // A box under 2 pixels cancels; the document is left alone.
    EXPECT_FALSE(cropToBox(state, QRectF(10, 10, 1.2, 50)));
    EXPECT_EQ(state.docW, 300);

    // With a layer above the background active only that layer is cut.
    use("move");
    state.layers.clear();
    addLayer(QStringLiteral("Layer 1"), {255, 0, 0, 255}, 200, 160);
    addLayer(QStringLiteral("Background"), {255, 255, 255, 255}, 200, 160);
    selectOnlyLayer(state, 0);
    // A layer other than the background is active, so only it is cut to 50 x 40 at (30, 20) and
    // the document keeps its size.
    ASSERT_TRUE(cropToBox(state, QRectF(30, 20, 50, 40)));
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(300, 240));
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(50, 40));
    EXPECT_EQ(QPointF(state.layers[0].x, state.layers[0].y), QPointF(30, 20));
    EXPECT_EQ(state.layers[1].canvas.size(), QSize(200, 160));
    EXPECT_EQ(labels().last(), QStringLiteral("Crop Layer"));

    // Enter applies the tool's box; the move tool follows.
    selectOnlyLayer(state, 1);
    use("crop");
    ToolContext ctx{state, options};
    EXPECT_TRUE(activeTool(state)->key(ctx, Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(276, 216));
    EXPECT_EQ(labels().last(), QStringLiteral("Crop Document"));
    EXPECT_EQ(state.tool, QStringLiteral("move"));
}

TEST_F(TransformTools, PerspectiveIsGuardedAgainstTheCameraPlane)
{
    // At the defaults the layer comes back unchanged.
    Layer& l = quadrantLayer({50, 40}, 100, false);
    const QImage original = l.canvas;
    // Applying the default parameters succeeds and shows the toast even though nothing changes.
    ASSERT_TRUE(apply3DTransform(state, Perspective3D{}));
    EXPECT_EQ(l.canvas, original);
    EXPECT_EQ(QPointF(l.x, l.y), QPointF(50, 40));
    EXPECT_TRUE(platform.toasts.contains(QStringLiteral("3D transform applied")));

    const struct {
        const char* name;
        int w, h;
        Perspective3D p;
        bool drawable;
    } cases[] = {
        {"gentle tilt", 400, 300, {20, 0, 0, 800, 0, 0}, true},
        {"tilt past the camera", 400, 300, {60, 0, 0, 100, 0, 0}, false},
        {"turn past the camera", 400, 300, {0, -60, 0, 100, 0, 0}, false},
        {"skewed and turned", 900, 200, {0, 60, 0, 300, 45, 0}, false},
        {"small card, strong tilt", 120, 80, {60, 0, 0, 100, 0, 0}, true},
        {"not a number", 400, 300, {std::nan(""), 0, 0, 800, 0, 0}, false},
        {"no camera distance", 400, 300, {0, 0, 0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString refusal;
        // perspectiveCorners returns corners only when drawable, and fills `refusal` otherwise;
        // the two checks below tie the empty reason to success.
        const auto corners = perspectiveCorners(c.w, c.h, c.p, &refusal);
        EXPECT_EQ(corners.has_value(), c.drawable);
        EXPECT_EQ(refusal.isEmpty(), c.drawable);
        Layer& layer = onlyLayer(c.w, c.h, {10, 20, 30, 255}, 5, 6);
        const QImage before = layer.canvas;
        state.history.clear();
        platform.toasts.clear();
        // apply3DTransform reports the same verdict as perspectiveCorners for each case.
        EXPECT_EQ(apply3DTransform(state, c.p), c.drawable);
        if (!c.drawable) {
            EXPECT_EQ(layer.canvas, before);
            EXPECT_EQ(QPointF(layer.x, layer.y), QPointF(5, 6));
            // A refused apply shows exactly the reason perspectiveCorners gave and leaves no
            // history.
            EXPECT_EQ(platform.toasts, QStringList{refusal});
            EXPECT_TRUE(state.history.empty());
        } else {
            // A drawn result must fit within the largest allowed layer side.
            EXPECT_LE(layer.width(), kMaxLayerSide);
        }
    }
}

} // namespace
