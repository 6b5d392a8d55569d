// The option bar's control table and the value store behind it.
#include "editor/tools/tool_options.h"

#include "editor/text/text_fonts.h"

#include <algorithm>

namespace vl {

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

ControlInfo base(const char* group, const char* name, ControlKind kind, const char* label)
{
    ControlInfo c;
    c.name = s(name);
    c.group = s(group);
    c.kind = kind;
    c.label = s(label);
    return c;
}

// The number box may take a wider range than the slider: brush size slides over 1..500 but its box
// takes 1..1000. Without `box`, both ranges are the same.
ControlInfo slider(const char* group, const char* name, const char* label, int lo, int hi, int def,
                   bool box = false, int boxLo = 0, int boxHi = 0)
{
    ControlInfo c = base(group, name, ControlKind::Slider, label);
    c.min = lo;
    c.max = hi;
    c.defaultValue = def;
    c.hasNumberBox = box;
    c.boxMin = box ? boxLo : lo;
    c.boxMax = box ? boxHi : hi;
    return c;
}

// One range for both slider and box, so setNumberBox hands these controls to setSlider.
ControlInfo number(const char* group, const char* name, const char* label, int lo, int hi, int def)
{
    ControlInfo c = base(group, name, ControlKind::Number, label);
    c.min = c.boxMin = lo;
    c.max = c.boxMax = hi;
    c.defaultValue = def;
    return c;
}

// The on/off state lives in the same integer as slider values, as 0 or 1.
ControlInfo check(const char* group, const char* name, const char* label, bool def, const char* offLabel = "")
{
    ControlInfo c = base(group, name, ControlKind::Check, label);
    c.min = 0;
    c.max = 1;
    c.defaultValue = def ? 1 : 0;
    c.offLabel = s(offLabel);
    return c;
}

// The stored value is an index into `choices`; max is the last index, so setSlider clamps any
// number to a valid entry.
ControlInfo choice(const char* group, const char* name, const char* label, QStringList options,
                   bool asButtons = false)
{
    ControlInfo c = base(group, name, ControlKind::Choice, label);
    c.choices = std::move(options);
    c.max = int(c.choices.size()) - 1;
    c.asButtons = asButtons;
    return c;
}

// `command` is the text pressButton sends to the command listeners; with `shown` false the button
// starts hidden, and pressButton ignores it until setVisible shows it.
ControlInfo button(const char* group, const char* name, const char* label, const char* command,
                   const char* tooltip = "", bool shown = true)
{
    ControlInfo c = base(group, name, ControlKind::Button, label);
    c.tooltip = s(tooltip);
    c.command = s(command);
    c.initiallyVisible = shown;
    return c;
}

// The hint's text is stored as its label, which the constructor copies into Value::text so setText
// can replace it later.
ControlInfo hint(const char* group, const char* name, const char* text, bool warning = false)
{
    ControlInfo c = base(group, name, ControlKind::Hint, text);
    c.warning = warning;
    return c;
}

ControlInfo label(const char* group, const char* name, const char* text)
{
    return base(group, name, ControlKind::Label, text);
}

// The initial colour goes to defaultText, which becomes Value::text; for every other kind, text
// starts as the label.
ControlInfo color(const char* group, const char* name, const char* label, const char* initial,
                  const char* tooltip = "")
{
    ControlInfo c = base(group, name, ControlKind::Color, label);
    c.defaultText = s(initial);
    c.tooltip = s(tooltip);
    return c;
}

ControlInfo withTooltip(ControlInfo c, const char* tooltip)
{
    c.tooltip = s(tooltip);
    return c;
}

ControlInfo hidden(ControlInfo c)
{
    c.initiallyVisible = false;
    return c;
}

// The table's order is kept by controls() and by groupControls(), so controls are listed within a
// group in the order they are pushed here.
std::vector<ControlInfo> buildControls()
{
    std::vector<ControlInfo> c;
    c.push_back(slider("brush", "opt-brush-size", "Size", 1, 500, 12, true, 1, 1000));
    c.push_back(slider("brush", "opt-brush-opacity", "Opacity", 1, 100, 100, true, 1, 100));
    c.push_back(slider("brush", "opt-brush-hardness", "Hardness", 0, 100, 80, true, 0, 100));
    const auto& presets = ToolOptions::brushPresets();
    for (size_t i = 0; i < presets.size(); ++i) {
        // Preset buttons are named by index; pressButton finds the preset again by comparing
        // labels, not names, so preset labels have to be unique.
        const QByteArray name = "opt-brush-preset-" + QByteArray::number(qulonglong(i));
        ControlInfo b = button("brush", name.constData(), "", "brushPreset");
        b.label = presets[i].label;
        b.tooltip = presets[i].tooltip;
        c.push_back(b);
    }

    c.push_back(slider("clone", "opt-clone-size", "Size", 1, 500, 20, true, 1, 1000));
    c.push_back(hint("clone", "opt-clone-hint", "Alt+Click to set source", true));

    c.push_back(choice("gradient", "opt-gradient-type", "Type", {s("Linear"), s("Radial")}));
    c.push_back(slider("gradient", "opt-gradient-opacity", "Opacity", 1, 100, 100));

    c.push_back(choice("crop", "opt-crop-ratio", "Ratio",
                       {s("Free"), s("1:1"), s("4:3"), s("16:9"), s("3:2"), s("9:16")}, true));
    c.push_back(label("crop", "opt-crop-size", ""));
    c.push_back(button("crop", "opt-crop-apply", "✓ Apply", "applyCrop"));
    c.push_back(button("crop", "opt-crop-cancel", "✕ Cancel", "cancelCrop"));

    c.push_back(hint("free-crop", "opt-pencrop-hint", "Click to place points around the area you want to keep"));
    c.push_back(button("free-crop", "opt-pencrop-undo", "← Undo Point", "undoPenCropPoint"));
    // Close Shape and Apply Crop start hidden; pressButton does nothing for them until they are
    // shown.
    c.push_back(button("free-crop", "opt-pencrop-close", "Close Shape", "closePenCrop", "", false));
    c.push_back(button("free-crop", "opt-pencrop-apply", "✓ Apply Crop", "applyPenCrop", "", false));
    c.push_back(button("free-crop", "opt-pencrop-cancel", "✕ Cancel", "cancelPenCrop"));
    c.push_back(label("free-crop", "opt-pencrop-count", "0 points"));

    c.push_back(choice("shape", "opt-shape-type", "Shape", {s("Rectangle"), s("Ellipse"), s("Line")}));
    c.push_back(check("shape", "opt-shape-fill", "Fill", true));
    c.push_back(number("shape", "opt-shape-stroke", "Stroke", 0, 50, 0));

    c.push_back(choice("selection", "opt-sel-mode", "Mode", {s("New"), s("Add"), s("Subtract")}));
    c.push_back(number("selection", "opt-sel-feather", "Feather", 0, 100, 0));
    // The tolerance slider starts hidden and keeps its value while hidden.
    c.push_back(hidden(slider("selection", "opt-wand-tolerance", "Tolerance", 0, 255, 32, true, 0, 255)));

    c.push_back(hint("pen", "opt-pen-hint",
                     "Click to add points · Drag for curves · Click first point to close · Shift+click for corner"));
    c.push_back(number("pen", "opt-pen-stroke", "Stroke", 0, 50, 2));
    c.push_back(check("pen", "opt-pen-fill", "Fill", false));
    c.push_back(button("pen", "opt-pen-to-selection", "→ Selection", "pathToSelection"));
    c.push_back(button("pen", "opt-pen-stroke-path", "Stroke Path", "strokePath"));
    c.push_back(button("pen", "opt-pen-fill-path", "Fill Path", "fillPath"));
    c.push_back(button("pen", "opt-pen-clear", "Clear", "clearPath"));

    c.push_back(slider("quick-select", "opt-qs-size", "Size", 5, 100, 20, true, 5, 200));
    c.push_back(withTooltip(slider("quick-select", "opt-qs-edge", "Edge", 1, 50, 10), "Edge detection sensitivity"));
    c.push_back(choice("quick-select", "opt-qs-mode", "Mode", {s("Add"), s("Subtract")}));
    c.push_back(button("quick-select", "opt-qs-refine", "Refine Edge", "refineSelectionEdge"));

    c.push_back(hint("magic-object", "opt-mo-hint", "✦ Click any subject — AI will trace it"));
    c.push_back(hint("magic-object", "opt-mo-key-add", "Shift add"));
    c.push_back(hint("magic-object", "opt-mo-key-subtract", "Alt subtract"));
    c.push_back(hint("magic-object", "opt-mo-key-tool", "A tool shortcut"));

    c.push_back(hint("patch", "opt-patch-hint", "Select an area, then drag it over the region you want to clone from"));
    c.push_back(slider("patch", "opt-patch-blend", "Blend", 0, 100, 80));
    c.push_back(choice("patch", "opt-patch-mode", "Mode", {s("Normal"), s("Content-Aware")}));

    c.push_back(slider("dodge", "opt-dodge-size", "Size", 1, 500, 30, true, 1, 500));
    c.push_back(slider("dodge", "opt-dodge-strength", "Strength", 1, 100, 20));

    c.push_back(check("move", "opt-move-uniform", "🔗 Uniform", true, "🔓 Free"));
    c.push_back(button("move", "opt-move-perspective", "⊞ Perspective", "show3DTransform"));
    c.push_back(button("move", "opt-move-transform", "⬡ Transform", "freeTransform"));
    c.push_back(button("move", "opt-align-left", "⇤", "alignLayers mode=left", "Align left"));
    c.push_back(button("move", "opt-align-centerH", "↔", "alignLayers mode=centerH", "Align centres horizontally"));
    c.push_back(button("move", "opt-align-right", "⇥", "alignLayers mode=right", "Align right"));
    c.push_back(button("move", "opt-align-top", "⤒", "alignLayers mode=top", "Align top"));
    c.push_back(button("move", "opt-align-centerV", "↕", "alignLayers mode=centerV", "Align centres vertically"));
    c.push_back(button("move", "opt-align-bottom", "⤓", "alignLayers mode=bottom", "Align bottom"));
    c.push_back(button("move", "opt-distribute-h", "Row", "distributeLayers mode=h", "Distribute in a row"));
    c.push_back(button("move", "opt-distribute-v", "Col", "distributeLayers mode=v", "Distribute in a column"));
    c.push_back(button("move", "opt-distribute-grid", "Grid", "distributeLayers mode=grid", "Distribute in a grid"));
    c.push_back(button("move", "opt-distribute-align", "⊞ Distribute+Align", "distributeAlignPopup"));

    c.push_back(button("remove-bg", "opt-removebg-run", "✦ Remove Background from Active Layer", "removeBg"));
    c.push_back(hint("remove-bg", "opt-removebg-hint",
                     "AI-powered — runs locally on this computer. Export as PNG to keep transparency."));

    c.push_back(hint("transform", "opt-transform-hint",
                     "Drag the handles to scale, outside them to rotate · Enter applies · Esc cancels"));

    c.push_back(hint("straighten", "opt-straighten-hint",
                     "Draw a line along something that should be horizontal or vertical. The image will "
                     "auto-rotate."));

    // The font list is read once, when controls() first builds the table; families added later are
    // not offered.
    c.push_back(choice("text", "opt-text-font", "Font", textFontFamilies()));
    c.push_back(number("text", "opt-text-size", "Size", 6, 800, 24));
    c.push_back(check("text", "opt-text-bold", "Bold", false));
    c.push_back(check("text", "opt-text-italic", "Italic", false));
    c.push_back(check("text", "opt-text-underline", "Underline", false));
    c.push_back(check("text", "opt-text-strike", "Strikethrough", false));
    c.push_back(color("text", "opt-text-color", "Color", "#ffffff"));
    c.push_back(choice("text", "opt-text-align", "Align", {s("left"), s("center"), s("right")}));
    c.push_back(number("text", "opt-text-lineheight", "Line Ht (%)", 80, 300, 130));
    c.push_back(number("text", "opt-text-letterspacing", "Spacing", -20, 50, 0));
    c.push_back(number("text", "opt-text-stroke", "Stroke", 0, 20, 0));
    c.push_back(color("text", "opt-text-stroke-color", "", "#000000", "Stroke color"));
    c.push_back(number("text", "opt-text-shadow-blur", "Shadow", 0, 50, 0));
    c.push_back(color("text", "opt-text-shadow-color", "", "#000000", "Shadow color"));
    c.push_back(choice("text", "opt-text-warp", "Warp",
                       {s("None"), s("Arc"), s("Arch"), s("Wave"), s("Flag"), s("Bulge"), s("Twist"), s("Inflate"),
                        s("Squeeze"), s("Fisheye"), s("Circle Path")}));
    c.push_back(withTooltip(slider("text", "opt-text-warp-amt", "", -100, 100, 50), "Warp amount"));
    c.push_back(button("text", "opt-text-warp-apply", "Apply", "applyTextWarp", "Apply the warp"));
    c.push_back(check("text", "opt-text-vertical", "Vert", false));

    c.push_back(choice("liquify", "opt-liq-mode", "Mode", {s("Push"), s("Bloat"), s("Pinch")}, true));
    c.push_back(slider("liquify", "opt-liq-size", "Size", 10, 500, 50, true, 10, 500));
    c.push_back(slider("liquify", "opt-liq-strength", "Strength", 1, 100, 50));
    c.push_back(button("liquify", "opt-liq-apply", "✓ Apply", "applyLiquify"));
    c.push_back(button("liquify", "opt-liq-cancel", "✕ Cancel", "cancelLiquify"));
    return c;
}

} // namespace

const std::vector<BrushPreset>& ToolOptions::brushPresets()
{
    // Built once on first use, so the references handed out stay valid for the rest of the
    // program.
    static const std::vector<BrushPreset> presets = {
        {s("2H"), s("Hard 2px"), 2, 100, 100},    {s("5"), s("Fine 5px"), 5, 100, 90},
        {s("12"), s("Medium 12px"), 12, 100, 80}, {s("30S"), s("Soft 30px"), 30, 80, 50},
        {s("60A"), s("Airbrush 60px"), 60, 60, 30}, {s("100S"), s("Soft 100px"), 100, 40, 20},
    };
    return presets;
}

const std::vector<ControlInfo>& ToolOptions::controls()
{
    // Never changed after it is built, so the pointers returned by control() and groupControls()
    // stay valid for the life of the program.
    static const std::vector<ControlInfo> table = buildControls();
    return table;
}

// Linear search by name; nullptr for an unknown name, which every setter treats as a no-op.
const ControlInfo* ToolOptions::control(const QString& name)
{
    for (const ControlInfo& c : controls())
        if (c.name == name)
            return &c;
    return nullptr;
}

std::vector<const ControlInfo*> ToolOptions::groupControls(const QString& group)
{
    std::vector<const ControlInfo*> out;
    for (const ControlInfo& c : controls())
        if (c.group == group)
            out.push_back(&c);
    return out;
}

ToolOptions::ToolOptions()
{
    for (const ControlInfo& c : controls()) {
        Value v;
        // Slider and box start equal; the constructor sends no change notification.
        v.slider = v.box = c.defaultValue;
        v.text = c.kind == ControlKind::Color ? c.defaultText : c.label;
        v.visible = c.initiallyVisible;
        m_values.emplace(c.name, v);
    }
}

ToolOptions::Value* ToolOptions::find(const QString& name)
{
    auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : &it->second;
}

const ToolOptions::Value* ToolOptions::find(const QString& name) const
{
    auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : &it->second;
}

// An unknown name also reads as 0, the same as a real 0; this is the slider value, which may be
// below a wider box value.
int ToolOptions::value(const QString& name) const
{
    const Value* v = find(name);
    return v ? v->slider : 0;
}

int ToolOptions::numberBox(const QString& name) const
{
    const Value* v = find(name);
    return v ? v->box : 0;
}

// Writes slider and box together, clamped into the slider's range. Example: brush size with box
// 800 and slider 500; setSlider(size, 500) still changes the box, so both become 500 and listeners
// are told. Kinds without a number are skipped.
void ToolOptions::setSlider(const QString& name, int value)
{
    const ControlInfo* c = control(name);
    Value* v = find(name);
    if (!c || !v || c->kind == ControlKind::Button || c->kind == ControlKind::Hint || c->kind == ControlKind::Label
        || c->kind == ControlKind::Color)
        return;
    // A Check is clamped to 0..1 here even when setValue is bypassed.
    const int clamped = std::clamp(value, c->min, c->max);
    if (v->slider == clamped && v->box == clamped)
        return;
    v->slider = v->box = clamped;
    changed(name);
}

// Only sliders can hold a box value outside the slider's range: brush size 800 stores box 800 and
// slider 500, and getBrushSize then reads 500.
void ToolOptions::setNumberBox(const QString& name, int value)
{
    const ControlInfo* c = control(name);
    Value* v = find(name);
    if (!c || !v)
        return;
    if (c->kind != ControlKind::Slider) {
        setSlider(name, value);
        return;
    }
    const int box = std::clamp(value, c->boxMin, c->boxMax);
    const int slider = std::clamp(box, c->min, c->max);
    if (v->slider == slider && v->box == box)
        return;
    v->slider = slider;
    v->box = box;
    changed(name);
}

// Any non-zero value turns a check on: 5 becomes 1, while 0 stays 0.
void ToolOptions::setValue(const QString& name, int value)
{
    const ControlInfo* c = control(name);
    if (c && c->kind == ControlKind::Check)
        value = value != 0 ? 1 : 0;
    setSlider(name, value);
}

// Empty for an unknown name, for a control of another kind, or for an index outside the list.
QString ToolOptions::choice(const QString& name) const
{
    const ControlInfo* c = control(name);
    if (!c || c->kind != ControlKind::Choice)
        return {};
    const int i = value(name);
    return i >= 0 && i < c->choices.size() ? c->choices[i] : QString();
}

// Text that matches no entry exactly, including one that differs only in case, leaves the
// selection as it is.
void ToolOptions::setChoice(const QString& name, const QString& text)
{
    const ControlInfo* c = control(name);
    if (!c || c->kind != ControlKind::Choice)
        return;
    const int i = int(c->choices.indexOf(text));
    if (i >= 0)
        setSlider(name, i);
}

QString ToolOptions::text(const QString& name) const
{
    const Value* v = find(name);
    return v ? v->text : QString();
}

// No kind check: any control's text can be changed, which is how labels and colours are updated;
// listeners hear only of real changes.
void ToolOptions::setText(const QString& name, const QString& text)
{
    Value* v = find(name);
    if (!v || v->text == text)
        return;
    v->text = text;
    changed(name);
}

bool ToolOptions::visible(const QString& name) const
{
    const Value* v = find(name);
    return v && v->visible;
}

// Listeners are told only when the visibility actually flips.
void ToolOptions::setVisible(const QString& name, bool shown)
{
    Value* v = find(name);
    if (!v || v->visible == shown)
        return;
    v->visible = shown;
    changed(name);
}

// The slider value, so a box set above the slider's top reads as the top.
int ToolOptions::getBrushSize() const { return value(QStringLiteral("opt-brush-size")); }

// Percent to fraction: 80 reads as 0.8.
double ToolOptions::getBrushOpacity() const { return value(QStringLiteral("opt-brush-opacity")) / 100.0; }

double ToolOptions::getBrushHardness() const { return value(QStringLiteral("opt-brush-hardness")) / 100.0; }

void ToolOptions::setBrushPreset(int size, int opacityPercent, int hardnessPercent)
{
    // Through the number boxes, so each box holds exactly what was asked
    // within its own range and the slider follows.
    setNumberBox(QStringLiteral("opt-brush-size"), size);
    // Each call notifies on its own, so a preset can reach the listeners as up to three separate
    // changes.
    setNumberBox(QStringLiteral("opt-brush-opacity"), opacityPercent);
    setNumberBox(QStringLiteral("opt-brush-hardness"), hardnessPercent);
}

int ToolOptions::addChangeListener(ChangeListener listener)
{
    // Change and command listeners draw ids from one counter, so an id is never shared between the
    // two maps.
    const int id = m_nextListenerId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void ToolOptions::removeChangeListener(int id) { m_listeners.erase(id); }

void ToolOptions::changed(const QString& name)
{
    // A copy: a listener may add or remove listeners while being told.
    const auto listeners = m_listeners;
    // A listener removed during this loop is still called this time, because the copy holds it.
    for (const auto& [id, listener] : listeners)
        listener(name);
}

// Unknown or hidden buttons do nothing. Preset buttons set the brush here and reach no listener;
// any other button sends its command text to each command listener, e.g. "opt-align-left" sends
// "alignLayers mode=left".
void ToolOptions::pressButton(const QString& name)
{
    const ControlInfo* c = control(name);
    if (!c || c->kind != ControlKind::Button || !visible(name))
        return;
    if (c->command == QLatin1String("brushPreset")) {
        // Every preset whose label matches is applied in turn, so with duplicate labels the last
        // one wins.
        for (const BrushPreset& p : brushPresets())
            if (p.label == c->label)
                setBrushPreset(p.size, p.opacity, p.hardness);
        return;
    }
    // Copied for the same reason as in changed(): a listener may add or remove listeners while
    // running.
    const auto listeners = m_commandListeners;
    for (const auto& [id, listener] : listeners)
        listener(c->command);
}

int ToolOptions::addCommandListener(CommandListener listener)
{
    const int id = m_nextListenerId++;
    m_commandListeners.emplace(id, std::move(listener));
    return id;
}

void ToolOptions::removeCommandListener(int id) { m_commandListeners.erase(id); }

} // namespace vl
