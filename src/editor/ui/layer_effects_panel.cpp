// Layer Effects panel widgets and their live, per-selection updates.
#include "editor/ui/layer_effects_panel.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/layer_effects.h"
#include "editor/core/layer_ops.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vl {

LayerEffectsPanel::LayerEffectsPanel(EditorState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    // The object name is what the `QWidget#fx-panel` rule in the style sheet below selects on.
    // Without `WA_StyledBackground`, a plain QWidget would not paint that background.
    setObjectName(QStringLiteral("fx-panel"));
    setAttribute(Qt::WA_StyledBackground);
    // The `fxSection` and `fxValue` rules match the dynamic properties that addSection and
    // addSlider set on their labels.
    setStyleSheet(QStringLiteral(
        "QWidget#fx-panel { background: #18181c; }"
        "QLabel { color: #d8d8e0; font-size: 12px; }"
        "QLabel[fxSection=\"true\"] { color: #e8e8f0; font-weight: 600; padding-top: 6px; }"
        "QLabel[fxValue=\"true\"] { color: #a0a0b0; min-width: 40px; }"));

    // Every section, slider row and colour row is appended to this one column, in the order of the
    // calls below.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(8, 4, 8, 8);
    m_layout->setSpacing(3);

    addSection(tr("Transform"));
    // The range bounds only the slider's position. refresh clamps a layer value into it but shows
    // the real value in the label, so a scale of 400 puts the slider at 300 while the label reads
    // 400.
    addSlider(QStringLiteral("scale"), tr("Scale"), 5, 300);
    addSlider(QStringLiteral("rotate"), tr("Rotate"), -180, 180);
    addSection(tr("Image Adjust"));
    addSlider(QStringLiteral("brightness"), tr("Brightness"), -100, 100);
    addSlider(QStringLiteral("contrast"), tr("Contrast"), -100, 100);
    addSlider(QStringLiteral("saturation"), tr("Saturation"), -100, 100);
    addSection(tr("Drop Shadow"));
    addSlider(QStringLiteral("shadowBlur"), tr("Blur"), 0, 40);
    addSlider(QStringLiteral("shadowOpacity"), tr("Opacity"), 0, 100);
    addSlider(QStringLiteral("shadowX"), tr("Offset X"), -50, 50);
    addSlider(QStringLiteral("shadowY"), tr("Offset Y"), -50, 50);
    addColor(QStringLiteral("shadowColor"), tr("Color"));
    addSection(tr("Outline"));
    addSlider(QStringLiteral("outlineSize"), tr("Size"), 0, 20);
    addColor(QStringLiteral("outlineColor"), tr("Color"));

    // Starts empty and is filled by whoever takes toolsArea(). Being added after the Outline rows
    // and before the reset button is what places its contents there.
    m_toolsArea = new QVBoxLayout;
    m_toolsArea->setContentsMargins(0, 0, 0, 0);
    m_layout->addLayout(m_toolsArea);

    m_reset = new QPushButton(tr("Reset All Effects"), this);
    m_reset->setObjectName(QStringLiteral("fx-reset"));
    m_layout->addWidget(m_reset);
    // The reset goes straight to the state; the sliders follow only when refresh is called again.
    connect(m_reset, &QPushButton::clicked, this, [this] { resetFx(m_state); });

    // Fills every control from the active layer. With no active layer the sliders sit at their
    // minimum and the value labels stay blank.
    refresh();
}

void LayerEffectsPanel::addSection(const QString& title)
{
    auto* label = new QLabel(title, this);
    label->setProperty("fxSection", true);
    m_layout->addWidget(label);
}

// Registers the slider and its value label in m_sliders and m_values under the same property key.
// sliderMoved, showValue and refresh all look them up by that key.
void LayerEffectsPanel::addSlider(const QString& property, const QString& text, int min, int max)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(text, this);
    label->setFixedWidth(70);
    auto* slider = new QSlider(Qt::Horizontal, this);
    // Object names follow the key, e.g. "fx-scale" for the slider and "fx-scale-value" for its
    // label.
    slider->setObjectName(QStringLiteral("fx-") + property);
    slider->setRange(min, max);
    label->setBuddy(slider);
    auto* value = new QLabel(this);
    value->setObjectName(QStringLiteral("fx-") + property + QStringLiteral("-value"));
    value->setProperty("fxValue", true);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(label);
    row->addWidget(slider, 1);
    row->addWidget(value);
    m_layout->addLayout(row);
    m_sliders.insert(property, slider);
    m_values.insert(property, value);

    // valueChanged fires for drags, keys, the wheel and setValue alike. refresh blocks it, so
    // filling the controls does not write back into the layers.
    connect(slider, &QSlider::valueChanged, this, [this, property](int v) { sliderMoved(property, v); });
    // One step per gesture: a drag records when released.
    connect(slider, &QSlider::sliderReleased, this, [this] { commitFxSlider(m_state); });
}

void LayerEffectsPanel::addColor(const QString& property, const QString& text)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(text, this);
    label->setFixedWidth(70);
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("fx-") + property);
    button->setFixedSize(40, 20);
    // Any property other than "shadowColor" gets the outline tooltip.
    button->setToolTip(property == u"shadowColor" ? tr("Shadow color") : tr("Outline color"));
    button->setAccessibleName(button->toolTip());
    label->setBuddy(button);
    row->addWidget(label);
    row->addWidget(button);
    row->addStretch(1);
    m_layout->addLayout(row);
    m_colors.insert(property, button);
    // The property is captured by value, so each button opens the dialog for its own colour.
    connect(button, &QToolButton::clicked, this, [this, property] { openColorDialog(property); });
}

// Applies every change live; only the recording of a step waits. During a drag isSliderDown is
// true, so the step is recorded once by sliderReleased. An arrow key arrives with the slider up
// and is recorded at once.
void LayerEffectsPanel::sliderMoved(const QString& property, int value)
{
    showValue(property, value);
    applyFxSlider(m_state, property, value);
    // Keys and the wheel change the value without a press: each such change
    // is a finished gesture of its own.
    if (!m_sliders.value(property)->isSliderDown())
        commitFxSlider(m_state);
}

void LayerEffectsPanel::showValue(const QString& property, int value)
{
    // An unknown property has no label and shows nothing.
    if (QLabel* label = m_values.value(property))
        label->setText(QString::number(value) + fxSuffix(property));
}

// The hex is stored both as the button's style and as its "color" property. openColorDialog reads
// that property back as the dialog's starting colour.
void LayerEffectsPanel::showColor(const QString& property, const QString& hex)
{
    if (QToolButton* button = m_colors.value(property)) {
        button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #555; }").arg(hex));
        button->setProperty("color", hex);
    }
}

void LayerEffectsPanel::refresh()
{
    const Layer* layer = m_state.activeLayer();
    if (!layer)
        return;
    // One pass over every registered slider, in the map's key order.
    for (auto it = m_sliders.cbegin(); it != m_sliders.cend(); ++it) {
        const double v = fxValue(layer->fx, it.key());
        // Rounds after clamping, e.g. 12.6 with range 0..40 becomes 13.
        const int shown = int(std::lround(std::clamp(v, double(it.value()->minimum()), double(it.value()->maximum()))));
        // Without the blocker, setValue would reach sliderMoved, apply the value back to every
        // selected layer and record a step.
        const QSignalBlocker block(it.value());
        it.value()->setValue(shown);
        // The label gets the unclamped value, limited only to ±1e6 so the int conversion stays in
        // range.
        showValue(it.key(), int(std::lround(std::clamp(v, -1e6, 1e6))));
    }
    // An empty colour shows as the defaults: black for the shadow, white for the outline.
    showColor(QStringLiteral("shadowColor"),
              layer->fx.shadowColor.isEmpty() ? QStringLiteral("#000000") : layer->fx.shadowColor);
    showColor(QStringLiteral("outlineColor"),
              layer->fx.outlineColor.isEmpty() ? QStringLiteral("#ffffff") : layer->fx.outlineColor);
}

// Snapshots the colour of every selected layer by id before anything changes, so cancelColor can
// undo the live previews.
void LayerEffectsPanel::openColorDialog(const QString& property)
{
    m_colorBackup.clear();
    for (int idx : selectedLayers(m_state)) {
        const Layer& layer = m_state.layers[size_t(idx)];
        m_colorBackup.emplace_back(layer.id(),
                                   property == u"shadowColor" ? layer.fx.shadowColor : layer.fx.outlineColor);
    }
    // Only one dialog exists at a time; a dialog left from an earlier opening is destroyed with
    // its connections.
    delete m_dialog;
    // Starts from the colour showColor last stored on the button.
    m_dialog = new QColorDialog(QColor(m_colors.value(property)->property("color").toString()), this);
    m_dialog->setObjectName(QStringLiteral("fx-color-dialog"));
    connect(m_dialog, &QColorDialog::currentColorChanged, this,
            [this, property](const QColor& c) { previewColor(property, c); });
    connect(m_dialog, &QColorDialog::colorSelected, this,
            [this, property](const QColor& c) { chooseColor(property, c); });
    connect(m_dialog, &QColorDialog::rejected, this, [this, property] { cancelColor(property); });
    // open() returns at once; from here on the three connected signals drive preview, choice and
    // cancel.
    m_dialog->open();
}

void LayerEffectsPanel::previewColor(const QString& property, const QColor& color)
{
    const QString hex = color.name(QColor::HexRgb);
    // Writes the colour into the layers before repainting the button, so a preview is visible on
    // the canvas too.
    applyFxColor(m_state, property, hex);
    showColor(property, hex);
}

void LayerEffectsPanel::chooseColor(const QString& property, const QColor& color)
{
    previewColor(property, color);
    // Clearing the snapshot makes a later cancelColor a no-op, so the chosen colour is never
    // undone.
    m_colorBackup.clear();
    // Records one step for the whole dialog session, however many previews came before.
    commitFxColor(m_state, property);
}

void LayerEffectsPanel::cancelColor(const QString& property)
{
    // Nothing to restore after a choice, or when no layer was selected at opening.
    if (m_colorBackup.empty())
        return;
    // Matches by id rather than index, so layers reordered while the dialog was open still get
    // their own colour back. Layers deleted in the meantime are skipped.
    for (Layer& layer : m_state.layers)
        for (const auto& [id, hex] : m_colorBackup)
            if (layer.id() == id)
                (property == u"shadowColor" ? layer.fx.shadowColor : layer.fx.outlineColor) = hex;
    m_colorBackup.clear();
    // The layers were changed directly, so the canvas is recomposited and the controls refilled
    // here.
    composite(m_state);
    refresh();
}

} // namespace vl
