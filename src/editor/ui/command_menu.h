// Menus made from the menu layout: the menu bar of the editor's top bar and
// the two context menus. Every item runs its command through the registry;
// items show only when their command is registered, and are enabled by the
// command's rule, checked again each time the menu opens.
#pragma once

#include "editor/core/menu_layout.h"

#include <QMenu>
#include <QMenuBar>

namespace vl {

struct EditorState;

class CommandMenu : public QMenu {
    Q_OBJECT
public:
    // `def` must outlive the menu (the layout's menus are static).
    CommandMenu(EditorState& state, const MenuDef& def, QWidget* parent = nullptr);

    // Extra arguments for the items of `commandId` (the clicked layer row).
    void setArgs(const QString& commandId, const CommandArgs& args);
    // Rebuilds the items from the registry (also done when the menu opens).
    void rebuild();
    // The item with this label (without its shortcut text), or null.
    QAction* item(const QString& label) const;
    const MenuDef& definition() const { return m_def; }

    // Opens at `globalPos`, moved left and up so it stays `margin` units
    // inside `window`.
    void popupInside(const QPoint& globalPos, const QWidget* window, int margin = 8);

protected:
    // Accent and warning items are redrawn in their colour (the style
    // sheet's one text colour would win over a per-item palette).
    void paintEvent(QPaintEvent* event) override;

private:
    EditorState& m_state;
    const MenuDef& m_def;
    std::map<QString, CommandArgs> m_args;
};

// The top bar's menus File … View: click opens and closes, hovering switches
// while one is open, Alt with a title's underlined letter and F10 open them
// from the keyboard, arrows move. A menu none of whose items is built yet
// shows no title.
class EditorMenuBar : public QMenuBar {
    Q_OBJECT
public:
    EditorMenuBar(EditorState& state, QWidget* parent = nullptr);
    // "File", "Edit"…
    CommandMenu* menuTitled(const QString& title) const;
    const std::vector<CommandMenu*>& menus() const { return m_menus; }
    // F10: opens the first menu.
    void openFirstMenu();
    // Hides whichever menu is open.
    void closeMenus();
    // Rebuilds the menus; a menu with no item built yet has no title.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<CommandMenu*> m_menus;
};

// The shared look of the command menus.
QString commandMenuStyleSheet();

} // namespace vl
