// Menus built from the menu layout; see command_menu.h.
#include "editor/ui/command_menu.h"

#include "editor/core/editor_state.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QWidgetAction>

namespace vl {

namespace {

// Name of the action property that marks an item's tone. rebuild sets it to "warning" or "accent",
// and paintEvent reads it back to choose the text colour. An empty value means a plain item.
const char* const kTone = "vl-tone";
const QColor kAccent(0x8f, 0xa4, 0xff);
const QColor kWarning(0xff, 0x6b, 0x6b);
// These two repeat the style sheet's menu and selected-item backgrounds, so paintEvent's overpaint
// blends with what the sheet drew.
const QColor kMenuBackground(0x1f, 0x1f, 0x26);
const QColor kItemSelected(0x2e, 0x2e, 0x3a);
// The sheet's item padding, plus the frame and the menu's own padding.
constexpr int kItemPadLeft = 14;
// The right inset for the shortcut text in paintEvent; 22 matches the right padding in the sheet's
// QMenu::item rule.
constexpr int kItemPadRight = 22;

// The title with its access key marked: the first letter, except where two
// titles share it (File and Filter).
QString mnemonicTitle(const QString& title)
{
    // Only "Filter" is special-cased; every other title gets "&" before its first letter, so
    // "Edit" becomes "&Edit".
    if (title == QLatin1String("Filter"))
        return QStringLiteral("Fil&ter");
    return u'&' + title;
}

} // namespace

QString commandMenuStyleSheet()
{
    return QStringLiteral("QMenu { background: #1f1f26; color: #e0e0e8; border: 1px solid #34343e; padding: 4px; }"
                          "QMenu::item { padding: 5px 22px 5px 14px; border-radius: 4px; }"
                          "QMenu::item:selected { background: #2e2e3a; }"
                          "QMenu::item:disabled { color: #6a6a76; }"
                          "QMenu::separator { height: 1px; background: #2a2a32; margin: 4px 6px; }"
                          "QLabel#menu-heading { color: #8a8a96; font-size: 11px; font-weight: 600;"
                          " padding: 6px 14px 2px 14px; background: transparent; }");
}

CommandMenu::CommandMenu(EditorState& state, const MenuDef& def, QWidget* parent)
    : QMenu(def.title, parent)
    , m_state(state)
    , m_def(def)
{
    setStyleSheet(commandMenuStyleSheet());
    setToolTipsVisible(true);
    // Rebuilding on aboutToShow re-reads each command's enabled rule at every opening. The call
    // just below fills the menu right away, so item() and isEmpty() work before it is ever opened.
    connect(this, &QMenu::aboutToShow, this, &CommandMenu::rebuild);
    rebuild();
}

void CommandMenu::setArgs(const QString& commandId, const CommandArgs& args)
{
    // Arguments are kept per command id, and a later call replaces the earlier set. The menu is
    // rebuilt at once so that the triggered lambdas capture the new values.
    m_args[commandId] = args;
    rebuild();
}

void CommandMenu::rebuild()
{
    // Clearing drops the old actions and heading captions, so repeated rebuilds never pile up
    // items.
    clear();
    const CommandRegistry& registry = CommandRegistry::instance();
    // Starting at -1 means no separator goes before the first item. After that, one goes in each
    // time the group number changes: groups 0, 0, 1 give a single separator before the third item.
    int group = -1;
    for (const MenuItem& item : availableItems(m_def, registry)) {
        if (group >= 0 && item.group != group)
            addSeparator();
        group = item.group;
        if (!item.heading.isEmpty()) {
            // A heading is a caption, never a stop of the keyboard.
            auto* caption = new QWidgetAction(this);
            auto* label = new QLabel(item.heading);
            label->setObjectName(QStringLiteral("menu-heading"));
            caption->setDefaultWidget(label);
            caption->setEnabled(false);
            addAction(caption);
        }
        // The tab puts the shortcut text in the right-hand column; the keys
        // themselves are the key handler's.
        QAction* a = addAction(item.shortcut.isEmpty() ? item.label : item.label + u'\t' + item.shortcut);
        a->setToolTip(item.tooltip);
        a->setEnabled(registry.isEnabled(m_state, item.commandId));
        if (item.accent || item.warning)
            a->setProperty(kTone, item.warning ? QStringLiteral("warning") : QStringLiteral("accent"));
        CommandArgs args = item.args;
        // Arguments from setArgs overlay the layout's own arguments key by key; a name present in
        // both takes the setArgs value.
        if (const auto extra = m_args.find(item.commandId); extra != m_args.end())
            for (const auto& [name, value] : extra->second)
                args[name] = value;
        // The id and arguments are captured by value, so each action keeps its own copy after the
        // loop's item is gone. Menus are closed before the command runs.
        connect(a, &QAction::triggered, this, [this, id = item.commandId, args] {
            m_state.closeMenus();
            // Refusals (a rule that changed since the menu opened) say
            // nothing: the item was shown disabled.
            CommandRegistry::instance().run(m_state, id, args);
        });
    }
}

QAction* CommandMenu::item(const QString& label) const
{
    // Compares only the text before the tab, so "Undo\tCtrl+Z" matches "Undo". Separators are
    // skipped and the first match wins.
    for (QAction* a : actions())
        if (a->text().section(u'\t', 0, 0) == label && !a->isSeparator())
            return a;
    return nullptr;
}

void CommandMenu::popupInside(const QPoint& globalPos, const QWidget* window, int margin)
{
    // Polishing first applies the style sheet, so sizeHint includes the sheet's padding and
    // border.
    ensurePolished();
    const QSize size = sizeHint();
    const QRect area = QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).adjusted(margin, margin, -margin, -margin);
    QPoint at = globalPos;
    // Clamps x into [area.left, area.right − width]; if the menu is wider than the area, the left
    // edge wins. Example: area 8..792, width 200, requested x 700 → min(700, 592) = 592.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() - size.height())));
    popup(at);
}

void CommandMenu::paintEvent(QPaintEvent* event)
{
    // The base class paints everything first. Only enabled toned items are painted over, so
    // disabled ones keep the sheet's grey.
    QMenu::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font());
    for (QAction* a : actions()) {
        const QString tone = a->property(kTone).toString();
        if (tone.isEmpty() || !a->isEnabled())
            continue;
        const QRect r = actionGeometry(a);
        if (!r.intersects(event->rect()))
            continue;
        // The item's own background (as the sheet draws it) under the text.
        p.setPen(Qt::NoPen);
        // Refilling the rounded rect with the matching background hides the base class's text; the
        // radius of 4 matches the sheet's border-radius.
        p.setBrush(a == activeAction() ? kItemSelected : kMenuBackground);
        p.drawRoundedRect(r, 4, 4);
        p.setPen(tone == QLatin1String("warning") ? kWarning : kAccent);
        const QRect text = r.adjusted(kItemPadLeft, 0, -kItemPadRight, 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, a->text().section(u'\t', 0, 0));
        // Everything after the tab goes right-aligned. For an item without a shortcut that section
        // is empty, so nothing is drawn.
        p.drawText(text, Qt::AlignVCenter | Qt::AlignRight, a->text().section(u'\t', 1));
    }
}

EditorMenuBar::EditorMenuBar(EditorState& state, QWidget* parent)
    : QMenuBar(parent)
{
    setObjectName(QStringLiteral("menu-bar"));
    setAccessibleName(QStringLiteral("Menu bar"));
    // Keeps the bar drawn by Qt inside the window instead of a platform menu bar, so the style
    // sheet and object names apply.
    setNativeMenuBar(false);
    setStyleSheet(QStringLiteral("QMenuBar { background: transparent; color: #e0e0e8; font-size: 13px; }"
                                 "QMenuBar::item { padding: 4px 10px; border-radius: 5px; background: transparent; }"
                                 "QMenuBar::item:selected, QMenuBar::item:pressed { background: #2e2e3a; }"));
    for (const MenuDef& def : menuBarLayout()) {
        auto* menu = new CommandMenu(state, def, this);
        // Object names come from the lowercased layout title: "File" gives "menu-file" for the
        // title action and "menu-file-items" for the menu itself.
        const QString id = def.title.toLower();
        menu->setObjectName(QStringLiteral("menu-") + id + QStringLiteral("-items"));
        // "&File": Alt+F opens it and the letter is underlined.
        menu->setTitle(mnemonicTitle(def.title));
        QAction* title = addMenu(menu);
        title->setObjectName(QStringLiteral("menu-") + id);
        m_menus.push_back(menu);
    }
    refresh();
}

void EditorMenuBar::refresh()
{
    for (CommandMenu* m : m_menus) {
        m->rebuild();
        // A menu left with no items after the rebuild has its title hidden, not disabled.
        m->menuAction()->setVisible(!m->isEmpty());
    }
}

void EditorMenuBar::showEvent(QShowEvent* event)
{
    // Features registered since the last time may fill an empty menu.
    refresh();
    QMenuBar::showEvent(event);
}

CommandMenu* EditorMenuBar::menuTitled(const QString& title) const
{
    // Compares against the layout title, not the mnemonic one, so "Filter" is found rather than
    // "Fil&ter".
    for (CommandMenu* m : m_menus)
        if (m->definition().title == title)
            return m;
    return nullptr;
}

void EditorMenuBar::openFirstMenu()
{
    for (CommandMenu* m : m_menus)
        if (m->menuAction()->isVisible()) {
            // Hidden titles are skipped; if every menu is empty, nothing opens.
            setActiveAction(m->menuAction());
            return;
        }
}

void EditorMenuBar::closeMenus()
{
    for (CommandMenu* m : m_menus)
        if (m->isVisible())
            m->hide();
}

} // namespace vl
