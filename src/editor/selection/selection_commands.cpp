// The selection's commands in the registry: the Select menu's operations that
// need no dialog, Delete, saved selections, and the dialogs' apply steps with
// their values as parameters (for the command line). The dialogs themselves
// are the shell's commands.
#include "editor/selection/selection_commands.h"

#include "editor/core/color_hex.h"
#include "editor/core/command_registry.h"
#include "editor/core/editor_state.h"
#include "editor/selection/selection_ops.h"

#include <QRegularExpression>

namespace vl {

namespace {

using Run = std::function<void(EditorState&, const CommandArgs&)>;

// This is the default `enabled` test for every command in this file: at least one layer exists.
bool hasDocument(const EditorState& s)
{
    return !s.layers.empty();
}

// The category defaults to "Select". Delete overrides it with "Edit".
Command selectCommand(const char* id, const char* label, const char* icon, Run run, const char* shortcut = "",
                      const char* category = "Select")
{
    Command c = makeCommand(id, label, category, icon, shortcut);
    c.enabled = hasDocument;
    c.run = std::move(run);
    return c;
}

// Arguments are looked up by the names declared in each command's params list, so each name used
// here must match a declared one.
int intArg(const CommandArgs& a, const char* name)
{
    return a.at(QString::fromLatin1(name)).toInt();
}

} // namespace

void registerSelectionCommands(CommandRegistry& r)
{
    // These six take no parameters and forward straight to selection_ops.
    r.add(selectCommand("selectAll", "All", "▭", [](EditorState& s, const CommandArgs&) { selectAll(s); }, "Ctrl+A"));
    r.add(selectCommand("clearSelection", "Deselect", "⬚", [](EditorState& s, const CommandArgs&) { clearSelection(s); },
                        "Ctrl+D"));
    r.add(selectCommand("invertSelection", "Inverse", "◧", [](EditorState& s, const CommandArgs&) { invertSelection(s); }));
    r.add(selectCommand("growSelection", "Grow Selection", "⤢", [](EditorState& s, const CommandArgs&) { growSelection(s); }));
    r.add(selectCommand("shrinkSelection", "Shrink Selection", "⤡",
                        [](EditorState& s, const CommandArgs&) { shrinkSelection(s); }));
    r.add(selectCommand("smoothSelection", "Smooth Selection", "◌",
                        [](EditorState& s, const CommandArgs&) { smoothSelection(s); }));

    // A fresh Selection is built, so feather, inversion and any lasso path are reset. Only the
    // type and the box come from the arguments.
    Command shape = selectCommand("selectShape", "Select Shape", "▭", [](EditorState& s, const CommandArgs& a) {
        Selection sel;
        sel.type = a.at(QStringLiteral("type")).toString();
        sel.x = a.at(QStringLiteral("x")).toDouble();
        sel.y = a.at(QStringLiteral("y")).toDouble();
        sel.w = a.at(QStringLiteral("w")).toDouble();
        sel.h = a.at(QStringLiteral("h")).toDouble();
        setSelection(s, sel);
    });
    // The type choice offers only rect and ellipse. Widths and heights are at least 0, and
    // positions range over ±100000.
    shape.params = {choiceParam("type", {QStringLiteral("rect"), QStringLiteral("ellipse")}, QStringLiteral("rect")),
                    numberParam("x", CommandParam::Type::Real, -100000, 100000),
                    numberParam("y", CommandParam::Type::Real, -100000, 100000),
                    numberParam("w", CommandParam::Type::Real, 0, 100000),
                    numberParam("h", CommandParam::Type::Real, 0, 100000)};
    r.add(shape);

    // Without a selection the command toasts and stops. The radius is handed to doFeather as text.
    Command feather = selectCommand("doFeather", "Feather Selection", "◍", [](EditorState& s, const CommandArgs& a) {
        if (!s.selection) {
            s.toast(QStringLiteral("No active selection"));
            return;
        }
        doFeather(s, QString::number(intArg(a, "radius")));
    });
    // The radius ranges from 1 to 100, with 5 as the default.
    feather.params = {numberParam("radius", CommandParam::Type::Int, 1, 100, 5)};
    r.add(feather);

    Command refine = selectCommand("applyRefineEdge", "Refine Selection Edge", "◎",
                                   [](EditorState& s, const CommandArgs& a) {
                                       // Refine needs an existing selection; otherwise it toasts
                                       // and changes nothing.
                                       if (!s.selection) {
                                           s.toast(QStringLiteral("Make a selection first"));
                                           return;
                                       }
                                       RefineEdgeSettings settings;
                                       settings.smooth = intArg(a, "smooth");
                                       settings.feather = intArg(a, "feather");
                                       settings.contractExpand = intArg(a, "contract");
                                       settings.edgeDetection = intArg(a, "edge");
                                       const QString out = a.at(QStringLiteral("output")).toString();
                                       // "mask" gives LayerMask and "layer" gives NewLayer. Any
                                       // other text, "selection" included, gives Selection.
                                       settings.output = out == QLatin1String("mask")    ? RefineOutput::LayerMask
                                           : out == QLatin1String("layer")              ? RefineOutput::NewLayer
                                                                                        : RefineOutput::Selection;
                                       applyRefineEdge(s, settings);
                                   });
    // Contract can be negative, down to -20, while every other setting starts at 0.
    refine.params = {numberParam("smooth", CommandParam::Type::Int, 0, 20, 2),
                     numberParam("feather", CommandParam::Type::Int, 0, 50, 1),
                     numberParam("contract", CommandParam::Type::Int, -20, 20, 0),
                     numberParam("edge", CommandParam::Type::Int, 0, 20, 0),
                     choiceParam("output", {QStringLiteral("selection"), QStringLiteral("mask"), QStringLiteral("layer")},
                            QStringLiteral("selection"))};
    r.add(refine);

    Command range = selectCommand("applyColorRange", "Select Color Range", "🎯", [](EditorState& s, const CommandArgs& a) {
        const QString color = a.at(QStringLiteral("color")).toString().trimmed();
        // Six hex digits are accepted, with or without '#', after trimming. " #FF8800 " passes,
        // while "#F80" is refused with a toast.
        static const QRegularExpression hex(QStringLiteral("^#?[0-9a-fA-F]{6}$"));
        if (!hex.match(color).hasMatch()) {
            s.toast(QStringLiteral("Not a colour: ") + color);
            return;
        }
        applyColorRange(s, hexToRgb(color), intArg(a, "fuzziness"));
    });
    // A free text parameter with no range and no default; the regular expression above does the
    // checking.
    range.params = {{QStringLiteral("color"), CommandParam::Type::Text, 0, 0, {}, {}},
                    numberParam("fuzziness", CommandParam::Type::Int, 1, 200, 40)};
    r.add(range);

    // Delete belongs to the Edit category under the Del shortcut. Its `enabled` test also requires
    // a selection.
    Command del = selectCommand("deleteSelection", "Delete Selection", "⌫",
                                [](EditorState& s, const CommandArgs&) { deleteSelectedPixels(s); }, "Del", "Edit");
    del.enabled = [](const EditorState& s) { return hasDocument(s) && s.selection.has_value(); };
    r.add(del);

    Command save = selectCommand("saveSelectionAsChannel", "Save Selection", "💾",
                                 [](EditorState& s, const CommandArgs&) { saveSelectionAsChannel(s); });
    // The name is asked from the user, so this command is marked non-headless.
    save.headless = false; // asks for a name
    r.add(save);
    Command load = selectCommand("loadSelectionFromChannel", "Load Selection", "📥",
                                 [](EditorState& s, const CommandArgs& a) { loadSelectionFromChannel(s, intArg(a, "index")); });
    // The index range starts at -1, which is also the default. The value is passed to
    // loadSelectionFromChannel unchanged.
    load.params = {numberParam("index", CommandParam::Type::Int, -1, 9999, -1)};
    r.add(load);
}

} // namespace vl
