// The tool table and tool bar layout, and what selecting each tool shows:
// option group, cursor, brush outline, status name and the pixel-art flag.
#include "editor/core/editor_state.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/tool_registry.h"
#include "editor/tools/tool_table.h"
#include "editor/tools/viewport.h"

#include <gtest/gtest.h>

using namespace vl;

// Joins the layout into one string (tool ids, | for separators, RMBG for the remove-background
// button), so the whole order is checked in a single comparison.
TEST(ToolTable, ToolBarOrderWithSeparatorsAndRemoveBgButton)
{
    QStringList slots;
    for (const ToolBarItem& item : toolBarLayout())
        slots << (item.kind == ToolBarItem::Tool        ? item.toolId
                  : item.kind == ToolBarItem::Separator ? QStringLiteral("|")
                                                        : QStringLiteral("RMBG"));
    EXPECT_EQ(slots.join(QLatin1Char(' ')),
              QStringLiteral("move select-rect select-ellipse lasso lasso-poly magic-wand quick-select magic-object | "
                             "crop pen-crop | RMBG | brush eraser pencil clone-stamp heal patch | "
                             "dodge burn smudge blur-brush liquify | gradient shape pen text | "
                             "fill-bucket eyedropper | zoom hand"));
    // 29 buttons; transform, straighten and remove-bg are entered from commands.
    EXPECT_EQ(toolTable().size(), 32u);
}

// Each tool must appear in exactly one option group's tool list, and that group's id must equal
// the tool's own group field.
TEST(ToolTable, EveryToolIsInExactlyItsOwnOptionGroup)
{
    for (const ToolInfo& t : toolTable()) {
        int found = 0;
        for (const OptionGroup& g : optionGroups())
            if (g.tools.contains(t.id)) {
                ++found;
                EXPECT_EQ(g.id, t.group) << t.id.toStdString();
            }
        EXPECT_EQ(found, 1) << t.id.toStdString();
    }
}

// Key lookup ignores case, so 'W' and 'n' both resolve. An unbound key gives an empty string, and
// an unknown id gives a null info pointer.
TEST(ToolTable, ShortcutsAndTooltips)
{
    EXPECT_EQ(toolForKey(QStringLiteral("W")), QStringLiteral("magic-wand"));
    EXPECT_EQ(toolForKey(QStringLiteral("n")), QStringLiteral("pen"));
    EXPECT_EQ(toolForKey(QStringLiteral("k")), QString());
    EXPECT_EQ(toolInfo(QStringLiteral("pen"))->tooltip, QStringLiteral("Pen Tool — Bezier paths (N)"));
    EXPECT_EQ(toolInfo(QStringLiteral("magic-object"))->tooltip,
              QStringLiteral("Magic Object Selector (A) — click a subject; Shift adds, Alt subtracts"));
    EXPECT_EQ(toolInfo(QStringLiteral("nope")), nullptr);
}

// One state and one options object run through every case, so each setTool also switches away from
// the previous tool. Pixel-art mode is on only for the pencil, and the wand tolerance control is
// visible only for the magic wand.
TEST(SetTool, EachToolShowsItsGroupCursorOutlineAndStatusName)
{
    struct Case {
        const char* id;
        const char* group;
        const char* cursor;
        bool outline;
        const char* status;
    };
    // Transform, straighten and remove-bg are not on the tool bar but are still accepted by
    // setTool. Brush outlines show for the soft painting tools but not for the pencil.
    const Case cases[] = {
        {"move", "move", "move", false, "Move"},
        {"select-rect", "selection", "crosshair", false, "Select Rect"},
        {"select-ellipse", "selection", "crosshair", false, "Select Ellipse"},
        {"lasso", "selection", "crosshair", false, "Lasso"},
        {"lasso-poly", "selection", "crosshair", false, "Lasso Poly"},
        {"magic-wand", "selection", "crosshair", false, "Magic Wand"},
        {"quick-select", "quick-select", "crosshair", false, "Quick Select"},
        {"magic-object", "magic-object", "crosshair", false, "Magic Object"},
        {"crop", "crop", "crosshair", false, "Crop"},
        {"pen-crop", "free-crop", "crosshair", false, "Pen Crop"},
        {"brush", "brush", "crosshair", true, "Brush"},
        {"eraser", "brush", "crosshair", true, "Eraser"},
        {"pencil", "brush", "crosshair", false, "Pencil"},
        {"clone-stamp", "clone", "crosshair", true, "Clone Stamp"},
        {"heal", "clone", "crosshair", true, "Heal"},
        {"patch", "patch", "crosshair", false, "Patch"},
        {"dodge", "dodge", "crosshair", true, "Dodge"},
        {"burn", "dodge", "crosshair", true, "Burn"},
        {"smudge", "dodge", "crosshair", true, "Smudge"},
        {"blur-brush", "dodge", "crosshair", true, "Blur Brush"},
        {"liquify", "liquify", "crosshair", false, "Liquify"},
        {"gradient", "gradient", "crosshair", false, "Gradient"},
        {"shape", "shape", "crosshair", false, "Shape"},
        {"pen", "pen", "crosshair", false, "Pen"},
        {"text", "text", "text", false, "Text"},
        {"fill-bucket", "none", "crosshair", false, "Fill Bucket"},
        {"eyedropper", "none", "crosshair", false, "Eyedropper"},
        {"zoom", "none", "zoom-in", false, "Zoom"},
        {"hand", "none", "grab", false, "Hand"},
        {"transform", "transform", "crosshair", false, "Transform"},
        {"straighten", "straighten", "crosshair", false, "Straighten"},
        {"remove-bg", "remove-bg", "default", false, "Remove Bg"},
    };
    EditorState state;
    ToolOptions options;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        setTool(state, options, QString::fromUtf8(c.id));
        EXPECT_EQ(state.tool, QString::fromUtf8(c.id));
        EXPECT_EQ(activeTool(state)->id(), state.tool);
        EXPECT_EQ(state.optionGroup, QString::fromUtf8(c.group));
        EXPECT_EQ(state.cursor, QString::fromUtf8(c.cursor));
        EXPECT_EQ(state.brushOutlineVisible, c.outline);
        EXPECT_EQ(state.statusTool, QString::fromUtf8(c.status));
        EXPECT_EQ(state.pixelArtMode, state.tool == QLatin1String("pencil"));
        EXPECT_EQ(options.visible(QStringLiteral("opt-wand-tolerance")), state.tool == QLatin1String("magic-wand"));
    }
}

// An unknown id leaves both the tool and its option group as they were.
TEST(SetTool, UnknownIdChangesNothing)
{
    EditorState state;
    ToolOptions options;
    setTool(state, options, QStringLiteral("brush"));
    setTool(state, options, QStringLiteral("airbrush"));
    EXPECT_EQ(state.tool, QStringLiteral("brush"));
    EXPECT_EQ(state.optionGroup, QStringLiteral("brush"));
}

namespace {

// Takes the pen id. The counters are static because setTool creates the tool through the factory,
// and each activate and deactivate call adds one.
struct CountingTool : Tool {
    static inline int activations = 0;
    static inline int deactivations = 0;
    QString id() const override { return QStringLiteral("pen"); }
    void activate(ToolContext&) override { ++activations; }
    void deactivate(ToolContext&) override { ++deactivations; }
};

} // namespace

TEST(SetTool, ActivatesRegisteredToolsRunsHooksAndKeepsTheToolOnReselect)
{
    // Registers the counting tool under the pen id for this test only.
    registerTool(QStringLiteral("pen"), [] { return std::make_unique<CountingTool>(); });
    QStringList switches;
    // Records every switch as from>to, including reselecting the same tool.
    const int hook = addToolSwitchHook([&](ToolContext&, const QString& from, const QString& to) {
        switches << from + QStringLiteral(">") + to;
    });
    EditorState state;
    ToolOptions options;
    // Switching tools clears this flag.
    state.textColorPicked = true;
    // A fresh state starts on move, so this switch is recorded as move>pen.
    setTool(state, options, QStringLiteral("pen"));
    EXPECT_EQ(CountingTool::activations, 1);
    EXPECT_FALSE(state.textColorPicked);
    // Re-selecting (as after Space panning) restores the cursor without
    // restarting the tool.
    setCursor(state, QStringLiteral("grab"));
    setTool(state, options, QStringLiteral("pen"));
    // Still 1: reselecting runs the switch hook (pen>pen) and resets the cursor, but does not call
    // activate again.
    EXPECT_EQ(CountingTool::activations, 1);
    EXPECT_EQ(state.cursor, QStringLiteral("crosshair"));
    setTool(state, options, QStringLiteral("text"));
    // Leaving the pen calls deactivate once.
    EXPECT_EQ(CountingTool::deactivations, 1);
    EXPECT_EQ(switches, QStringList({"move>pen", "pen>pen", "pen>text"}));
    // Removes the hook and the registration, so the global tables no longer hold them; afterwards
    // pen reports as not registered.
    removeToolSwitchHook(hook);
    unregisterTool(QStringLiteral("pen"));
    EXPECT_FALSE(isToolRegistered(QStringLiteral("pen")));
}
