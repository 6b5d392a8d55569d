// Text commands for menus, the option bar and the command line.
#include "editor/text/text_commands.h"

#include "editor/core/command_registry.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer_ops.h"
#include "editor/text/text_editing.h"
#include "editor/text/text_fonts.h"
#include "editor/text/text_renderer.h"
#include "editor/text/text_tool.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/tool_registry.h"

#include <QJsonObject>

namespace vl {

namespace {

// Builds a Real parameter limited to [min, max] with the given default.
CommandParam real(const char* name, double min, double max, double fallback)
{
    return numberParam(name, CommandParam::Type::Real, min, max, fallback);
}

// A 0/1 integer parameter that defaults to 0; addText reads each of these as a boolean with
// toInt() != 0.
CommandParam flagParam(const char* name)
{
    return numberParam(name, CommandParam::Type::Int, 0, 1, 0);
}

// Enabled predicate shared by every text command: a document is taken to exist once there is at
// least one layer.
bool hasDocument(const EditorState& s) { return !s.layers.empty(); }

// A new text layer from the arguments, placed like a commit at (x, y).
void addText(EditorState& s, const CommandArgs& a)
{
    // Looks up a named argument with at(); every key read below is one of the parameters
    // registered for addText.
    const auto arg = [&](const char* key) { return a.at(QString::fromLatin1(key)); };
    const QString text = arg("text").toString();
    // Text that is empty or only whitespace adds no layer and records no history, only a toast.
    if (text.trimmed().isEmpty()) {
        s.toast(QStringLiteral("Type some text first"));
        return;
    }
    const double x = arg("x").toDouble(), y = arg("y").toDouble();
    QString color = arg("color").toString();
    // With no colour given, sampleBgColor picks black or white from the brightness of the document
    // around (x, y).
    if (color.isEmpty())
        color = sampleBgColor(s, x, y);
    // Some argument names differ from the record keys they fill: "stroke" becomes strokeWidth and
    // "shadow" becomes shadowBlur.
    QJsonObject r{
        {QStringLiteral("font"), arg("font").toString()},
        {QStringLiteral("size"), arg("size").toDouble()},
        {QStringLiteral("bold"), arg("bold").toInt() != 0},
        {QStringLiteral("italic"), arg("italic").toInt() != 0},
        {QStringLiteral("color"), color},
        {QStringLiteral("align"), arg("align").toString()},
        {QStringLiteral("lineHeight"), arg("lineHeight").toDouble()},
        {QStringLiteral("letterSpacing"), arg("letterSpacing").toDouble()},
        {QStringLiteral("underline"), arg("underline").toInt() != 0},
        {QStringLiteral("strikethrough"), arg("strikethrough").toInt() != 0},
        {QStringLiteral("strokeWidth"), arg("stroke").toDouble()},
        {QStringLiteral("strokeColor"), arg("strokeColor").toString()},
        {QStringLiteral("shadowBlur"), arg("shadow").toDouble()},
        {QStringLiteral("shadowColor"), arg("shadowColor").toString()},
        {QStringLiteral("warp"), arg("warp").toString()},
        {QStringLiteral("warpAmount"), arg("warpAmount").toDouble()},
        {QStringLiteral("vertical"), arg("vertical").toInt() != 0},
        {QStringLiteral("x"), x},
        {QStringLiteral("y"), y},
    };
    // Only a positive boxWidth makes a text box; boxHeight is copied as given, so it may be 0.
    if (arg("boxWidth").toDouble() > 0)
        r.insert(QStringLiteral("textBox"), QJsonObject{{QStringLiteral("width"), arg("boxWidth").toDouble()},
                                                        {QStringLiteral("height"), arg("boxHeight").toDouble()}});
    // "\\n" in the argument stands for a line feed, which a command line cannot easily hold.
    Layer layer = renderTextLayer(QString(text).replace(QStringLiteral("\\n"), QStringLiteral("\n")), r);
    // Same placement as a commit: the effect margin is taken off (x, y) and the result is kept
    // within the document's right and bottom edges.
    const QPointF at = textLayerPlacement(s, x, y, layer);
    layer.x = at.x();
    layer.y = at.y();
    // Index 0 is the top of the stack, so the new layer goes on top and becomes the active and
    // only selected layer.
    s.layers.insert(s.layers.begin(), std::move(layer));
    s.activeLayerIdx = 0;
    selectOnlyLayer(s, 0);
    // Observers and the composite are refreshed before the history step is pushed.
    s.notify().layersChanged();
    composite(s);
    pushHistory(s, QStringLiteral("Add Text"));
}

} // namespace

// Registers the text tool's factory, then the four text commands with their parameters, enabled
// predicates and run functions.
void registerTextCommands(CommandRegistry& r)
{
    registerTool(QStringLiteral("text"), makeTextTool);

    Command add = makeCommand("addText", "Add Text", "Layer", "T");
    add.enabled = hasDocument;
    add.run = addText;
    add.params = {
        textParam("text", QString()),
        real("x", -100000, 100000, 0),
        real("y", -100000, 100000, 0),
        real("size", 1, 4000, 24),
        textParam("font", defaultTextFamily()),
        textParam("color", QString()),
        flagParam("bold"),
        flagParam("italic"),
        choiceParam("align", {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")},
                    QStringLiteral("left")),
        real("lineHeight", 10, 1000, 130),
        real("letterSpacing", -100, 500, 0),
        flagParam("underline"),
        flagParam("strikethrough"),
        real("stroke", 0, 200, 0),
        textParam("strokeColor", QStringLiteral("#000000")),
        real("shadow", 0, 200, 0),
        textParam("shadowColor", QStringLiteral("#000000")),
        choiceParam("warp", textWarpIds(), QStringLiteral("none")),
        real("warpAmount", -100, 100, 50),
        flagParam("vertical"),
        real("boxWidth", 0, 16384, 0),
        real("boxHeight", 0, 16384, 0),
    };
    // front() is the "text" parameter only because it is first in the list above.
    add.params.front().defaultValue = QVariant(); // the text must be given
    r.add(add);

    Command warp = makeCommand("applyTextWarp", "Warp Text", "Layer", "〰");
    warp.enabled = hasDocument;
    warp.params = {textParam("warp", QString()), real("amount", -100, 100, 50)};
    // An empty warp id with a bar present applies the bar's own warp choice and amount as one
    // step, so the "amount" argument is ignored; any other id not in textWarpIds() becomes "none".
    warp.run = [](EditorState& s, const CommandArgs& a) {
        const QString id = a.at(QStringLiteral("warp")).toString();
        if (id.isEmpty() && s.toolOptions) {
            applyWarpLive(s, *s.toolOptions, WarpApply::Step);
            return;
        }
        applyTextWarp(s, textWarpIds().contains(id) ? id : QStringLiteral("none"),
                      a.at(QStringLiteral("amount")).toDouble());
    };
    r.add(warp);

    Command edit = makeCommand("editTextLayer", "Edit Text", "Layer", "✎");
    edit.enabled = hasDocument;
    edit.headless = false;
    // -1, the default, means the active layer.
    edit.params = {numberParam("index", CommandParam::Type::Int, -1, 100000, -1)};
    edit.run = [](EditorState& s, const CommandArgs& a) {
        // Editing needs the option bar; without it the command does nothing.
        if (!s.toolOptions)
            return;
        const int idx = a.at(QStringLiteral("index")).toInt();
        editTextLayer(s, *s.toolOptions, idx >= 0 ? idx : s.activeLayerIdx);
    };
    r.add(edit);

    Command layout = makeCommand("toggleTextLayoutMode", "Move & resize text box", "Layer", "⤡");
    layout.enabled = hasDocument;
    layout.headless = false;
    // Commits any open editor, then switches to the move tool with handles shown; see
    // toggleTextLayoutMode.
    layout.run = [](EditorState& s, const CommandArgs&) {
        if (s.toolOptions)
            toggleTextLayoutMode(s, *s.toolOptions);
    };
    r.add(layout);
}

} // namespace vl
