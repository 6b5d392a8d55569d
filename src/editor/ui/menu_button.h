// A menu title of the editor's top bar: a button opening a menu of items,
// each with the shortcut text it shows. The key presses belong to the scope
// widget (the editor screen), so they act only while it shows, and never
// while a text field has the focus.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace vl {

class MenuButton : public QObject {
    Q_OBJECT
public:
    // `id` names the objects ("menu-<id>", "menu-<id>-items").
    MenuButton(QWidget* scope, const QString& title, const QString& id);

    QToolButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu; }
    // The menu item with this label (without its shortcut), or null.
    QAction* item(const QString& label) const;
    // The scope's shortcut action of that item, or null.
    QAction* shortcutAction(const QString& label) const;

    // Appends an item; `keys` is a portable key sequence or empty.
    QAction* addItem(const QString& label, const QString& keys, std::function<void()> run,
                     bool separatorBefore = false);

    // The menus' look, shared with the context menus.
    static QString styleSheet();

private:
    QWidget* m_scope = nullptr;
    QToolButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
    std::vector<QAction*> m_items;
    std::vector<QAction*> m_shortcuts;
};

} // namespace vl
