// The command palette's widgets; see command_palette.h.
#include "editor/ui/command_palette.h"

#include "editor/core/editor_state.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace vl {

namespace {

// The box is at most 560 wide and 520 high, set 80 below the top, with 34-high rows; resizeEvent
// shrinks the box for smaller windows.
constexpr int kBoxWidth = 560;
constexpr int kBoxTop = 80;
constexpr int kRowHeight = 34;
constexpr int kBoxMaxHeight = 520;

// The label with its matched characters in bold accent.
QString highlighted(const QString& label, const std::vector<int>& positions)
{
    QString out;
    // Builds HTML one character at a time and escapes each, so a label such as "A<B" shows
    // literally and each matched character is bolded on its own. Positions past the label's end
    // are simply never hit.
    for (int i = 0; i < label.size(); ++i) {
        const QString ch = label.mid(i, 1).toHtmlEscaped();
        const bool hit = std::find(positions.begin(), positions.end(), i) != positions.end();
        out += hit ? QStringLiteral("<b style=\"color:#8fa4ff\">%1</b>").arg(ch) : ch;
    }
    return out;
}

QWidget* rowWidget(const PaletteEntry& e, const std::vector<int>& positions)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("palette-row"));
    // The row lets mouse events through to the list item beneath it, which drives itemEntered for
    // hover and itemClicked for running.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(10);
    auto* icon = new QLabel(e.icon);
    icon->setFixedWidth(22);
    auto* label = new QLabel(highlighted(e.label, positions));
    label->setTextFormat(Qt::RichText);
    auto* category = new QLabel(e.category);
    category->setObjectName(QStringLiteral("palette-category"));
    auto* shortcut = new QLabel(e.shortcut);
    shortcut->setObjectName(QStringLiteral("palette-shortcut"));
    layout->addWidget(icon);
    // Only the label stretches, pushing the category and shortcut to the right edge.
    layout->addWidget(label, 1);
    layout->addWidget(category);
    layout->addWidget(shortcut);
    return row;
}

} // namespace

CommandPalette::CommandPalette(EditorState& state, std::function<std::vector<PaletteEntry>()> tools,
                               std::function<KeyValueStore*()> store, QWidget* window)
    : QWidget(window)
    , m_state(state)
    , m_tools(std::move(tools))
    , m_store(std::move(store))
{
    setObjectName(QStringLiteral("cmd-palette"));
    setAccessibleName(QStringLiteral("Command palette"));
    // Needed for a plain QWidget to paint the sheet's translucent backdrop.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "QWidget#cmd-palette { background: rgba(0, 0, 0, 110); }"
        "QFrame#palette-box { background: #1f1f26; border: 1px solid #44445a; border-radius: 10px; }"
        "QLineEdit#palette-search { background: #111114; color: #e8e8f0; border: 1px solid #34343e;"
        " border-radius: 6px; padding: 7px 10px; font-size: 14px; selection-background-color: #3a4a8a; }"
        "QLineEdit#palette-search:focus { border-color: #6b8cff; }"
        "QLabel { color: #e0e0e8; font-size: 13px; background: transparent; }"
        "QLabel#palette-hint, QLabel#palette-footer, QLabel#palette-category, QLabel#palette-group,"
        " QLabel#palette-empty { color: #8a8a96; font-size: 11px; }"
        "QLabel#palette-shortcut { color: #a8a8b4; font-size: 11px; }"
        "QListWidget { background: transparent; border: none; outline: none; }"
        "QListWidget::item { border-radius: 6px; }"
        "QListWidget::item:selected { background: #2e2e3a; }"));

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("palette-box"));
    m_box = box;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->setSpacing(6);
    auto* top = new QHBoxLayout;
    m_search = new QLineEdit(box);
    m_search->setObjectName(QStringLiteral("palette-search"));
    m_search->setPlaceholderText(QStringLiteral("Type a command…"));
    m_search->setAccessibleName(QStringLiteral("Search commands"));
    auto* hint = new QLabel(QStringLiteral("esc to close"), box);
    hint->setObjectName(QStringLiteral("palette-hint"));
    top->addWidget(m_search, 1);
    top->addWidget(hint);
    layout->addLayout(top);
    m_list = new QListWidget(box);
    m_list->setObjectName(QStringLiteral("palette-list"));
    m_list->setAccessibleName(QStringLiteral("Commands"));
    // The list never takes focus, so keys stay in the search field, where eventFilter handles
    // arrows, Enter and Escape.
    m_list->setFocusPolicy(Qt::NoFocus);
    // Tracking lets itemEntered fire on hover without a button held, so the active row follows the
    // mouse.
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_list, 1);
    m_empty = new QLabel(QStringLiteral("No commands found"), box);
    m_empty->setObjectName(QStringLiteral("palette-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->hide();
    layout->addWidget(m_empty);
    auto* footer = new QHBoxLayout;
    for (const QString& text : {QStringLiteral("↑↓ navigate"), QStringLiteral("↵ run"), QStringLiteral("esc close")}) {
        auto* l = new QLabel(text, box);
        l->setObjectName(QStringLiteral("palette-footer"));
        footer->addWidget(l);
    }
    footer->addStretch(1);
    layout->addLayout(footer);

    m_search->installEventFilter(this);
    // The window is watched so the overlay can follow its resizes; the search field is watched for
    // navigation keys.
    if (window)
        window->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &CommandPalette::refill);
    connect(m_list, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) { setActive(m_list->row(item)); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        setActive(m_list->row(item));
        runActive();
    });
    hide();
}

void CommandPalette::open()
{
    m_state.closeMenus();
    // Entries are rebuilt on every open so newly registered commands and the current tool buttons
    // appear; with no tools callback, no tool entries are added.
    m_entries = paletteEntries(CommandRegistry::instance(), m_tools ? m_tools() : std::vector<PaletteEntry>{});
    m_recent = loadRecent(m_store ? m_store() : nullptr);
    // Signals are blocked while clearing so that refill runs once, below, rather than again from
    // textChanged.
    m_search->blockSignals(true);
    m_search->clear();
    m_search->blockSignals(false);
    refill();
    // The geometry is set before showing so the backdrop covers the whole window at once; raise
    // lifts it above sibling widgets.
    place();
    show();
    raise();
    m_search->setFocus(Qt::ShortcutFocusReason);
}

void CommandPalette::dismiss()
{
    // Already hidden: returns without moving focus.
    if (!isVisible())
        return;
    hide();
    // The keys go back to the document.
    if (parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
}

void CommandPalette::toggle()
{
    if (isOpen())
        dismiss();
    else
        open();
}

void CommandPalette::refill()
{
    const PaletteList list = paletteList(m_entries, m_search->text(), m_recent);
    m_list->clear();
    m_rowEntries.clear();
    // Title rows are unselectable items that also push −1, which keeps m_rowEntries aligned index
    // for index with the list rows.
    auto addTitle = [this](const QString& title) {
        auto* item = new QListWidgetItem(m_list);
        item->setFlags(Qt::NoItemFlags);
        item->setSizeHint(QSize(0, 24));
        auto* label = new QLabel(title);
        label->setObjectName(QStringLiteral("palette-group"));
        label->setContentsMargins(10, 6, 0, 0);
        m_list->setItemWidget(item, label);
        m_rowEntries.push_back(-1);
    };
    // Titles appear only when the field is blank (spaces count as blank) and recent entries exist.
    // Example: recentCount 2 with 5 rows gives "Recent", two rows, "Suggested", three rows, which
    // is seven list rows.
    const bool grouped = list.recentCount > 0 && m_search->text().trimmed().isEmpty();
    for (int i = 0; i < int(list.rows.size()); ++i) {
        if (grouped && i == 0)
            addTitle(QStringLiteral("Recent"));
        if (grouped && i == list.recentCount)
            addTitle(QStringLiteral("Suggested"));
        const PaletteRow& r = list.rows[size_t(i)];
        const PaletteEntry& e = m_entries[size_t(r.entry)];
        auto* item = new QListWidgetItem(m_list);
        item->setSizeHint(QSize(0, kRowHeight));
        item->setData(Qt::AccessibleTextRole, e.label);
        m_list->setItemWidget(item, rowWidget(e, r.highlight));
        m_rowEntries.push_back(r.entry);
    }
    m_empty->setVisible(list.rows.empty());
    m_list->setVisible(!list.rows.empty());
    // When titled, row 0 is "Recent", so the first entry sits at row 1. On an empty list setActive
    // rejects the row and nothing becomes current.
    setActive(grouped ? 1 : 0);
}

void CommandPalette::setActive(int row)
{
    // Out-of-range rows and title rows are ignored, leaving the current row as it was.
    if (row < 0 || row >= int(m_rowEntries.size()) || m_rowEntries[size_t(row)] < 0)
        return;
    m_list->setCurrentRow(row);
    m_list->scrollToItem(m_list->item(row));
}

void CommandPalette::moveActive(int delta)
{
    // Group titles are passed over; the ends stop it.
    for (int row = m_list->currentRow() + delta; row >= 0 && row < int(m_rowEntries.size()); row += delta)
        if (m_rowEntries[size_t(row)] >= 0) {
            setActive(row);
            return;
        }
}

QStringList CommandPalette::shownLabels() const
{
    QStringList out;
    for (int e : m_rowEntries)
        if (e >= 0)
            out << m_entries[size_t(e)].label;
    return out;
}

QStringList CommandPalette::groupTitles() const
{
    QStringList out;
    for (int row = 0; row < int(m_rowEntries.size()); ++row)
        if (m_rowEntries[size_t(row)] < 0)
            out << static_cast<QLabel*>(m_list->itemWidget(m_list->item(row)))->text();
    return out;
}

QString CommandPalette::activeLabel() const
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= int(m_rowEntries.size()) || m_rowEntries[size_t(row)] < 0)
        return {};
    return m_entries[size_t(m_rowEntries[size_t(row)])].label;
}

void CommandPalette::runActive()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= int(m_rowEntries.size()) || m_rowEntries[size_t(row)] < 0)
        return;
    // The entry is copied because a later open() replaces m_entries before the deferred run could
    // read it.
    const PaletteEntry entry = m_entries[size_t(m_rowEntries[size_t(row)])];
    // The recent list is updated and stored before the command runs, even if it then refuses. A
    // null store is passed on to storeRecent as null.
    m_recent = pushRecent(m_recent, entry.label);
    storeRecent(m_store ? m_store() : nullptr, m_recent);
    dismiss();
    // After the palette has gone; a refusal says nothing.
    QTimer::singleShot(0, this, [this, entry] {
        m_state.closeMenus();
        CommandRegistry::instance().run(m_state, entry.commandId, entry.args);
    });
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event)
{
    // Resize is not consumed, so the window still handles it after the overlay is refit.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    // Handled keys return true so the field never sees them; all other keys fall through for
    // typing.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Down:
            moveActive(1);
            return true;
        case Qt::Key_Up:
            moveActive(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            runActive();
            return true;
        case Qt::Key_Escape:
            dismiss();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommandPalette::mousePressEvent(QMouseEvent* event)
{
    // Only the backdrop reaches here: a click beside the box closes it.
    if (!m_box->geometry().contains(event->position().toPoint()))
        dismiss();
    // The click is accepted either way, so it is not passed on to the window beneath.
    event->accept();
}

void CommandPalette::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps a 20-pixel margin on each side. Example: a 500×400 window gives w = 460 at x = 20, and
    // h = min(520, 280) = 280; the height never drops below 160.
    const int w = std::min(kBoxWidth, width() - 40);
    const int h = std::min(kBoxMaxHeight, height() - kBoxTop - 40);
    m_box->setGeometry((width() - w) / 2, kBoxTop, w, std::max(160, h));
}

void CommandPalette::place()
{
    // The overlay covers the parent's whole rect; without a parent it keeps its geometry.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
}

} // namespace vl
