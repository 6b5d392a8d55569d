// Opening, committing and cancelling the on-canvas editor, and the bar.
#include "editor/text/text_editing.h"

#include "editor/core/colors.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer_ops.h"
#include "editor/text/text_fonts.h"
#include "editor/text/text_renderer.h"
#include "editor/text/text_tool.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/viewport.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <map>

namespace vl {

namespace {

// Callbacks keyed by the id addTextEditorObserver returned; the map is created on first use and
// lives until exit.
std::map<int, TextEditorObserver>& observers()
{
    static std::map<int, TextEditorObserver> map;
    return map;
}

// Finds a layer by its id rather than its index, because inserting a layer at index 0 shifts every
// index; returns -1 once the layer is gone.
int indexOfLayer(const EditorState& state, uint64_t id)
{
    for (int i = 0; i < int(state.layers.size()); ++i)
        if (state.layers[size_t(i)].id() == id)
            return i;
    return -1;
}

QString opt(const char* name)
{
    return QString::fromLatin1(name);
}

// The bar's primary entry replaces entry 0 of the record's list; with none,
// entry 0 goes and the rest stay.
QJsonArray mergePrimary(const QJsonValue& existing, const std::optional<QJsonObject>& primary)
{
    // Example: existing [A, B] with primary P gives [P, B]; without a primary it gives [B]; a
    // missing or non-array value with P gives [P].
    QJsonArray list = existing.isArray() ? existing.toArray() : QJsonArray();
    if (primary) {
        if (list.isEmpty())
            list.append(*primary);
        else
            list[0] = *primary;
    } else if (!list.isEmpty()) {
        list.removeFirst();
    }
    return list;
}

// Makes the re-edited layer visible again if it still exists, and clears the link so a later
// commit or cancel leaves it alone.
void showLayerAgain(EditorState& state, TextEditor& editor)
{
    const int idx = indexOfLayer(state, editor.reEditLayer);
    if (idx >= 0)
        state.layers[size_t(idx)].visible = true;
    editor.reEditLayer = 0;
}

void closeEditor(EditorState& state, TextTool& tool)
{
    // The editor is dropped before observers run, so they see that no editor is open.
    tool.editor.reset();
    notifyTextEditor(state);
}

// Hides layer idx and opens the editor on it (the common tail of every re-edit path).
void openOnLayer(EditorState& state, ToolOptions& options, TextTool& tool, int idx)
{
    Layer& layer = state.layers[size_t(idx)];
    const QJsonObject record = layer.textData.value_or(QJsonObject());
    const QJsonValue bg = record.value(QStringLiteral("bgFill"));
    // The background fill is kept on the tool so a commit writes it back.
    tool.activeBgFill = bg.isObject() ? std::optional<QJsonObject>(bg.toObject()) : std::nullopt;
    // The layer is hidden and recomposited so only the editor's text shows while editing.
    layer.visible = false;
    state.notify().layersChanged();
    composite(state);
    // Margin from the layer's effectPad, else the record's "_effectPad", else 10; the editor opens
    // at the layer origin plus this margin, the inverse of textLayerPlacement subtracting it.
    const double pad = layer.effectPad.value_or(record.value(QStringLiteral("_effectPad")).toDouble(10));
    std::optional<QRectF> box;
    const QJsonObject tb = record.value(QStringLiteral("textBox")).toObject();
    // A text box is reopened only when its width is positive, and it starts at the layer origin
    // without the margin.
    if (tb.value(QStringLiteral("width")).toDouble() > 0)
        box = QRectF(layer.x, layer.y, tb.value(QStringLiteral("width")).toDouble(),
                     tb.value(QStringLiteral("height")).toDouble());
    createTextInput(state, options, layer.x + pad, layer.y + pad, idx, record.value(QStringLiteral("text")).toString(),
                    box);
}

// The text layer a warp goes to: the active one, else the first from the top.
int warpTarget(EditorState& state)
{
    if (const Layer* a = state.activeLayer(); a && isTextLayer(*a))
        return state.activeLayerIdx;
    // Side effect: when the active layer is not text, the first text layer found from index 0
    // becomes the active and only selected layer.
    for (int i = 0; i < int(state.layers.size()); ++i)
        if (isTextLayer(state.layers[size_t(i)])) {
            state.activeLayerIdx = i;
            selectOnlyLayer(state, i);
            return i;
        }
    return -1;
}

} // namespace

int addTextEditorObserver(TextEditorObserver observer)
{
    // Ids start at 1 and are never reused, so 0 is never handed out.
    static int next = 1;
    observers().emplace(next, std::move(observer));
    return next++;
}

// An unknown id is ignored.
void removeTextEditorObserver(int id) { observers().erase(id); }

void notifyTextEditor(EditorState& state)
{
    // Iterates a copy so an observer may add or remove observers during the call without breaking
    // the loop.
    const auto copy = observers();
    for (const auto& [id, observer] : copy)
        observer(state);
}

TextEditor* activeTextEditor(EditorState& state)
{
    TextTool* tool = activeTextTool(state);
    // Null when the active tool is not the text tool or no editor is open.
    return tool && tool->editor ? &*tool->editor : nullptr;
}

int reEditLayerIndex(EditorState& state)
{
    const TextEditor* e = activeTextEditor(state);
    // A reEditLayer of 0 marks new text, reported as -1 like a layer that no longer exists.
    return e && e->reEditLayer ? indexOfLayer(state, e->reEditLayer) : -1;
}

// fromTop scans from index 0 (the top) downward, otherwise from the last index up; hidden and
// non-text layers are skipped and the rectangle grows by widen on each side with inclusive edges,
// e.g. a 100×40 layer at (10, 10) with widen 5 takes x from 5 to 115.
int textLayerAt(const EditorState& state, QPointF doc, bool fromTop, double widen)
{
    const int n = int(state.layers.size());
    for (int k = 0; k < n; ++k) {
        const int i = fromTop ? k : n - 1 - k;
        const Layer& l = state.layers[size_t(i)];
        if (!l.visible || !isTextLayer(l))
            continue;
        const QRectF r(l.x - widen, l.y - widen, l.width() + 2 * widen, l.height() + 2 * widen);
        if (doc.x() >= r.left() && doc.x() <= r.right() && doc.y() >= r.top() && doc.y() <= r.bottom())
            return i;
    }
    return -1;
}

void fillTextBar(ToolOptions& o, const QJsonObject& r)
{
    // The sync guard lives until the function returns, so it spans every control update below.
    const TextBarSync sync;
    const auto num = [&](const char* key, double fallback) {
        const QJsonValue v = r.value(QLatin1String(key));
        // A missing or non-numeric value falls back to the default; the string helper below does
        // the same for an empty string.
        return v.isDouble() ? v.toDouble() : fallback;
    };
    const auto str = [&](const char* key, const char* fallback) {
        const QString v = r.value(QLatin1String(key)).toString();
        return v.isEmpty() ? QString::fromLatin1(fallback) : v;
    };
    const QString font = str("font", "Outfit");
    // A font that is not among the bar's choices selects the first choice instead.
    if (ToolOptions::control(opt("opt-text-font"))->choices.contains(font))
        o.setChoice(opt("opt-text-font"), font);
    else
        o.setValue(opt("opt-text-font"), 0);
    o.setValue(opt("opt-text-size"), int(std::lround(num("size", 24))));
    o.setChecked(opt("opt-text-bold"), r.value(QStringLiteral("bold")).toBool());
    o.setChecked(opt("opt-text-italic"), r.value(QStringLiteral("italic")).toBool());
    o.setText(opt("opt-text-color"), str("color", "#ffffff"));
    o.setChecked(opt("opt-text-underline"), r.value(QStringLiteral("underline")).toBool());
    o.setChecked(opt("opt-text-strike"), r.value(QStringLiteral("strikethrough")).toBool());
    o.setChoice(opt("opt-text-align"), str("align", "left"));
    o.setValue(opt("opt-text-lineheight"), int(std::lround(num("lineHeight", 130))));
    o.setValue(opt("opt-text-letterspacing"), int(std::lround(num("letterSpacing", 0))));
    o.setValue(opt("opt-text-stroke"), int(std::lround(num("strokeWidth", 0))));
    o.setText(opt("opt-text-stroke-color"), str("strokeColor", "#000000"));
    o.setValue(opt("opt-text-shadow-blur"), int(std::lround(num("shadowBlur", 0))));
    o.setText(opt("opt-text-shadow-color"), str("shadowColor", "#000000"));
    // The record holds the warp id; the bar shows its label.
    o.setChoice(opt("opt-text-warp"), textWarpLabel(str("warp", "none")));
    o.setChecked(opt("opt-text-vertical"), r.value(QStringLiteral("vertical")).toBool());
    o.setSlider(opt("opt-text-warp-amt"), int(std::lround(num("warpAmount", 50))));
}

QString sampleBgColor(EditorState& state, double x, double y)
{
    // A 30×30 window whose corner is 15 pixels left of and above the point, clipped at the
    // document edges; e.g. x = 5 gives sx = 0 and w = min(30, docW).
    const int sx = std::max(0, int(std::floor(x)) - 15);
    const int sy = std::max(0, int(std::floor(y)) - 15);
    const int w = std::min(30, state.docW - sx), h = std::min(30, state.docH - sy);
    // A point far enough past the right or bottom edge leaves an empty window, and the text is
    // black.
    if (w <= 0 || h <= 0)
        return QStringLiteral("#000000");
    const PixelBlock block = readMainArea(state, sx, sy, w, h);
    double r = 0, g = 0, b = 0, a = 0;
    // An alpha-weighted average, so transparent pixels count for nothing.
    for (size_t i = 0; i + 3 < block.data.size(); i += 4) {
        const double alpha = block.data[i + 3];
        r += block.data[i] * alpha;
        g += block.data[i + 1] * alpha;
        b += block.data[i + 2] * alpha;
        a += alpha;
    }
    // A fully transparent window also gives black.
    if (a <= 0)
        return QStringLiteral("#000000");
    // Luminance with the Rec. 601 weights, scaled to 0..1; e.g. pure white gives 1.0 and black
    // text, pure black gives 0 and white text.
    const double lum = (0.299 * r / a + 0.587 * g / a + 0.114 * b / a) / 255;
    return lum > 0.5 ? QStringLiteral("#000000") : QStringLiteral("#ffffff");
}

// Font, size, style and colour come from the editor; the remaining styling comes from the bar,
// with the warp label turned back into its id.
QJsonObject editorStyleRecord(const TextEditor& e, const ToolOptions& o)
{
    QJsonObject r;
    r.insert(QStringLiteral("font"), e.font);
    r.insert(QStringLiteral("size"), e.size);
    r.insert(QStringLiteral("bold"), e.bold);
    r.insert(QStringLiteral("italic"), e.italic);
    r.insert(QStringLiteral("color"), e.color);
    r.insert(QStringLiteral("align"), o.choice(opt("opt-text-align")));
    r.insert(QStringLiteral("lineHeight"), o.value(opt("opt-text-lineheight")));
    r.insert(QStringLiteral("letterSpacing"), o.value(opt("opt-text-letterspacing")));
    r.insert(QStringLiteral("underline"), o.checked(opt("opt-text-underline")));
    r.insert(QStringLiteral("strikethrough"), o.checked(opt("opt-text-strike")));
    r.insert(QStringLiteral("strokeWidth"), o.value(opt("opt-text-stroke")));
    r.insert(QStringLiteral("strokeColor"), o.text(opt("opt-text-stroke-color")));
    r.insert(QStringLiteral("shadowBlur"), o.value(opt("opt-text-shadow-blur")));
    r.insert(QStringLiteral("shadowColor"), o.text(opt("opt-text-shadow-color")));
    r.insert(QStringLiteral("warp"), textWarpId(o.choice(opt("opt-text-warp"))));
    r.insert(QStringLiteral("warpAmount"), o.value(opt("opt-text-warp-amt")));
    return r;
}

void createTextInput(EditorState& state, ToolOptions& options, double editX, double editY, int reEditIdx,
                     const QString& prefill, std::optional<QRectF> box)
{
    TextTool* tool = activeTextTool(state);
    // Without the text tool active, nothing opens.
    if (!tool)
        return;
    TextEditor e;
    e.docX = editX;
    e.docY = editY;
    e.font = options.choice(opt("opt-text-font"));
    e.size = options.value(opt("opt-text-size"));
    e.bold = options.checked(opt("opt-text-bold"));
    e.italic = options.checked(opt("opt-text-italic"));
    // Each side of the box is clamped between 8 and the matching document side.
    if (box)
        e.box = QSizeF(std::max(8.0, std::min(double(state.docW), box->width())),
                       std::max(8.0, std::min(double(state.docH), box->height())));
    // Colour choice: a re-edited layer keeps its recorded colour (else the editor's default); new
    // text samples the background until the user has picked a colour, and that sample also becomes
    // the foreground and bar colour; otherwise the foreground colour is used.
    if (reEditIdx >= 0 && reEditIdx < int(state.layers.size())) {
        const Layer& layer = state.layers[size_t(reEditIdx)];
        e.reEditLayer = layer.id();
        e.color = layer.textData.value_or(QJsonObject()).value(QStringLiteral("color")).toString(e.color);
    } else if (!state.textColorPicked) {
        e.color = sampleBgColor(state, editX, editY);
        setFgColor(state, e.color);
        const TextBarSync sync;
        options.setText(opt("opt-text-color"), e.color);
    } else {
        e.color = state.fgColor;
    }
    e.text = prefill;
    // Prefilled text starts fully selected so typing replaces it.
    e.selectAll = !prefill.isEmpty();
    // Replaces any editor already open on the tool.
    tool->editor = e;
    notifyTextEditor(state);
}

// Example with docW 800, a 200-wide layer and pad 10: origin 50 → 40; origin 5 → -5, kept; origin
// -30 → -40, raised to -10; origin 900 → 890, lowered to 780, so at least 20 pixels (or the whole
// layer if narrower) stay inside.
QPointF textLayerPlacement(const EditorState& state, double docX, double docY, const Layer& rendered)
{
    const double pad = rendered.effectPad.value_or(10);
    // The margin may hang off the left and top edges, so text typed near
    // them stays where it was typed; the layer is only pulled back when it
    // would start past the right or bottom edge.
    const auto place = [&](double origin, int docSide, int side) {
        const double at = std::round(origin - pad);
        const double low = std::min(0.0, std::round(std::max(0.0, origin) - pad));
        const double high = std::max(low, double(docSide - std::min(side, 20)));
        return std::clamp(at, low, high);
    };
    return {place(docX, state.docW, rendered.width()), place(docY, state.docH, rendered.height())};
}

bool commitActiveText(EditorState& state)
{
    TextTool* tool = activeTextTool(state);
    // Returns false with no editor or one already finished; committed is set straight away so a
    // nested call made while this one runs returns false.
    if (!tool || !tool->editor || tool->editor->committed)
        return false;
    TextEditor& e = *tool->editor;
    e.committed = true;
    // Uses the tool's own bar, else the editor's, else a default-constructed one.
    ToolOptions* bar = tool->options() ? tool->options() : state.toolOptions;
    ToolOptions fallback;
    ToolOptions& o = bar ? *bar : fallback;
    const int reIdx = e.reEditLayer ? indexOfLayer(state, e.reEditLayer) : -1;

    // Empty text just restores the re-edited layer, if any, and closes the editor without history,
    // still returning true.
    if (e.text.trimmed().isEmpty()) {
        showLayerAgain(state, e);
        state.notify().layersChanged();
        composite(state);
        closeEditor(state, *tool);
        return true;
    }

    // The re-edited layer's old record supplies effects the bar cannot show.
    const QJsonObject old = reIdx >= 0 ? state.layers[size_t(reIdx)].textData.value_or(QJsonObject()) : QJsonObject();
    const int stroke = o.value(opt("opt-text-stroke"));
    const QString strokeColor = o.text(opt("opt-text-stroke-color"));
    const int shadow = o.value(opt("opt-text-shadow-blur"));
    const QString shadowColor = o.text(opt("opt-text-shadow-color"));
    std::optional<QJsonObject> primaryOutline, primaryShadow;
    // A zero stroke or shadow on the bar removes entry 0 of that list through mergePrimary;
    // positive values replace it.
    if (stroke > 0)
        primaryOutline = QJsonObject{{QStringLiteral("size"), stroke}, {QStringLiteral("color"), strokeColor}};
    if (shadow > 0)
        primaryShadow = QJsonObject{{QStringLiteral("offsetX"), 2}, {QStringLiteral("offsetY"), 2},
                                    {QStringLiteral("blur"), shadow}, {QStringLiteral("color"), shadowColor},
                                    {QStringLiteral("opacity"), 100}};

    QJsonObject r = editorStyleRecord(e, o);
    const QJsonObject oldFill = old.value(QStringLiteral("fill")).toObject();
    // A fill with no type counts as solid; any other type, such as a gradient, is kept, while a
    // solid fill takes the editor's colour.
    const QString fillType = oldFill.value(QStringLiteral("type")).toString(QStringLiteral("solid"));
    r.insert(QStringLiteral("fill"), fillType != QLatin1String("solid")
                                         ? oldFill
                                         : QJsonObject{{QStringLiteral("type"), QStringLiteral("solid")},
                                                       {QStringLiteral("color"), e.color}});
    r.insert(QStringLiteral("outlines"), mergePrimary(old.value(QStringLiteral("outlines")), primaryOutline));
    r.insert(QStringLiteral("shadows"), mergePrimary(old.value(QStringLiteral("shadows")), primaryShadow));
    // These effects are only carried over from the old record, never set from the bar.
    for (const char* key : {"glow", "mask", "extrusion", "bevel", "innerShadow"})
        if (old.value(QLatin1String(key)).isObject())
            r.insert(QLatin1String(key), old.value(QLatin1String(key)));
    // The fill captured when the editor opened comes first, the old record's second.
    if (tool->activeBgFill)
        r.insert(QStringLiteral("bgFill"), *tool->activeBgFill);
    else if (old.value(QStringLiteral("bgFill")).isObject())
        r.insert(QStringLiteral("bgFill"), old.value(QStringLiteral("bgFill")));
    // Vertical when either the bar or the old record says so.
    r.insert(QStringLiteral("vertical"),
             o.checked(opt("opt-text-vertical")) || old.value(QStringLiteral("vertical")).toBool());
    // Width is limited to the room from max(0, docX) to the right edge and is at least 8; e.g.
    // docW 800, docX 700 and a 300-wide box give 100.
    if (e.box) {
        r.insert(QStringLiteral("textBox"),
                 QJsonObject{{QStringLiteral("width"),
                              std::max(8.0, std::min(state.docW - std::max(0.0, e.docX), e.box->width()))},
                             {QStringLiteral("height"),
                              std::max(8.0, std::min(state.docH - std::max(0.0, e.docY), e.box->height()))}});
    } else if (old.value(QStringLiteral("textBox")).isObject()) {
        r.insert(QStringLiteral("textBox"), old.value(QStringLiteral("textBox")));
    }
    // The record stores the editor's origin, which lies inside the effect margin, not the layer
    // position.
    r.insert(QStringLiteral("x"), e.docX);
    r.insert(QStringLiteral("y"), e.docY);

    Layer rendered = renderTextLayer(e.text, r);
    const QPointF at = textLayerPlacement(state, e.docX, e.docY, rendered);
    rendered.x = at.x();
    rendered.y = at.y();
    // Re-editing updates the existing layer in place, so its index and id stay and it becomes
    // active and selected again.
    if (reIdx >= 0) {
        Layer& layer = state.layers[size_t(reIdx)];
        adoptTextRender(layer, rendered);
        layer.x = rendered.x;
        layer.y = rendered.y;
        layer.visible = true;
        state.activeLayerIdx = reIdx;
        selectOnlyLayer(state, reIdx);
        e.reEditLayer = 0;
        closeEditor(state, *tool);
        state.notify().layersChanged();
        composite(state);
        pushHistory(state, QStringLiteral("Edit Text"));
    } else {
        // New text goes on top, as in addText.
        state.layers.insert(state.layers.begin(), std::move(rendered));
        state.activeLayerIdx = 0;
        selectOnlyLayer(state, 0);
        closeEditor(state, *tool);
        state.notify().layersChanged();
        composite(state);
        pushHistory(state, QStringLiteral("Add Text"));
    }
    return true;
}

// Marks the editor committed so no later commit renders it, and restores the hidden layer; no
// history is recorded.
void cancelActiveText(EditorState& state)
{
    TextTool* tool = activeTextTool(state);
    if (!tool || !tool->editor)
        return;
    tool->editor->committed = true;
    showLayerAgain(state, *tool->editor);
    state.notify().layersChanged();
    composite(state);
    closeEditor(state, *tool);
}

void reEditTextLayer(EditorState& state, ToolOptions& options, int idx)
{
    TextTool* tool = activeTextTool(state);
    if (!tool || idx < 0 || idx >= int(state.layers.size()))
        return;
    Layer& layer = state.layers[size_t(idx)];
    const QJsonObject record = layer.textData.value_or(QJsonObject());
    // Loads the layer's style into the bar, makes its colour the foreground, and marks the colour
    // as picked so createTextInput does not resample the background.
    fillTextBar(options, record);
    setFgColor(state, options.text(opt("opt-text-color")));
    state.textColorPicked = true;
    // A layer stranded off the document comes back into view.
    const double docW = state.docW, docH = state.docH, w = layer.width(), h = layer.height();
    // Off-canvas means fewer than 20 pixels of the layer overlap the document; e.g. docW 800 and w
    // 200 recentres x to 300, while a layer wider than the document goes to 0.
    if (layer.x + w < 20 || layer.x > docW - 20 || layer.y + h < 20 || layer.y > docH - 20) {
        layer.x = std::max(0.0, std::min(docW - w, (docW - w) / 2));
        layer.y = std::max(0.0, std::min(docH - h, (docH - h) / 2));
        state.toast(QStringLiteral("Text was off-canvas — snapped back into view"));
    }
    openOnLayer(state, options, *tool, idx);
}

void editTextLayer(EditorState& state, ToolOptions& options, int idx)
{
    if (idx < 0 || idx >= int(state.layers.size()) || !isTextLayer(state.layers[size_t(idx)]))
        return;
    // The id is kept because switching tools can commit other text, which inserts a layer at index
    // 0 and shifts this one.
    const uint64_t id = state.layers[size_t(idx)].id();
    setTool(state, options, QStringLiteral("text"));
    TextTool* tool = activeTextTool(state);
    idx = indexOfLayer(state, id); // switching tools may have committed other text
    if (!tool || idx < 0)
        return;
    fillTextBar(options, state.layers[size_t(idx)].textData.value_or(QJsonObject()));
    state.activeLayerIdx = idx;
    selectOnlyLayer(state, idx);
    openOnLayer(state, options, *tool, idx);
}

bool openTextLayerAt(EditorState& state, ToolOptions& options, QPointF doc)
{
    // Only from the move or text tool, and never while an editor is already open.
    if (state.tool != QLatin1String("move") && state.tool != QLatin1String("text"))
        return false;
    if (activeTextEditor(state))
        return false;
    // The topmost visible text layer under the point is chosen, and its recorded colour becomes
    // the foreground.
    const int idx = textLayerAt(state, doc, true);
    if (idx < 0)
        return false;
    const QString color =
        state.layers[size_t(idx)].textData.value_or(QJsonObject()).value(QStringLiteral("color")).toString();
    if (!color.isEmpty())
        setFgColor(state, color);
    state.textColorPicked = true;
    editTextLayer(state, options, idx);
    return true;
}

bool textDoubleTap(EditorState& state, ToolOptions& options, TextTapMemory& memory, QPointF doc, qint64 nowMs)
{
    // Unlike openTextLayerAt, this scans from the bottom of the stack; a tap on no text layer
    // clears the memory.
    const int hit = textLayerAt(state, doc, false);
    if (hit < 0) {
        memory = {};
        return false;
    }
    // A second tap on the same layer index sooner than kTextDoubleTapMs after the first opens it;
    // e.g. taps at 1000 and 1200 ms edit the layer when that limit exceeds 200.
    if (hit == memory.layer && nowMs - memory.time < kTextDoubleTapMs) {
        memory = {};
        editTextLayer(state, options, hit);
        return true;
    }
    // Otherwise this tap becomes the first of a possible pair.
    memory = {nowMs, hit};
    return false;
}

void applyTextWarp(EditorState& state, const QString& warp, double amount)
{
    // Fails with a toast when the document has no text layer; the toast on success shows the warp
    // id.
    const int idx = warpTarget(state);
    if (idx < 0) {
        state.toast(QStringLiteral("Select a text layer first"));
        return;
    }
    rerenderTextLayer(state.layers[size_t(idx)],
                      QJsonObject{{QStringLiteral("warp"), warp}, {QStringLiteral("warpAmount"), amount}});
    composite(state);
    state.notify().layersChanged();
    pushHistory(state, QStringLiteral("Warp Text"));
    state.toast(QStringLiteral("Warp applied: ") + warp);
}

void applyWarpLive(EditorState& state, ToolOptions& options, WarpApply mode)
{
    // An open editor is committed first so the warp reaches the layer just made or edited.
    commitActiveText(state);
    const int idx = warpTarget(state);
    if (idx < 0) {
        if (mode != WarpApply::Preview)
            state.toast(QStringLiteral("Select a text layer first"));
        return;
    }
    const QString warp = textWarpId(options.choice(opt("opt-text-warp")));
    rerenderTextLayer(state.layers[size_t(idx)],
                      QJsonObject{{QStringLiteral("warp"), warp},
                                  {QStringLiteral("warpAmount"), options.value(opt("opt-text-warp-amt"))}});
    composite(state);
    // Preview only re-renders and recomposites, without notifying, history or a toast.
    if (mode == WarpApply::Preview)
        return;
    state.notify().layersChanged();
    // A slider drag is one step, however many values it passed through.
    if (mode == WarpApply::Gesture)
        pushGestureStep(state, QStringLiteral("Warp Text"));
    else
        pushHistory(state, QStringLiteral("Warp Text"));
    state.toast(QStringLiteral("Warp applied: ") + warp);
}

void toggleTextLayoutMode(EditorState& state, ToolOptions& options)
{
    commitActiveText(state);
    const Layer* active = state.activeLayer();
    // When the active layer is not text, the visible text layer with the highest index becomes
    // active and selected; nothing changes when there is none.
    if (!active || !isTextLayer(*active)) {
        for (int i = int(state.layers.size()) - 1; i >= 0; --i) {
            const Layer& l = state.layers[size_t(i)];
            if (l.visible && isTextLayer(l)) {
                state.activeLayerIdx = i;
                selectOnlyLayer(state, i);
                state.notify().layersChanged();
                break;
            }
        }
    }
    // The move tool is selected with handles shown whether or not a text layer was found.
    setTool(state, options, QStringLiteral("move"));
    state.showHandles = true;
    composite(state);
    state.toast(QStringLiteral("Move tool — double-tap text to edit again"));
}

} // namespace vl
