// History panel rows: label text, highlight of the current entry, dimmed redo
// branch, and restoring on click.
#include "editor/ui/history_panel.h"

#include "editor/core/editor_state.h"
#include "editor/core/history.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vl {

namespace {

const QColor kRowText(0xd8, 0xd8, 0xe0);
const QColor kCurrentBackground(0x3a, 0x4a, 0x8a);

} // namespace

// Sets up the panel's style, builds the heading and the list, wires clicks to restoring, and calls
// rebuild once so the rows match the history as soon as the panel exists.
HistoryPanel::HistoryPanel(EditorState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("history-panel"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(220);
    setStyleSheet(QStringLiteral(
        "QWidget#history-panel { background: #18181c; border-left: 1px solid #2a2a32; }"
        "QLabel#history-head { color: #e8e8f0; font-weight: 600; font-size: 12px; padding: 8px 10px 4px 10px; }"
        "QListWidget#history-list { background: transparent; border: none; font-size: 12px; outline: none; }"
        "QListWidget#history-list::item { padding: 4px 10px; }"));

    m_head = new QLabel(tr("History"), this);
    m_head->setObjectName(QStringLiteral("history-head"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("history-list"));
    m_list->setAccessibleName(tr("History"));
    // The current entry is shown by the background and font that rebuild sets, not by selection,
    // and the list never takes the keyboard focus.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_head->setBuddy(m_list);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_head);
    layout->addWidget(m_list, 1);

    // A click restores that step; the comment in rebuild says the restore rebuilds the list while
    // the click is still being delivered.
    connect(m_list, &QListWidget::itemClicked, this, &HistoryPanel::rowClicked);
    rebuild();
}

void HistoryPanel::rebuild()
{
    // Rows are reused rather than recreated: a click's restore rebuilds the
    // list while the view is still delivering that click to its item.
    m_rebuilding = true;
    const int count = int(m_state.history.size());
    // Trims or grows the list to one row per history entry; for example, 7 rows and 5 entries
    // deletes the last two, and the deleted items are owned by this code once takeItem returns
    // them.
    while (m_list->count() > count)
        delete m_list->takeItem(m_list->count() - 1);
    while (m_list->count() < count)
        new QListWidgetItem(m_list);
    // Rows after this index form the redo branch; with historyIdx 2 of 5 entries, rows 3 and 4 are
    // dimmed, and an index of -1 would dim them all.
    const int current = m_state.historyIdx;
    for (int i = 0; i < count; ++i) {
        QListWidgetItem* item = m_list->item(i);
        item->setText(m_state.history[size_t(i)].label);
        // rowClicked reads the step index from this role.
        item->setData(Qt::UserRole, i);
        QColor text = kRowText;
        if (i > current)
            text.setAlphaF(float(kRedoOpacity));
        item->setForeground(text);
        // A default brush clears a highlight that a reused row kept from an earlier rebuild.
        item->setBackground(i == current ? QBrush(kCurrentBackground) : QBrush());
        QFont f = m_list->font();
        f.setWeight(i == current ? QFont::DemiBold : QFont::Normal);
        item->setFont(f);
    }
    m_list->scrollToBottom();
    m_rebuilding = false;
}

void HistoryPanel::rowClicked(QListWidgetItem* item)
{
    // Clicks that arrive while rows are being rewritten are ignored.
    if (m_rebuilding || !item)
        return;
    const int index = item->data(Qt::UserRole).toInt();
    restoreHistory(m_state, index);
}

} // namespace vl
