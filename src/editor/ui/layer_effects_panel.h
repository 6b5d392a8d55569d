// The Layer Effects panel: sliders for the simple per-layer effects (scale,
// rotation, tone, drop shadow, outline) with their values and units, the two
// colour controls, a place for the compositing tools, and "Reset All
// Effects". Changes apply live to every selected layer; a released slider or
// a chosen colour records one step.
#pragma once

#include <QColor>
#include <QMap>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class QColorDialog;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace vl {

struct EditorState;

class LayerEffectsPanel : public QWidget {
    Q_OBJECT
public:
    explicit LayerEffectsPanel(EditorState& state, QWidget* parent = nullptr);

    // renderFxPanel: every slider, value label and colour from the active
    // layer; nothing without one. Call on EditorListener::layerEffectsChanged.
    void refresh();

    // By fx property name ("scale", "shadowBlur", ...).
    QSlider* slider(const QString& property) const { return m_sliders.value(property); }
    QLabel* valueLabel(const QString& property) const { return m_values.value(property); }
    // "shadowColor" or "outlineColor".
    QToolButton* colorButton(const QString& property) const { return m_colors.value(property); }
    QPushButton* resetButton() const { return m_reset; }
    // Where the compositing tools and quick actions go, above the reset.
    QVBoxLayout* toolsArea() const { return m_toolsArea; }

    // The colour control's live change and final choice (the colour dialog
    // reports through these).
    void previewColor(const QString& property, const QColor& color);
    void chooseColor(const QString& property, const QColor& color);
    // The dialog was cancelled: the colours from before it opened return.
    void cancelColor(const QString& property);

private:
    void addSection(const QString& title);
    void addSlider(const QString& property, const QString& label, int min, int max);
    void addColor(const QString& property, const QString& label);
    void sliderMoved(const QString& property, int value);
    void showValue(const QString& property, int value);
    void showColor(const QString& property, const QString& hex);
    void openColorDialog(const QString& property);

    EditorState& m_state;
    QVBoxLayout* m_layout = nullptr;
    QVBoxLayout* m_toolsArea = nullptr;
    QMap<QString, QSlider*> m_sliders;
    QMap<QString, QLabel*> m_values;
    QMap<QString, QToolButton*> m_colors;
    QPushButton* m_reset = nullptr;
    QColorDialog* m_dialog = nullptr;
    // Each selected layer's colour when the dialog opened, by layer id.
    std::vector<std::pair<uint64_t, QString>> m_colorBackup;
};

} // namespace vl
