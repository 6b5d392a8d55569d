// Building the option bar's controls from the options model and keeping
// both in step.
#include "editor/ui/option_bar.h"

#include "editor/tools/tool_options.h"
#include "editor/tools/tool_table.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

namespace vl {

namespace {

// The number box beside a slider is named after it.
QString boxName(const QString& control)
{
    // For a slider named "x" the box is named "x-num"; refresh finds the box inside its holder by
    // this name.
    return control + QStringLiteral("-num");
}

// The buddy ties the caption to its control for mnemonics and for accessibility.
QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

QString readable(const ControlInfo& info)
{
    // The label when there is one, otherwise the tooltip; used for accessible names, tooltips and
    // the colour dialog's title.
    return info.label.isEmpty() ? info.tooltip : info.label;
}

} // namespace

OptionBar::OptionBar(ToolOptions& options, QWidget* parent)
    : QWidget(parent)
    , m_options(options)
{
    setObjectName(QStringLiteral("option-bar"));
    setAccessibleName(tr("Tool options"));
    // Without WA_StyledBackground a plain QWidget would not paint the background and border given
    // in the style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(36);
    // The .arg call fills %1 with the colour for labels whose "hint" property is "warning".
    setStyleSheet(QStringLiteral(
        "QWidget#option-bar { background: #1e1e24; border-bottom: 1px solid #2a2a32; }"
        "QWidget#option-bar QLabel { color: #a8a8b4; font-size: 12px; }"
        "QWidget#option-bar QLabel[hint=\"warning\"] { color: %1; }"
        "QWidget#option-bar QToolButton { color: #e0e0e8; background: #26262c; border: 1px solid #34343e;"
        " border-radius: 4px; padding: 2px 7px; font-size: 12px; }"
        "QWidget#option-bar QToolButton:hover { background: #30303a; }"
        "QWidget#option-bar QToolButton:checked { background: #3a4a8a; border-color: #6b8cff; }"
        "QWidget#option-bar QToolButton:focus, QWidget#option-bar QSpinBox:focus,"
        " QWidget#option-bar QComboBox:focus { border: 1px solid #6b8cff; }"
        "QWidget#option-bar QSpinBox, QWidget#option-bar QComboBox { color: #e0e0e8; background: #26262c;"
        " border: 1px solid #34343e; border-radius: 4px; padding: 1px 4px; font-size: 12px; }"
        "QWidget#option-bar QCheckBox { color: #a8a8b4; font-size: 12px; }")
                      .arg(kWarningColor));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 3, 10, 3);
    layout->setSpacing(0);
    // One hidden widget per option group, in the model's group order; showGroup later makes one of
    // them visible.
    for (const OptionGroup& g : optionGroups()) {
        // The "none" group gets no widget, so showGroup("none") hides every group.
        if (g.id == QStringLiteral("none"))
            continue;
        QWidget* w = buildGroup(g.id);
        w->hide();
        m_groups[g.id] = w;
        layout->addWidget(w);
    }
    layout->addStretch(1);

    // Each model change names its option and only that control is refreshed; the id is kept so the
    // listener can be removed.
    m_listenerId = m_options.addChangeListener([this](const QString& name) { refresh(name); });
}

OptionBar::~OptionBar()
{
    // The listener captures `this`, so it is removed here, and the model cannot call into a
    // destroyed bar.
    m_options.removeChangeListener(m_listenerId);
}

QWidget* OptionBar::groupWidget(const QString& group) const
{
    const auto it = m_groups.find(group);
    // Null for an unknown group, and for "none", which was never built.
    return it == m_groups.end() ? nullptr : it->second;
}

void OptionBar::setControlFilter(ControlFilter filter)
{
    // Every row is refreshed at once, so the new filter takes effect without waiting for a model
    // change; an empty filter lets each control the model marks visible show.
    m_controlFilter = std::move(filter);
    for (const auto& [name, holder] : m_rows)
        refresh(name);
}

void OptionBar::showGroup(const QString& group)
{
    m_shown = group;
    // Only the group whose id matches is shown; an unknown id hides all of them.
    for (const auto& [id, w] : m_groups)
        w->setVisible(id == group);
}

QWidget* OptionBar::buildGroup(const QString& group)
{
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("opt-group-") + group);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Each control of the group, in the model's order, gets its own holder in this row.
    for (const ControlInfo* info : ToolOptions::groupControls(group))
        addControl(row, w, *info);
    return w;
}

void OptionBar::addControl(QHBoxLayout* row, QWidget* groupWidget, const ControlInfo& info)
{
    // Each control sits in a holder of its own so it can be hidden with its
    // caption and number box.
    auto* holder = new QWidget(groupWidget);
    holder->setObjectName(info.name + QStringLiteral("-holder"));
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    // The name is copied because the lambdas below keep it after `info` is out of reach.
    const QString name = info.name;

    switch (info.kind) {
    case ControlKind::Slider: {
        auto* slider = new QSlider(Qt::Horizontal, holder);
        slider->setObjectName(name);
        slider->setRange(info.min, info.max);
        slider->setFixedWidth(100);
        slider->setAccessibleName(readable(info));
        if (!info.tooltip.isEmpty())
            slider->setToolTip(info.tooltip);
        h->addWidget(caption(info.label, slider, holder));
        h->addWidget(slider);
        // The slider writes through setSlider and its number box through setNumberBox; the bar
        // never copies one into the other, and each refresh reads both back from the model.
        connect(slider, &QSlider::valueChanged, this, [this, name](int v) { m_options.setSlider(name, v); });
        if (info.hasNumberBox) {
            auto* box = new QSpinBox(holder);
            box->setObjectName(boxName(name));
            // The box has its own range, boxMin..boxMax, apart from the slider's min..max.
            box->setRange(info.boxMin, info.boxMax);
            box->setAccessibleName(readable(info) + tr(" value"));
            box->setButtonSymbols(QAbstractSpinBox::NoButtons);
            box->setFixedWidth(48);
            h->addWidget(box);
            connect(box, &QSpinBox::valueChanged, this, [this, name](int v) { m_options.setNumberBox(name, v); });
        }
        break;
    }
    case ControlKind::Number: {
        auto* box = new QSpinBox(holder);
        box->setObjectName(name);
        box->setRange(info.min, info.max);
        box->setAccessibleName(readable(info));
        box->setFixedWidth(52);
        h->addWidget(caption(info.label, box, holder));
        h->addWidget(box);
        connect(box, &QSpinBox::valueChanged, this, [this, name](int v) { m_options.setValue(name, v); });
        break;
    }
    case ControlKind::Check: {
        // A non-empty offLabel turns the option into a checkable button whose text refresh
        // switches between label (on) and offLabel (off); otherwise it is a plain checkbox with
        // the label.
        if (!info.offLabel.isEmpty()) {
            auto* toggle = new QToolButton(holder);
            toggle->setObjectName(name);
            toggle->setCheckable(true);
            toggle->setAccessibleName(info.tooltip.isEmpty() ? info.label : info.tooltip);
            toggle->setToolTip(info.tooltip);
            h->addWidget(toggle);
            connect(toggle, &QToolButton::toggled, this, [this, name](bool on) { m_options.setChecked(name, on); });
        } else {
            auto* check = new QCheckBox(info.label, holder);
            check->setObjectName(name);
            check->setAccessibleName(readable(info));
            h->addWidget(check);
            connect(check, &QCheckBox::toggled, this, [this, name](bool on) { m_options.setChecked(name, on); });
        }
        break;
    }
    case ControlKind::Choice: {
        if (info.asButtons) {
            if (!info.label.isEmpty())
                h->addWidget(new QLabel(info.label, holder));
            // QButtonGroup is exclusive by default, so at most one choice is checked; each
            // button's id is its choice index, so a click on the third choice sets the value to 2.
            auto* group = new QButtonGroup(holder);
            group->setObjectName(name);
            for (int i = 0; i < info.choices.size(); ++i) {
                auto* b = new QToolButton(holder);
                b->setObjectName(name + QStringLiteral("-") + QString::number(i));
                b->setText(info.choices[i]);
                b->setAccessibleName(info.choices[i]);
                b->setCheckable(true);
                group->addButton(b, i);
                h->addWidget(b);
            }
            connect(group, &QButtonGroup::idClicked, this, [this, name](int i) { m_options.setValue(name, i); });
        } else {
            auto* combo = new QComboBox(holder);
            combo->setObjectName(name);
            combo->addItems(info.choices);
            combo->setAccessibleName(readable(info));
            if (!info.tooltip.isEmpty())
                combo->setToolTip(info.tooltip);
            if (!info.label.isEmpty())
                h->addWidget(caption(info.label, combo, holder));
            h->addWidget(combo);
            connect(combo, &QComboBox::currentIndexChanged, this, [this, name](int i) {
                // currentIndexChanged sends -1 when the combo is emptied, and that value is not
                // written to the model.
                if (i >= 0)
                    m_options.setValue(name, i);
            });
        }
        break;
    }
    case ControlKind::Button: {
        auto* b = new QToolButton(holder);
        b->setObjectName(name);
        b->setAccessibleName(info.tooltip.isEmpty() ? info.label : info.tooltip);
        b->setToolTip(info.tooltip);
        h->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, name] { m_options.pressButton(name); });
        break;
    }
    case ControlKind::Hint:
    case ControlKind::Label: {
        auto* l = new QLabel(holder);
        l->setObjectName(name);
        if (info.warning)
            l->setProperty("hint", QStringLiteral("warning"));
        if (!info.tooltip.isEmpty())
            l->setToolTip(info.tooltip);
        h->addWidget(l);
        break;
    }
    case ControlKind::Color: {
        auto* swatch = new QToolButton(holder);
        swatch->setObjectName(name);
        swatch->setAccessibleName(readable(info));
        swatch->setToolTip(readable(info));
        swatch->setFixedSize(26, 22);
        if (!info.label.isEmpty())
            h->addWidget(caption(info.label, swatch, holder));
        h->addWidget(swatch);
        const QString title = readable(info);
        connect(swatch, &QToolButton::clicked, this, [this, name, swatch, title] {
            // The dialog opens on the colour in the option's text; a cancelled dialog returns an
            // invalid colour and the option is left as it was, while a pick is stored as
            // "#rrggbb".
            const QColor picked = QColorDialog::getColor(QColor(m_options.text(name)), swatch, title);
            if (picked.isValid())
                m_options.setText(name, picked.name());
        });
        break;
    }
    }
    // Rows are keyed by control name, so a second control with the same name would replace the
    // first one's entry.
    m_rows[name] = holder;
    row->addWidget(holder);
    // The new control is filled from the model after its signals are connected; the signal
    // blocking in refresh keeps this first fill from being written back.
    refresh(name);
}

void OptionBar::refresh(const QString& name)
{
    const ControlInfo* info = ToolOptions::control(name);
    const auto rowIt = m_rows.find(name);
    // Names the model does not know, or that have no row here, are ignored.
    if (!info || rowIt == m_rows.end())
        return;
    QWidget* holder = rowIt->second;
    // The holder may sit in a hidden group: only its own flag is set here.
    holder->setVisible(m_options.visible(name) && (!m_controlFilter || m_controlFilter(*info)));

    switch (info->kind) {
    case ControlKind::Slider:
        if (auto* slider = holder->findChild<QSlider*>(name)) {
            // Without the blocker, setValue would emit valueChanged and write the same value back
            // to the model, which would call refresh again.
            const QSignalBlocker block(slider);
            slider->setValue(m_options.value(name));
        }
        // The number box is found by the name boxName derives from the slider's.
        if (auto* box = holder->findChild<QSpinBox*>(boxName(name))) {
            const QSignalBlocker block(box);
            box->setValue(m_options.numberBox(name));
        }
        break;
    case ControlKind::Number:
        if (auto* box = holder->findChild<QSpinBox*>(name)) {
            const QSignalBlocker block(box);
            box->setValue(m_options.value(name));
        }
        break;
    case ControlKind::Check:
        if (auto* toggle = holder->findChild<QToolButton*>(name)) {
            const QSignalBlocker block(toggle);
            const bool on = m_options.checked(name);
            toggle->setChecked(on);
            // The button's text follows its state: the label when on, offLabel when off.
            toggle->setText(on ? info->label : info->offLabel);
        } else if (auto* check = holder->findChild<QCheckBox*>(name)) {
            const QSignalBlocker block(check);
            check->setChecked(m_options.checked(name));
        }
        break;
    case ControlKind::Choice:
        if (auto* group = holder->findChild<QButtonGroup*>(name)) {
            // A value with no matching button leaves the check as it is; blocking only the button
            // is enough, because idClicked comes from clicks and not from setChecked.
            if (QAbstractButton* b = group->button(m_options.value(name))) {
                const QSignalBlocker block(b);
                b->setChecked(true);
            }
        } else if (auto* combo = holder->findChild<QComboBox*>(name)) {
            // Blocked so that currentIndexChanged does not send the model's own value back to it.
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(m_options.value(name));
        }
        break;
    case ControlKind::Button:
        if (auto* b = holder->findChild<QToolButton*>(name)) {
            const QString t = m_options.text(name);
            // Text from the model overrides the caption; an empty text falls back to the label.
            b->setText(t.isEmpty() ? info->label : t);
        }
        break;
    case ControlKind::Hint:
    case ControlKind::Label:
        if (auto* l = holder->findChild<QLabel*>(name)) {
            const QString t = m_options.text(name);
            l->setText(t.isEmpty() ? info->label : t);
        }
        break;
    case ControlKind::Color:
        // The swatch shows the option's text as its background, for example "#ff0000".
        if (auto* b = holder->findChild<QToolButton*>(name))
            b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #55555f; }")
                                 .arg(m_options.text(name)));
        break;
    }
}

} // namespace vl
