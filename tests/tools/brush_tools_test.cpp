// The brush, eraser and pencil tools end to end: pointer events through the
// dispatch reach the engine with the option bar's settings, read afresh on
// every move, and each stroke records its step.
#include "tools/brush_test_fixture.h"

#include "editor/tools/brush_tools.h"
#include "editor/tools/pointer_dispatch.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/tool_registry.h"
#include "editor/tools/viewport.h"

using namespace vl;
using vltest::pixel;

namespace {

class Tools : public BrushFixture {
protected:
    void SetUp() override
    {
        BrushFixture::SetUp();
        addLayer(QStringLiteral("Paint"));
        state.viewSize = QSizeF(40, 30); // document at the area's origin, zoom 1
        // Other tests swap the brush for a recording stand-in.
        registerTool(QStringLiteral("brush"), makeBrushTool);
    }

    static ToolEvent at(double x, double y, ToolEvent::PointerType type = ToolEvent::Mouse, double pressure = 0)
    {
        ToolEvent e;
        e.screen = QPointF(x, y);
        e.pointerType = type;
        e.pressure = pressure;
        return e;
    }

    ToolOptions options;
};

TEST_F(Tools, SizeChangesTakeEffectMidStroke)
{
    setTool(state, options, QStringLiteral("brush"));
    options.setBrushPreset(4, 100, 100);
    pointerPress(state, options, at(5, 5));
    pointerMove(state, options, at(15, 5));
    options.setSlider(QStringLiteral("opt-brush-size"), 10);
    pointerMove(state, options, at(25, 5));
    pointerRelease(state, options, at(25, 5));

    const QImage& img = state.layers[0].canvas;
    EXPECT_EQ(pixel(img, 10, 5), (vltest::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(img, 10, 9)[3], 0);   // radius 2 on the first move
    EXPECT_EQ(pixel(img, 20, 9)[3], 255); // radius 5 on the second
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history.back().label, QStringLiteral("Brush"));
    EXPECT_FALSE(state.strokeActive);
}

TEST_F(Tools, EachToolPaintsItsWayAndRecordsItsLabel)
{
    options.setBrushPreset(3, 50, 100);
    const struct {
        const char* tool;
        const char* label;
        int alphaAt10x10; // the pixel the stroke crosses, on a layer painted opaque red first
    } cases[] = {
        {"pencil", "Pencil", 255},
        {"eraser", "Erase", 128},
        {"brush", "Brush", 255},
    };
    state.layers[0].canvas = vltest::solid(40, 30, {255, 0, 0, 255});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        state.layers[0].canvas = vltest::solid(40, 30, {255, 0, 0, 255});
        setTool(state, options, QString::fromLatin1(c.tool));
        pointerPress(state, options, at(4, 10));
        pointerMove(state, options, at(16, 10));
        pointerRelease(state, options, at(16, 10));
        EXPECT_NEAR(pixel(state.layers[0].canvas, 10, 10)[3], c.alphaAt10x10, 1);
        EXPECT_EQ(state.history.back().label, QString::fromLatin1(c.label));
    }
}

TEST_F(Tools, PenPressureScalesTheBrushButNotThePencil)
{
    options.setBrushPreset(20, 100, 100);
    for (const char* tool : {"brush", "pencil"}) {
        SCOPED_TRACE(tool);
        state.layers[0].canvas = vltest::solid(40, 30, {0, 0, 0, 0});
        setTool(state, options, QString::fromLatin1(tool));
        pointerPress(state, options, at(20.5, 15.5, ToolEvent::Pen, 0.5));
        pointerRelease(state, options, at(20.5, 15.5, ToolEvent::Pen, 0.5));
        const bool brush = tool == std::string("brush");
        EXPECT_NEAR(pixel(state.layers[0].canvas, 20, 15)[3], brush ? 128 : 255, 1);
        // 65 % of 20 is 13 pixels across; the pencil keeps its 20.
        EXPECT_EQ(pixel(state.layers[0].canvas, 13, 15)[3] > 0, !brush);
        EXPECT_GT(pixel(state.layers[0].canvas, 14, 15)[3], 0);
    }
}

} // namespace
