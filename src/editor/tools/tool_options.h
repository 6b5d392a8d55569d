// The option bar's model: every control of every option group with its
// object name, kind, ranges, default and texts, and the values the widgets
// write and the tools read. Widgets and tools stay in sync through the change
// listeners.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace vl {

enum class ControlKind {
    Slider, // a slider, with a number box beside it when hasNumberBox
    Number, // a number box alone
    Check,  // a check box or an on/off toggle button
    Choice, // a drop-down, or a row of exclusive buttons when asButtons
    Button, // runs `command`
    Hint,   // fixed text
    Label,  // text the tool rewrites (crop size, point count)
    Color   // a colour swatch; its value is the text "#rrggbb"
};

struct ControlInfo {
    QString name;    // Qt objectName, "opt-..."
    QString group;   // option group id
    ControlKind kind = ControlKind::Hint;
    QString label;   // caption, button text, hint text or initial label text
    QString tooltip;
    int min = 0;     // slider / number range
    int max = 0;
    bool hasNumberBox = false;
    int boxMin = 0;  // range of the number box beside a slider
    int boxMax = 0;
    int defaultValue = 0; // numbers and sliders; 1/0 for checks; index for choices
    QStringList choices;
    bool asButtons = false;  // Choice shown as exclusive buttons
    QString offLabel;        // Check shown as a toggle: text when off (label is the on text)
    QString command;         // Button: a registry command and its arguments, "removeBg", "alignLayers mode=left"
    bool warning = false;    // Hint drawn in the warning colour
    bool initiallyVisible = true;
    QString defaultText;     // Color: the initial colour
};

struct BrushPreset {
    QString label;
    QString tooltip;
    int size;
    int opacity;  // percent
    int hardness; // percent
};

class ToolOptions {
public:
    using ChangeListener = std::function<void(const QString& controlName)>;
    using CommandListener = std::function<void(const QString& command)>;

    ToolOptions(); // every control at its default

    // The whole table, groups in option-bar order, controls in bar order.
    static const std::vector<ControlInfo>& controls();
    // Null for an unknown name.
    static const ControlInfo* control(const QString& name);
    static std::vector<const ControlInfo*> groupControls(const QString& group);
    static const std::vector<BrushPreset>& brushPresets();

    // Slider value for sliders; the value of numbers and checks (1/0); the
    // index of choices. 0 for an unknown name.
    int value(const QString& name) const;
    // The number box beside a slider (equals the slider unless a value above
    // the slider's maximum was typed); value() for other kinds.
    int numberBox(const QString& name) const;

    // Slider moved: clamped to the slider's range, the number box follows.
    void setSlider(const QString& name, int v);
    // Number box changed: clamped to the box's range; the slider takes the
    // value clamped to its own range.
    void setNumberBox(const QString& name, int v);
    // Numbers (clamped), checks (non-zero = on) and choices (index clamped).
    // For a slider this is setSlider.
    void setValue(const QString& name, int v);

    bool checked(const QString& name) const { return value(name) != 0; }
    void setChecked(const QString& name, bool on) { setValue(name, on ? 1 : 0); }
    // The selected choice's text; empty for a non-choice.
    QString choice(const QString& name) const;
    // Selects the choice with this text; ignored when absent.
    void setChoice(const QString& name, const QString& text);

    // Current text of labels (and hints and buttons).
    QString text(const QString& name) const;
    void setText(const QString& name, const QString& text);
    bool visible(const QString& name) const;
    void setVisible(const QString& name, bool shown);

    // What the brush tools read: the sliders, never the number boxes.
    int getBrushSize() const;          // 1..500
    double getBrushOpacity() const;    // 0.01..1
    double getBrushHardness() const;   // 0..1
    // Writes the three brush sliders and their number boxes (percentages).
    void setBrushPreset(int size, int opacityPercent, int hardnessPercent);

    // Called with the control's name after its value, text or visibility
    // changed (not when a write left it as it was). Returns an id for removal.
    int addChangeListener(ChangeListener listener);
    void removeChangeListener(int id);

    // A Button control was pressed: its command goes to the command listeners.
    void pressButton(const QString& name);
    int addCommandListener(CommandListener listener);
    void removeCommandListener(int id);

private:
    struct Value {
        int slider = 0; // the value of every kind
        int box = 0;    // number box beside a slider
        QString text;
        bool visible = true;
    };
    Value* find(const QString& name);
    const Value* find(const QString& name) const;
    void changed(const QString& name);

    std::map<QString, Value> m_values;
    std::map<int, ChangeListener> m_listeners;
    std::map<int, CommandListener> m_commandListeners;
    int m_nextListenerId = 1;
};

} // namespace vl
