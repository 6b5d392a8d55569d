// The canvas-area mapping, zoom steps and limits, fitting, and the wheel
// (zoom, and Alt+wheel size steps of the painting tools).
#include "editor/core/editor_state.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/viewport.h"

#include <gtest/gtest.h>

using namespace vl;

TEST(Viewport, ScreenToDocThroughZoomAndPan)
{
    struct Case {
        double zoom, panX, panY, sx, sy, x, y;
    };
    // A 200 x 100 document in an 800 x 600 canvas area.
    const Case cases[] = {
        {1, 0, 0, 300, 250, 0, 0},       // top-left corner when centred
        {1, 0, 0, 500, 350, 200, 100},   // bottom-right
        {2, 0, 0, 400, 300, 100, 50},    // zoom keeps the centre in place
        {2, 0, 0, 200, 200, 0, 0},
        {0.5, 0, 0, 350, 275, 0, 0},
        {1, 30, -20, 330, 230, 0, 0},    // pan moves by screen pixels
        {4, 30, -20, 430, 280, 100, 50}, // whatever the zoom
        {1, 0, 0, 0, 0, -300, -250},     // outside the document is fine
    };
    for (const Case& c : cases) {
        EditorState s;
        s.docW = 200;
        s.docH = 100;
        s.viewSize = QSizeF(800, 600);
        s.zoom = c.zoom;
        s.panX = c.panX;
        s.panY = c.panY;
        const QPointF d = screenToDoc(s, QPointF(c.sx, c.sy));
        EXPECT_DOUBLE_EQ(d.x(), c.x) << c.zoom << " " << c.sx;
        EXPECT_DOUBLE_EQ(d.y(), c.y) << c.zoom << " " << c.sy;
        // The reverse mapping and the view transform must agree with the forward mapping.
        const QPointF back = docToScreen(s, d);
        EXPECT_NEAR(back.x(), c.sx, 1e-9);
        EXPECT_NEAR(back.y(), c.sy, 1e-9);
        EXPECT_EQ(docToViewTransform(s).map(d), back);
    }
}

TEST(Viewport, ZoomInOutStepsAndLimitsKeepPan)
{
    EditorState s;
    s.panX = 15;
    // Fifteen steps give 1.25^15, about 28.42; the next step is held at the 32 limit, and further
    // steps stay there.
    for (int i = 0; i < 15; ++i)
        zoomIn(s);
    EXPECT_NEAR(s.zoom, 28.42, 0.005);
    zoomIn(s);
    EXPECT_DOUBLE_EQ(s.zoom, 32);
    zoomIn(s);
    EXPECT_DOUBLE_EQ(s.zoom, 32);
    // Zooming leaves the pan untouched, but zoom100 resets it.
    EXPECT_EQ(s.panX, 15);
    for (int i = 0; i < 40; ++i)
        zoomOut(s);
    EXPECT_DOUBLE_EQ(s.zoom, 0.05);
    zoom100(s);
    EXPECT_EQ(s.zoom, 1);
    EXPECT_EQ(s.panX, 0);
}

TEST(Viewport, ZoomFitNeverEnlarges)
{
    EditorState s;
    s.viewSize = QSizeF(1040, 640);
    s.docW = 2000;
    s.docH = 1000;
    s.panX = 50;
    zoomFit(s);
    // The fit leaves a margin around the document, so 1040 x 640 fits within 1000 x 600.
    EXPECT_DOUBLE_EQ(s.zoom, 0.5); // min(1000/2000, 600/1000)
    EXPECT_EQ(s.panX, 0);
    s.docW = 100;
    s.docH = 80;
    // A 100 x 80 document would fit above 100 %, but the fit stops at 1.
    zoomFit(s);
    EXPECT_DOUBLE_EQ(s.zoom, 1);
    s.viewSize = QSizeF(10, 10); // smaller than the margin
    zoomFit(s);
    EXPECT_DOUBLE_EQ(s.zoom, kMinZoom);
}

TEST(Viewport, WheelZoomsBySteps)
{
    EditorState s;
    ToolOptions o;
    // Each wheel step multiplies or divides by 1.1; from 31 the step is held at 32.
    wheel(s, o, true, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(s.zoom, 1.1);
    wheel(s, o, false, Qt::NoModifier);
    wheel(s, o, false, Qt::NoModifier);
    EXPECT_NEAR(s.zoom, 1 / 1.1, 1e-12);
    // Alt on a tool without a size zooms as well.
    wheel(s, o, true, Qt::AltModifier);
    EXPECT_NEAR(s.zoom, 1, 1e-12);
    s.zoom = 31;
    wheel(s, o, true, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(s.zoom, 32);
}

TEST(Viewport, AltWheelStepsTheToolSize)
{
    struct Case {
        const char* tool;
        const char* control;
        int start;
        bool up;
        int box;
        int slider;
    };
    // A step is about 10 % of the size, rounded and at least 1, never below 1. The number box can
    // go past the slider's end of 500 up to 1000, while the slider stays at 500. The dodge size
    // box ends at 500. Alt+wheel never zooms here.
    const Case cases[] = {
        {"brush", "opt-brush-size", 12, true, 13, 13},
        {"eraser", "opt-brush-size", 4, false, 3, 3},    // step at least 1
        {"pencil", "opt-brush-size", 1, false, 1, 1},    // floor of 1
        {"brush", "opt-brush-size", 500, true, 550, 500}, // box passes the slider's end
        {"brush", "opt-brush-size", 950, true, 1000, 500},
        {"brush", "opt-brush-size", 1000, true, 1000, 500},
        {"brush", "opt-brush-size", 25, true, 28, 28},   // round(2.5) = 3
        {"heal", "opt-clone-size", 20, false, 18, 18},
        {"blur-brush", "opt-dodge-size", 480, true, 500, 500}, // dodge box ends at 500
        {"smudge", "opt-dodge-size", 30, true, 33, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + std::to_string(c.start));
        EditorState s;
        ToolOptions o;
        setTool(s, o, QString::fromUtf8(c.tool));
        const QString control = QString::fromUtf8(c.control);
        o.setNumberBox(control, c.start);
        wheel(s, o, c.up, Qt::AltModifier);
        EXPECT_EQ(o.numberBox(control), c.box);
        EXPECT_EQ(o.value(control), c.slider);
        EXPECT_EQ(s.zoom, 1);
    }
}

TEST(Viewport, AltWheelOnBrushAt500PaintsAt500)
{
    EditorState s;
    ToolOptions o;
    setTool(s, o, QStringLiteral("brush"));
    o.setSlider(QStringLiteral("opt-brush-size"), 500);
    // The box shows 550, but the brush paints at the slider's 500.
    wheel(s, o, true, Qt::AltModifier);
    EXPECT_EQ(o.numberBox(QStringLiteral("opt-brush-size")), 550);
    EXPECT_EQ(o.getBrushSize(), 500);
}
