// Menu titles of the top bar and their shortcut actions.
#include "editor/ui/menu_button.h"

#include "editor/ui/tool_bar.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

namespace vl {

// The MenuButton is a child of the scope, the button is parented to the scope, the menu to the
// button and each shortcut action to the scope, so all of them are destroyed with the scope.
MenuButton::MenuButton(QWidget* scope, const QString& title, const QString& id)
    : QObject(scope)
    , m_scope(scope)
{
    m_button = new QToolButton(scope);
    m_button->setText(title);
    m_button->setObjectName(QStringLiteral("menu-") + id);
    m_button->setAccessibleName(title);
    m_button->setToolTip(title + QStringLiteral(" menu"));
    m_button->setCursor(Qt::PointingHandCursor);
    // InstantPopup opens the menu on the first press rather than needing a hold or a separate
    // arrow.
    m_button->setPopupMode(QToolButton::InstantPopup);
    // No drop-down arrow: it reads as a menu title.
    m_button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));

    // Parented to the button, so the menu goes when the button goes.
    m_menu = new QMenu(m_button);
    m_menu->setObjectName(QStringLiteral("menu-") + id + QStringLiteral("-items"));
    m_menu->setStyleSheet(styleSheet());
    m_button->setMenu(m_menu);
}

QString MenuButton::styleSheet()
{
    return QStringLiteral("QMenu { background: #1f1f26; color: #e0e0e8; border: 1px solid #34343e; padding: 4px; }"
                          "QMenu::item { padding: 5px 22px 5px 14px; border-radius: 4px; }"
                          "QMenu::item:selected { background: #2e2e3a; }"
                          "QMenu::item:disabled { color: #6a6a76; }"
                          "QMenu::separator { height: 1px; background: #2a2a32; margin: 4px 6px; }");
}

QAction* MenuButton::addItem(const QString& label, const QString& keys, std::function<void()> run,
                             bool separatorBefore)
{
    const QKeySequence sequence(keys);
    if (separatorBefore)
        m_menu->addSeparator();

    // The menu's item shows the shortcut; a click on it always runs.
    QAction* item = m_menu->addAction(label);
    item->setShortcut(sequence);
    // WidgetShortcut keeps this action's keys to the menu widget itself, so the window-wide key
    // press belongs only to the scope's action added below.
    item->setShortcutContext(Qt::WidgetShortcut);
    // `run` is copied into each lambda, so neither the item nor its shortcut relies on the caller
    // keeping the callable alive.
    connect(item, &QAction::triggered, this, [run] { run(); });
    m_items.push_back(item);

    // The key press is the scope's, and a text field keeps its keys.
    if (!sequence.isEmpty()) {
        // Only keys that parse to a non-empty sequence get a scope action; for an empty `keys`,
        // shortcutAction later returns null for this label.
        auto* shortcut = new QAction(label, m_scope);
        shortcut->setShortcut(sequence);
        shortcut->setShortcutContext(Qt::WindowShortcut);
        // Holding the keys down runs the command once, not once per auto-repeat.
        shortcut->setAutoRepeat(false);
        m_scope->addAction(shortcut);
        connect(shortcut, &QAction::triggered, this, [run] {
            // Focus is checked at press time, so keys typed while a text field has focus are left
            // to that field.
            if (isTextEntry(QApplication::focusWidget()))
                return;
            run();
        });
        m_shortcuts.push_back(shortcut);
    }
    return item;
}

QAction* MenuButton::item(const QString& label) const
{
    // A linear search in insertion order that compares the plain label; with duplicate labels the
    // first one added wins.
    for (QAction* a : m_items)
        if (a->text() == label)
            return a;
    return nullptr;
}

QAction* MenuButton::shortcutAction(const QString& label) const
{
    // The same search over the scope actions, which exist only for items that were given keys.
    for (QAction* a : m_shortcuts)
        if (a->text() == label)
            return a;
    return nullptr;
}

} // namespace vl
