// The Distribute & Align pop-over.
#include "editor/ui/distribute_align_popover.h"

#include "editor/core/editor_state.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vl {

namespace {

// One option: `value` becomes the button's "value" property and the end of its object name;
// `label` is the UTF-8 text shown on the button.
struct Choice {
    const char* value;
    const char* label;
};

// A caption over a row of exclusive buttons; the first choice starts checked.
QButtonGroup* addChoices(QWidget* parent, QVBoxLayout* layout, const QString& caption, const QString& name,
                         std::initializer_list<Choice> choices)
{
    auto* label = new QLabel(caption, parent);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    auto* group = new QButtonGroup(parent);
    group->setObjectName(name);
    // Button ids count from 0 in list order, so id 0 is the first choice: it starts checked and is
    // the caption's buddy.
    int id = 0;
    for (const Choice& c : choices) {
        auto* b = new QPushButton(QString::fromUtf8(c.label), parent);
        b->setCheckable(true);
        b->setProperty("value", QString::fromLatin1(c.value));
        // For example, group "da-axis" with value "h" gives a button named "da-axis-h".
        b->setObjectName(name + QLatin1Char('-') + QString::fromLatin1(c.value));
        b->setChecked(id == 0);
        // A QButtonGroup is exclusive by default, so checking one button unchecks the rest of its
        // row.
        group->addButton(b, id++);
        row->addWidget(b);
    }
    label->setBuddy(group->button(0));
    layout->addLayout(row);
    return group;
}

// Reads the checked button's "value" property; with no button checked the result is an empty
// string.
QString checkedValue(const QButtonGroup* group)
{
    const QAbstractButton* b = group->checkedButton();
    return b ? b->property("value").toString() : QString();
}

} // namespace

DistributeAlignPopover::DistributeAlignPopover(EditorState& state, QWidget* parent)
    : QFrame(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("distribute-align-popover"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral(
        "QFrame#distribute-align-popover { background: #1f1f26; border: 1px solid #3a3a46; border-radius: 6px; }"
        "QLabel { color: #c8c8d4; font-size: 11px; }"
        "QPushButton { color: #e0e0e8; background: #26262c; border: 1px solid #34343e; border-radius: 4px;"
        " padding: 3px 8px; }"
        "QPushButton:checked { background: #3a4a8a; border-color: #6b8cff; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    auto* title = new QLabel(tr("Distribute & Align"), this);
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 12px; color: #f0f0f6;"));
    layout->addWidget(title);
    // The three groups are read back in this order (axis, cross, spacing) to fill
    // DistributeAlignOptions in options().
    m_axis = addChoices(this, layout, tr("Primary Axis"), QStringLiteral("da-axis"),
                        {{"h", "↔ Horizontal"}, {"v", "↕ Vertical"}});
    m_cross = addChoices(this, layout, tr("Cross-Axis Alignment"), QStringLiteral("da-cross"),
                         {{"start", "Start"}, {"center", "Center"}, {"end", "End"}, {"none", "None"}});
    m_spacing = addChoices(this, layout, tr("Spacing Mode"), QStringLiteral("da-spacing"),
                           {{"gaps", "Equal Gaps"}, {"edges", "Equal Edges"}});
    m_apply = new QPushButton(tr("Apply"), this);
    m_apply->setObjectName(QStringLiteral("da-apply"));
    layout->addWidget(m_apply);
    connect(m_apply, &QPushButton::clicked, this, &DistributeAlignPopover::apply);
    // Starts hidden; toggle() positions and shows it.
    hide();
}

void DistributeAlignPopover::toggle(QWidget* anchor)
{
    if (!isHidden()) {
        hide();
        return;
    }
    // Sized first so that width() in the clamp below is the size the pop-over will show at.
    adjustSize();
    QPoint at(8, 8);
    if (anchor && parentWidget())
        at = anchor->mapTo(parentWidget(), QPoint(0, anchor->height() + 4));
    if (parentWidget())
        at.setX(std::clamp(at.x(), 0, std::max(0, parentWidget()->width() - width())));
    move(at);
    show();
    raise();
}

DistributeAlignOptions DistributeAlignPopover::options() const
{
    return {checkedValue(m_axis), checkedValue(m_cross), checkedValue(m_spacing)};
}

void DistributeAlignPopover::apply()
{
    // The operation refuses fewer than three selected non-group layers with
    // a toast; the pop-over then stays for another try.
    int eligible = 0;
    // Counted before the operation runs, from the selection as it stands: only in-range indices of
    // non-group layers count.
    for (int i : m_state.selectedLayerIdxs)
        if (i >= 0 && i < int(m_state.layers.size()) && !m_state.layers[size_t(i)].isGroup)
            ++eligible;
    distributeAlignAdvanced(m_state, options());
    // Three or more eligible layers is the case the operation accepts, so only then does the
    // pop-over close.
    if (eligible >= 3)
        hide();
}

} // namespace vl
