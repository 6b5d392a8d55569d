// Where commands stand in the menus: the menu bar's menus in their order and
// the two context menus. Each item names a command of the registry and the
// arguments it runs with; an item whose command is not registered (its
// feature is not built) is left out, and a separator shows only between
// groups that both have items.
#pragma once

#include "editor/core/command_registry.h"

#include <QString>
#include <vector>

namespace vl {

struct MenuItem {
    QString label;     // as shown, without the shortcut text
    QString commandId; // the registry's id
    CommandArgs args;  // fixed arguments ("rotateCanvas" with degrees=90)
    QString shortcut;  // shown right-aligned; may be empty
    int group = 0;     // items of one group stand between the same separators
    QString heading;   // a section heading shown before this item (not clickable)
    QString tooltip;
    bool accent = false; // drawn in the accent colour
    bool warning = false; // drawn in the warning red
};

struct MenuDef {
    QString title; // "File", "Edit"...; "canvas" and "layer" for the context menus
    QString icon;  // the palette's icon for its items
    std::vector<MenuItem> items;
};

// The menu bar's menus, left to right, every item the editor has a place
// for (built or not).
const std::vector<MenuDef>& menuBarLayout();
// The secondary-click menus of the document view and of a layer row.
const MenuDef& canvasContextMenu();
const MenuDef& layerContextMenu();

// The items of `menu` whose commands are registered, in order.
std::vector<MenuItem> availableItems(const MenuDef& menu, const CommandRegistry& registry);

} // namespace vl
