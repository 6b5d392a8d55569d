// The text tool on a small document: drag-to-create, commit and cancel,
// re-editing from the text tool, a double-click and the move tool's double
// tap, live styling, warps, the smart colour and project round trips.
#include "tools/pointer_fixture.h"

#include "editor/core/command_registry.h"
#include "editor/core/history.h"
#include "editor/io/project_file.h"
#include "editor/text/text_editing.h"
#include "editor/text/text_renderer.h"
#include "editor/text/text_tool.h"

#include <QJsonArray>

using namespace vl;

namespace {

// Each test starts on a 400 x 300 document with one opaque white layer, a single "Open" history
// step and the text tool selected. labels() reads the history back, so a test can check exactly
// which steps a gesture added.
class TextEditing : public PointerFixture {
protected:
    void SetUp() override
    {
        PointerFixture::SetUp();
        // The call is made only for its side effect, which has to happen before use("text") can
        // select the tool.
        CommandRegistry::instance(); // registers the text tool
        setDocument(400, 300);
        onlyLayer(400, 300, {255, 255, 255, 255});
        // The "Open" step is the baseline that every labels() comparison starts from.
        pushHistory(state, QStringLiteral("Open"));
        use("text");
    }
    TextEditor* editor() { return activeTextEditor(state); }
    // A click (no drag) at (x, y), then typing `text`.
    void typeAt(double x, double y, const QString& text)
    {
        press(x, y);
        release(x, y);
        ASSERT_NE(editor(), nullptr);
        // The text is written straight into the open editor, so the tests never go through key
        // handling.
        editor()->text = text;
    }
    QStringList labels() const
    {
        QStringList l;
        for (const auto& e : state.history)
            l << e.label;
        return l;
    }
};

TEST_F(TextEditing, ClickOrSmallDragMakesPointTextAndBigDragABox)
{
    // Each case drags from `from` through the midpoint to `to`. In the last case the press at
    // (395, 295) opens at (400 − 20, 300 − 20) = (380, 280).
    const struct {
        QPointF from, to;
        bool boxed;
        QRectF at; // editor origin and box
    } cases[] = {
        {{50, 60}, {50, 60}, false, {50, 60, 0, 0}},
        {{50, 60}, {65, 100}, false, {50, 60, 0, 0}}, // 15 x 40: one side too small
        {{50, 60}, {150, 110}, true, {50, 60, 100, 50}},
        {{350, 60}, {500, 110}, true, {350, 60, 50, 50}}, // cut at the right edge
        {{150, 110}, {50, 60}, true, {50, 60, 100, 50}},  // dragged up and left
        {{395, 295}, {395, 295}, false, {380, 280, 0, 0}}, // press point kept 20 px inside
    };
    // Each pass cancels its editor, so the next drag starts a fresh one.
    for (const auto& c : cases) {
        drag({c.from, (c.from + c.to) / 2, c.to});
        TextEditor* e = editor();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->box.has_value(), c.boxed);
        EXPECT_EQ(QPointF(e->docX, e->docY), c.at.topLeft());
        if (c.boxed)
            EXPECT_EQ(*e->box, c.at.size());
        cancelActiveText(state);
        EXPECT_EQ(editor(), nullptr);
    }
    // No case commits anything, so the history still holds only the baseline step.
    EXPECT_EQ(labels(), QStringList{"Open"});
}

TEST_F(TextEditing, CommitAddsOneLayerAndOneStep)
{
    typeAt(100, 80, QStringLiteral("Hello"));
    // The colour is picked from the white ground under the click, not taken from the foreground
    // colour.
    EXPECT_EQ(editor()->color, QStringLiteral("#000000")); // smart colour on white
    press(10, 10); // a press while open commits and starts nothing
    release(10, 10);
    EXPECT_EQ(editor(), nullptr);
    ASSERT_EQ(state.layers.size(), 2u);
    const Layer& t = state.layers[0];
    EXPECT_EQ(t.name, QStringLiteral("Text: Hello"));
    // The layer sits effectPad pixels up and to the left of the click, so its effect margin does
    // not shift the glyphs. The record's "x" keeps the click point itself.
    EXPECT_EQ(t.x, 100 - *t.effectPad);
    EXPECT_EQ(t.y, 80 - *t.effectPad);
    EXPECT_EQ(t.textData->value("x").toDouble(), 100);
    // A single commit adds exactly one step. Undo removes the layer and redo brings it back with
    // its record intact.
    EXPECT_EQ(labels(), (QStringList{"Open", "Add Text"}));
    undo(state);
    EXPECT_EQ(state.layers.size(), 1u);
    redo(state);
    EXPECT_EQ(state.layers[0].textData->value("text").toString(), QStringLiteral("Hello"));
}

TEST_F(TextEditing, CancelAndBlankTextLeaveNoTrace)
{
    typeAt(100, 80, QStringLiteral("gone"));
    cancelActiveText(state);
    // Spaces and a line feed only count as blank text.
    typeAt(100, 80, QStringLiteral("  \n "));
    // The call returns true because an editor was open, even though blank text adds no layer. The
    // second call has no editor left to close.
    EXPECT_TRUE(commitActiveText(state));
    EXPECT_FALSE(commitActiveText(state)); // nothing is open any more
    EXPECT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(labels(), QStringList{"Open"});
}

TEST_F(TextEditing, TextNearTheLeftAndTopEdgesStaysWhereTyped)
{
    // The cases are a corner, the left edge and the top edge, where the layer origin goes negative
    // by effectPad. Each new text layer is read from index 0.
    for (QPointF at : {QPointF(4, 4), QPointF(0, 150), QPointF(200, 0)}) {
        typeAt(at.x(), at.y(), QStringLiteral("Edge"));
        commitActiveText(state);
        const Layer& t = state.layers[0];
        EXPECT_EQ(t.x + *t.effectPad, at.x());
        EXPECT_EQ(t.y + *t.effectPad, at.y());
    }
}

TEST_F(TextEditing, ReEditFromTheTextToolKeepsPlaceAndRecordsEditText)
{
    typeAt(100, 80, QStringLiteral("Hello"));
    commitActiveText(state);
    // Place and pixels are captured so the test can show that re-editing with unchanged text
    // alters neither.
    const QPointF placed(state.layers[0].x, state.layers[0].y);
    const QImage pixels = state.layers[0].canvas;
    // The editor has to take size 24 back from the layer's record rather than the 60 now in the
    // options.
    options.setValue(QStringLiteral("opt-text-size"), 60); // changed since, restored from the record
    press(placed.x() + 20, placed.y() + 20);
    release(placed.x() + 20, placed.y() + 20);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text, QStringLiteral("Hello"));
    EXPECT_TRUE(editor()->selectAll);
    EXPECT_EQ(reEditLayerIndex(state), 0);
    // While it is being re-edited, the layer is hidden so that only the editor's preview shows;
    // the commit makes it visible again.
    EXPECT_FALSE(state.layers[0].visible);
    EXPECT_EQ(options.value(QStringLiteral("opt-text-size")), 24);
    commitActiveText(state);
    EXPECT_TRUE(state.layers[0].visible);
    EXPECT_EQ(QPointF(state.layers[0].x, state.layers[0].y), placed);
    EXPECT_EQ(state.layers[0].canvas, pixels);
    EXPECT_EQ(state.layers[0].name, QStringLiteral("Text: Hello"));
    // The re-edit is recorded as "Edit Text" and not as a second "Add Text".
    EXPECT_EQ(labels(), (QStringList{"Open", "Add Text", "Edit Text"}));

    // Cancel and blank text leave the layer as it was.
    press(placed.x() + 20, placed.y() + 20);
    // A press alone opens the editor. Blank text on commit leaves the layer as it was.
    editor()->text = QStringLiteral(" ");
    commitActiveText(state);
    press(placed.x() + 20, placed.y() + 20);
    cancelActiveText(state);
    EXPECT_TRUE(state.layers[0].visible);
    EXPECT_EQ(state.layers[0].canvas, pixels);
    // Neither the blank commit nor the cancel adds a step, so Open, Add Text and Edit Text remain.
    EXPECT_EQ(state.history.size(), 3u);
}

TEST_F(TextEditing, OffCanvasTextIsRescuedByTheTextToolOnly)
{
    typeAt(100, 80, QStringLiteral("Lost"));
    commitActiveText(state);
    Layer& t = state.layers[0];
    // The layer now starts at x 395 of the 400 px canvas, with only a sliver still inside.
    t.x = 395;
    press(396, t.y + 5);
    EXPECT_NE(editor(), nullptr);
    // The text tool centres the layer horizontally: (400 − width) / 2.
    EXPECT_EQ(t.x, (400 - t.width()) / 2.0);
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Text was off-canvas — snapped back into view"));
    cancelActiveText(state);
}

TEST_F(TextEditing, StrokeChangeKeepsFurtherOutlines)
{
    typeAt(100, 80, QStringLiteral("Lines"));
    commitActiveText(state);
    // The record is edited by hand to hold two outlines, with strokeWidth mirroring the first
    // outline's size of 4.
    QJsonObject r = *state.layers[0].textData;
    r.insert("outlines", QJsonArray{QJsonObject{{"size", 4}, {"color", "#ff0000"}},
                                    QJsonObject{{"size", 9}, {"color", "#00ff00"}}});
    r.insert("strokeWidth", 4);
    state.layers[0].textData = r;
    editTextLayer(state, options, 0);
    // Setting the stroke to 0 while the editor is open drops only the first outline; the 9 px
    // outline survives.
    options.setValue(QStringLiteral("opt-text-stroke"), 0);
    commitActiveText(state);
    const QJsonArray outlines = state.layers[0].textData->value("outlines").toArray();
    ASSERT_EQ(outlines.size(), 1);
    EXPECT_EQ(outlines[0].toObject().value("size").toDouble(), 9);
}

TEST_F(TextEditing, DoubleClickAndMoveDoubleTapOpenTheLayer)
{
    typeAt(100, 80, QStringLiteral("Tap"));
    commitActiveText(state);
    // This point lies 15 px inside the layer's top-left corner, on the text.
    const QPointF inside(state.layers[0].x + 15, state.layers[0].y + 15);

    // The move tool's double tap: 300 ms apart opens, 400 ms does not.
    use("move");
    // memory holds the previous tap, and the times are the millisecond values passed in.
    TextTapMemory memory;
    EXPECT_FALSE(textDoubleTap(state, options, memory, inside, 1000));
    // The taps at 1000 and 1400 are 400 ms apart, which is too slow. The 1400 tap becomes the
    // remembered one, so the tap at 1700, 300 ms later, opens the text.
    EXPECT_FALSE(textDoubleTap(state, options, memory, inside, 1400));
    EXPECT_EQ(editor(), nullptr);
    EXPECT_TRUE(textDoubleTap(state, options, memory, inside, 1700));
    EXPECT_EQ(state.tool, QStringLiteral("text"));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text, QStringLiteral("Tap"));
    cancelActiveText(state);
    // A press beside the text forgets the earlier one.
    use("move");
    // The memory is reset so that earlier taps cannot pair with the ones below.
    memory = {};
    textDoubleTap(state, options, memory, inside, 5000);
    textDoubleTap(state, options, memory, QPointF(390, 290), 5100);
    // The tap at (390, 290) replaced the remembered tap, so the tap at 5200 has no earlier tap on
    // the text to pair with.
    EXPECT_FALSE(textDoubleTap(state, options, memory, inside, 5200));

    // Two quick taps of the move tool itself, through the dispatch: the
    // first one moves nothing, the second opens the text.
    use("move");
    // Real press and release pairs go through the fixture's dispatch, which times the taps itself.
    press(inside.x(), inside.y());
    release(inside.x(), inside.y());
    EXPECT_EQ(editor(), nullptr);
    press(inside.x(), inside.y());
    release(inside.x(), inside.y());
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text, QStringLiteral("Tap"));
    cancelActiveText(state);
    use("move");

    // A double-click with the move tool, through the dispatch.
    state.fgColor = QStringLiteral("#123456");
    // fgColor was set to a colour the text does not use, so the equality below shows that the
    // double-click took the layer's colour and marked it as picked from text.
    pointerDoubleClick(state, options, at(inside.x(), inside.y()));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(state.fgColor, state.layers[0].textData->value("color").toString());
    EXPECT_TRUE(state.textColorPicked);
    cancelActiveText(state);
    // Another tool's double-click does nothing.
    use("brush");
    // Only the tool is checked here: it stays on the brush.
    pointerDoubleClick(state, options, at(inside.x(), inside.y()));
    EXPECT_EQ(state.tool, QStringLiteral("brush"));
}

TEST_F(TextEditing, SwitchingToolsCommitsAndLiveStylingReachesTheEditor)
{
    typeAt(100, 80, QStringLiteral("Style"));
    // Options changed while the editor is open reach it at once, and the colour option also
    // becomes the foreground colour.
    options.setChecked(QStringLiteral("opt-text-bold"), true);
    options.setValue(QStringLiteral("opt-text-size"), 40);
    options.setText(QStringLiteral("opt-text-color"), QStringLiteral("#ff0000"));
    EXPECT_TRUE(editor()->bold);
    EXPECT_EQ(editor()->size, 40);
    EXPECT_EQ(editor()->color, QStringLiteral("#ff0000"));
    EXPECT_TRUE(state.textColorPicked);
    EXPECT_EQ(state.fgColor, QStringLiteral("#ff0000"));
    // Switching tool commits the open text and clears textColorPicked.
    use("brush");
    EXPECT_FALSE(state.textColorPicked);
    ASSERT_EQ(state.layers.size(), 2u);
    const QJsonObject& r = *state.layers[0].textData;
    EXPECT_TRUE(r.value("bold").toBool());
    EXPECT_EQ(r.value("size").toDouble(), 40);
    EXPECT_EQ(r.value("color").toString(), QStringLiteral("#ff0000"));
}

TEST_F(TextEditing, WarpSliderDragIsOneStepAndControlsApply)
{
    typeAt(100, 80, QStringLiteral("Warp"));
    commitActiveText(state);
    // Arc at its default amount of 50 adds 75 px of height. At 80 it adds 120 px, which is 1.5 px
    // per unit of amount.
    const int flatHeight = state.layers[0].height();
    options.setChoice(QStringLiteral("opt-text-warp"), QStringLiteral("Arc"));
    EXPECT_EQ(state.layers[0].textData->value("warp").toString(), QStringLiteral("arc"));
    EXPECT_EQ(state.layers[0].height(), flatHeight + 75);
    const size_t before = state.history.size();
    // Seven slider values in a row make a single "Warp Text" step, not seven.
    for (int v = 50; v <= 80; v += 5)
        options.setSlider(QStringLiteral("opt-text-warp-amt"), v);
    EXPECT_EQ(state.history.size(), before + 1);
    EXPECT_EQ(state.history.back().label, QStringLiteral("Warp Text"));
    EXPECT_EQ(state.layers[0].textData->value("warpAmount").toDouble(), 80);
    EXPECT_EQ(state.layers[0].height(), flatHeight + 120);
    options.setSlider(QStringLiteral("opt-text-warp-amt"), 0);
    EXPECT_EQ(state.layers[0].height(), flatHeight); // 0 is no warp
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Warp applied: arc"));
}

TEST_F(TextEditing, WarpWithoutTextAsksForALayer)
{
    // With no text layer present, choosing a warp only shows a toast and adds no step.
    options.setChoice(QStringLiteral("opt-text-warp"), QStringLiteral("Wave"));
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Select a text layer first"));
    EXPECT_EQ(state.history.size(), 1u);
}

TEST_F(TextEditing, SmartColourFollowsTheBackground)
{
    // Light grounds get black and dark grounds get white. A fully transparent ground also gets
    // black.
    const struct {
        vltest::Rgba ground;
        const char* expected;
    } cases[] = {
        {{255, 255, 255, 255}, "#000000"}, {{0, 0, 0, 255}, "#ffffff"}, {{0, 0, 0, 0}, "#000000"},
        {{200, 200, 40, 255}, "#000000"},  {{20, 40, 120, 255}, "#ffffff"},
    };
    for (const auto& c : cases) {
        state.layers[0].canvas = vltest::solid(400, 300, c.ground);
        EXPECT_EQ(sampleBgColor(state, 50, 50), QString::fromLatin1(c.expected));
    }
    // x 500 lies past the document's 400 px width.
    EXPECT_EQ(sampleBgColor(state, 500, 50), QStringLiteral("#000000")); // outside the document
}

TEST_F(TextEditing, LayoutModeHandsTheTextToTheMoveTool)
{
    typeAt(100, 80, QStringLiteral("Box"));
    commitActiveText(state);
    // Index 1 is the white background, so the switch has to select the text layer at index 0 as
    // well.
    state.activeLayerIdx = 1;
    toggleTextLayoutMode(state, options);
    EXPECT_EQ(state.tool, QStringLiteral("move"));
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Move tool — double-tap text to edit again"));
}

TEST_F(TextEditing, TextLayersRoundTripThroughTheProjectFile)
{
    QString error;
    // The text is added through the command registry by name, without any pointer input; error
    // receives the failure message shown below.
    ASSERT_TRUE(CommandRegistry::instance().run(
        state, QStringLiteral("addText"),
        {{"text", "Saved"}, {"x", 30.0}, {"y", 40.0}, {"size", 36.0}, {"warp", "wave"}, {"stroke", 2.0}}, &error))
        << error.toStdString();
    const Layer& t = state.layers[0];
    // The project is captured, built into a record and parsed back. The text record, the pixels,
    // the place and the margin must all survive the trip.
    const QByteArray json = buildProjectRecord(captureProject(state));
    ProjectParseResult parsed = parseProjectRecord(json);
    ASSERT_TRUE(parsed.document);
    const Layer& back = parsed.document->layers[0];
    EXPECT_EQ(back.textData, t.textData);
    EXPECT_EQ(back.canvas, t.canvas);
    EXPECT_EQ(back.x, t.x);
    EXPECT_EQ(*back.effectPad, *t.effectPad);
    // And the loaded record renders the same pixels again.
    EXPECT_EQ(renderTextLayer(back.textData->value("text").toString(), *back.textData).canvas, t.canvas);
}

} // namespace
