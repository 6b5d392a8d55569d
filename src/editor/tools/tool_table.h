// The static description of the tools: the tool bar's order with its
// separators and the Remove Background button, each tool's tooltip, shortcut,
// option group and cursor, and which tools each option group serves.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace vl {

struct ToolInfo {
    QString id;
    QString tooltip;   // the button's title; empty for tools without a button
    QString key;       // single-letter shortcut, lower case; empty when none
    QString group;     // option group id (see optionGroups())
    QString cursor;    // "move", "crosshair", "text", "zoom-in", "grab", "default"
    bool hasOutline;   // the brush outline follows the pointer
    bool hasButton;    // shown in the tool bar
    bool pressEnds;    // a press does its work at once and starts no drag
};

// One slot of the tool bar, top to bottom.
struct ToolBarItem {
    enum Kind { Tool, Separator, RemoveBgButton };
    Kind kind;
    QString toolId; // for Kind::Tool
};

struct OptionGroup {
    QString id;
    QStringList tools;
};

inline const QString kRemoveBgButtonText = QStringLiteral("✦ Remove Background");
inline const QString kRemoveBgButtonTooltip = QStringLiteral("✦ Remove Background");

// Every tool: the 29 of the tool bar in its order, then transform,
// straighten and remove-bg, which have no button.
const std::vector<ToolInfo>& toolTable();
// Null for an unknown id.
const ToolInfo* toolInfo(const QString& id);
// The tool bar: tools with a button, separators and the Remove Background button.
const std::vector<ToolBarItem>& toolBarLayout();
// The option groups in option-bar order; "none" lists the tools without options.
const std::vector<OptionGroup>& optionGroups();
// The option group of a tool ("none" for an unknown id).
QString optionGroupFor(const QString& toolId);
// The id shown in the status bar: "-" becomes a space and each word is
// capitalised ("select-rect" -> "Select Rect").
QString statusToolName(const QString& toolId);
// The tool a shortcut letter selects, or an empty string.
QString toolForKey(const QString& key);

} // namespace vl
