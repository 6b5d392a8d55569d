// Pointer dispatch: drawing flags and positions, pressure rules, tools whose
// press ends at once, panning (hand and Space), outline and readouts, and
// that none of it records history.
#include "editor/core/editor_state.h"
#include "editor/tools/pointer_dispatch.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/tool_registry.h"
#include "editor/tools/viewport.h"

#include <gtest/gtest.h>

using namespace vl;

namespace {

// Records what reaches the tool, with the flags the tool sees at that moment.
struct Trace {
    // The names of the tool calls in order: hover, press (with "+flags" when both flags were
    // already set), drag, release and cancel.
    QStringList calls;
    // The document position of each press, drag and release event; hover and cancel add nothing.
    std::vector<QPointF> docs;
    // The state's lastPressure as the tool sees it at the press and at each drag.
    std::vector<double> pressures;
    // The state's lastX/lastY during each drag. They still hold the previous point, so this shows
    // when the dispatch updates them.
    std::vector<QPointF> lastAtDrag;
};

// Registered under the brush's id, so the dispatch treats it as the brush. It records calls and
// paints nothing.
class RecordingBrush : public Tool {
public:
    explicit RecordingBrush(Trace& trace) : m_trace(trace) {}
    QString id() const override { return QStringLiteral("brush"); }
    PressResult press(ToolContext& ctx, const ToolEvent& e) override
    {
        // The label only gets "+flags" if the dispatch sets isDrawing and interacting before
        // calling press.
        m_trace.calls << (ctx.state.isDrawing && ctx.state.interacting ? "press+flags" : "press");
        m_trace.docs.push_back(e.doc);
        m_trace.pressures.push_back(ctx.state.lastPressure);
        // Returning Drag keeps the gesture open, so later moves arrive as drag and the release
        // arrives as release.
        return PressResult::Drag;
    }
    void drag(ToolContext& ctx, const ToolEvent& e) override
    {
        m_trace.calls << "drag";
        m_trace.docs.push_back(e.doc);
        m_trace.pressures.push_back(ctx.state.lastPressure);
        m_trace.lastAtDrag.push_back({ctx.state.lastX, ctx.state.lastY});
    }
    void hover(ToolContext&, const ToolEvent&) override { m_trace.calls << "hover"; }
    void release(ToolContext&, const ToolEvent& e) override
    {
        m_trace.calls << "release";
        m_trace.docs.push_back(e.doc);
    }
    void cancel(ToolContext&) override { m_trace.calls << "cancel"; }

private:
    // A reference to the fixture's trace: the tool must not be used after the fixture is gone.
    Trace& m_trace;
};

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.docW = 200;
        state.docH = 100;
        state.viewSize = QSizeF(400, 300); // document origin at (100, 100)
        // The factory captures `this`, so each tool created writes into this test's trace.
        registerTool(QStringLiteral("brush"), [this] { return std::make_unique<RecordingBrush>(trace); });
    }
    // Removing the factory keeps any later test from creating a tool that points at a destroyed
    // fixture.
    void TearDown() override { unregisterTool(QStringLiteral("brush")); }

    // Screen coordinates: with a 200 x 100 document centred in a 400 x 300 view at zoom 1,
    // document = screen - (100, 100).
    static ToolEvent at(double sx, double sy, ToolEvent::PointerType type = ToolEvent::Mouse, double pressure = 0)
    {
        ToolEvent e;
        e.screen = QPointF(sx, sy);
        e.pointerType = type;
        e.pressure = pressure;
        return e;
    }

    EditorState state;
    ToolOptions options;
    Trace trace;
};

} // namespace

TEST_F(Dispatch, DragRunsThroughTheToolWithFlagsAndPositionsOutsideTheDocument)
{
    setTool(state, options, QStringLiteral("brush"));
    // A move before any press reaches the tool as hover.
    pointerMove(state, options, at(110, 110));
    pointerPress(state, options, at(120, 130));
    EXPECT_TRUE(state.isDrawing);
    EXPECT_TRUE(state.interacting);
    // The press at screen (120, 130) is document (20, 30).
    EXPECT_EQ(state.drawStartX, 20);
    EXPECT_EQ(state.drawStartY, 30);
    pointerMove(state, options, at(150, 150));
    // Screen (50, 20) is document (-50, -80), and it is still passed to the tool.
    pointerMove(state, options, at(50, 20)); // off the document
    pointerRelease(state, options, at(40, 10));
    EXPECT_FALSE(state.isDrawing);
    EXPECT_FALSE(state.interacting);
    EXPECT_EQ(trace.calls, QStringList({"hover", "press+flags", "drag", "drag", "release"}));
    ASSERT_EQ(trace.lastAtDrag.size(), 2u);
    EXPECT_EQ(trace.lastAtDrag[0], QPointF(20, 30)); // the press
    EXPECT_EQ(trace.lastAtDrag[1], QPointF(50, 50)); // the previous move
    // The release at screen (40, 10) is document (-60, -90).
    EXPECT_EQ(trace.docs.back(), QPointF(-60, -90));
    // lastX keeps the last move's -50: the release does not update it.
    EXPECT_EQ(state.lastX, -50);
    EXPECT_TRUE(state.history.empty());
    // The dispatch itself records no step and does not mark the document changed.
    EXPECT_FALSE(state.isDirty);
    // A release without a press is ignored.
    pointerRelease(state, options, at(40, 10));
    EXPECT_EQ(trace.calls.size(), 5);
}

// Expected rules: a mouse always gives 1. A pen gives its pressure on press and on move, or 1 when
// it reports 0. Touch gives its pressure on press but 1 on moves.
TEST_F(Dispatch, PressureFromPenAndTouchOnPressFromPenOnlyOnMove)
{
    struct Case {
        ToolEvent::PointerType type;
        double pressure;
        double atPress;
        double atMove;
    };
    const Case cases[] = {
        {ToolEvent::Mouse, 0.3, 1, 1},
        {ToolEvent::Pen, 0.4, 0.4, 0.4},
        {ToolEvent::Pen, 0, 1, 1},
        {ToolEvent::Touch, 0.6, 0.6, 1},
    };
    setTool(state, options, QStringLiteral("brush"));
    for (const Case& c : cases) {
        trace.pressures.clear();
        pointerPress(state, options, at(150, 150, c.type, c.pressure));
        pointerMove(state, options, at(160, 150, c.type, c.pressure));
        pointerRelease(state, options, at(160, 150, c.type, c.pressure));
        // Exactly one value from the press and one from the drag; the release records none.
        ASSERT_EQ(trace.pressures.size(), 2u);
        EXPECT_DOUBLE_EQ(trace.pressures[0], c.atPress) << int(c.type);
        EXPECT_DOUBLE_EQ(trace.pressures[1], c.atMove) << int(c.type);
    }
}

// None of these tools leaves a drawing or an interaction open after the press.
TEST_F(Dispatch, PressThatEndsAtOnceLeavesTheViewIdle)
{
    for (const char* id : {"magic-wand", "fill-bucket", "eyedropper", "pen-crop", "lasso-poly"}) {
        setTool(state, options, QString::fromUtf8(id));
        pointerPress(state, options, at(150, 150));
        EXPECT_FALSE(state.isDrawing) << id;
        EXPECT_FALSE(state.interacting) << id;
    }
    // select-rect does keep the interaction open, and still records no step.
    setTool(state, options, QStringLiteral("select-rect")); // placeholder that drags
    pointerPress(state, options, at(150, 150));
    EXPECT_TRUE(state.interacting);
    pointerRelease(state, options, at(150, 150));
    EXPECT_TRUE(state.history.empty());
}

TEST_F(Dispatch, ZoomToolZoomsInOrOutWithAlt)
{
    setTool(state, options, QStringLiteral("zoom"));
    pointerPress(state, options, at(150, 150));
    // Each press zooms by a factor of 1.25; with Alt, 1.25 / 1.25 brings it back to 1.
    EXPECT_DOUBLE_EQ(state.zoom, 1.25);
    ToolEvent alt = at(150, 150);
    alt.modifiers = Qt::AltModifier;
    pointerPress(state, options, alt);
    EXPECT_DOUBLE_EQ(state.zoom, 1);
    EXPECT_FALSE(state.isDrawing);
}

TEST_F(Dispatch, HandAndSpacePanByScreenDeltas)
{
    setTool(state, options, QStringLiteral("hand"));
    pointerMove(state, options, at(100, 100));
    // The move before the press sets the pointer position that the panning deltas start from.
    pointerPress(state, options, at(100, 100));
    EXPECT_TRUE(state.isPanning);
    EXPECT_EQ(state.cursor, QStringLiteral("grabbing"));
    pointerMove(state, options, at(130, 90));
    pointerMove(state, options, at(140, 95));
    // The two moves take the pointer from (100, 100) to (140, 95): a pan of (40, -5).
    EXPECT_EQ(state.panX, 40);
    EXPECT_EQ(state.panY, -5);
    pointerRelease(state, options, at(140, 95));
    EXPECT_FALSE(state.isPanning);
    EXPECT_EQ(state.cursor, QStringLiteral("grab"));

    // Space over the brush: moves pan instead of painting; releasing Space
    // restores the brush cursor.
    setTool(state, options, QStringLiteral("brush"));
    beginSpacePan(state);
    EXPECT_EQ(state.cursor, QStringLiteral("grab"));
    pointerMove(state, options, at(150, 95));
    // Holding Space, the move from (140, 95) to (150, 95) pans by 10 more, with no press needed.
    EXPECT_EQ(state.panX, 50);
    // A drag with Space held pans too: the brush is never pressed.
    pointerPress(state, options, at(150, 95));
    EXPECT_FALSE(state.isDrawing);
    pointerMove(state, options, at(170, 100));
    pointerRelease(state, options, at(170, 100));
    // The drag from (150, 95) to (170, 100) adds (20, 5): 50 + 20 = 70 and -5 + 5 = 0.
    EXPECT_EQ(state.panX, 70);
    EXPECT_EQ(state.panY, 0);
    endSpacePan(state, options);
    EXPECT_FALSE(state.isPanning);
    EXPECT_EQ(state.cursor, QStringLiteral("crosshair"));
    // Nothing reaches the tool while Space is held, not even a hover.
    EXPECT_TRUE(trace.calls.isEmpty());
}

TEST_F(Dispatch, OutlineFollowsSizeAndZoomAndTouchHidesIt)
{
    setTool(state, options, QStringLiteral("brush"));
    state.zoom = 2;
    options.setSlider(QStringLiteral("opt-brush-size"), 30);
    pointerMove(state, options, at(170, 120));
    EXPECT_TRUE(state.brushOutlineVisible);
    // A size of 30 at zoom 2 gives 60 screen pixels; the outline sits at the pointer's screen
    // position.
    EXPECT_EQ(state.brushOutlineSize, 60);
    EXPECT_EQ(state.brushOutlinePos, QPointF(170, 120));
    // A touch press hides the outline.
    pointerPress(state, options, at(170, 120, ToolEvent::Touch, 0.5));
    EXPECT_FALSE(state.brushOutlineVisible);
    // A cancel calls the tool's cancel and clears both flags.
    pointerCancel(state, options);
    EXPECT_FALSE(state.isDrawing);
    EXPECT_FALSE(state.interacting);
    EXPECT_EQ(trace.calls.back(), QStringLiteral("cancel"));
}

TEST_F(Dispatch, PositionReadoutOnEveryThirdMove)
{
    // No tool is set; the readout only appears on the third move.
    pointerMove(state, options, at(110.7, 120.2));
    pointerMove(state, options, at(111, 121));
    EXPECT_TRUE(state.statusPosition.isEmpty());
    pointerMove(state, options, at(112.9, 99.5));
    // Screen (112.9, 99.5) is document (12.9, -0.5). The values are floored, so -0.5 gives -1.
    EXPECT_EQ(state.statusPosition, QStringLiteral("X: 12 Y: -1"));
}

TEST_F(Dispatch, EyedropperHoverShowsTheColourUntilTheNextToolSwitch)
{
    // The layer fills the whole document with #12abef, so any point inside it reads that colour.
    Layer bg(QStringLiteral("Background"), 200, 100);
    bg.canvas.fill(QColor(0x12, 0xab, 0xef));
    state.layers.push_back(std::move(bg));
    setTool(state, options, QStringLiteral("eyedropper"));
    pointerMove(state, options, at(150, 150));
    EXPECT_EQ(state.statusTool, QStringLiteral("Eyedropper #12abef"));
    // Screen (50, 50) is outside the document, so the readout keeps the last colour taken.
    pointerMove(state, options, at(50, 50)); // outside: the last readout stays
    EXPECT_EQ(state.statusTool, QStringLiteral("Eyedropper #12abef"));
    setTool(state, options, QStringLiteral("eyedropper"));
    // Selecting a tool again, even the same one, drops the colour from the readout.
    EXPECT_EQ(state.statusTool, QStringLiteral("Eyedropper"));
}
