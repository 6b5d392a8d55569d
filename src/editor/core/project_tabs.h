// Project tabs: restoring a parked document, new tab, switch, close and
// rename, and the project id each tab's document is auto-saved under.
#pragma once

#include <QString>

namespace vl {

struct EditorState;
struct TabEntry;
class ToolOptions;

// "proj_" + milliseconds since 1970 + "_" + six random base-36 characters.
QString newProjectId();

// The project id of tab `index` (giving it one when it has none yet); empty
// for an index outside the tab list.
QString projectIdAt(EditorState& state, int index);
// The active tab's project id, made when missing; empty without tabs.
QString activeProjectId(EditorState& state);
// Puts another document's id on the active tab (a project file load, a
// reopened recent project). Nothing without tabs.
void setActiveProjectId(EditorState& state, const QString& id);

// VL._restoreProject: makes the entry's document the open document (size,
// layers rebuilt with every field, active layer, view, colours), clears
// history, selection and mask editing, and records "Open".
void restoreProject(EditorState& state, const TabEntry& entry);

// VL.newTab: parks the open document, adds "Untitled <n>" with a white
// 1200 x 800 Background, records "New Document", selects the move tool and
// shows "New project: <name>". The move tool is selected through `options`
// when given (the shell's tool options), else only state.tool is set.
void newTab(EditorState& state, ToolOptions* options = nullptr);

// VL.switchTab: parks the open document in its tab and restores tab
// `index`. Nothing for the active index or one outside the list.
void switchTab(EditorState& state, int index, ToolOptions* options = nullptr);

// VL.closeTab: "Cannot close the last tab" with one tab; otherwise removes
// the entry, restoring the tab that takes the active one's place.
void closeTab(EditorState& state, int index);

// Renames tab `index` to the trimmed name; false (nothing changed) for an
// empty name or an index outside the list.
bool renameTab(EditorState& state, int index, const QString& name);

// The active tab's name, or `fallback` without tabs or with an empty name.
QString activeTabName(const EditorState& state, const QString& fallback = QStringLiteral("Untitled"));

} // namespace vl
