// The panel table of the right-hand column and workspace presets: the
// panels' ids, titles and first states, the workspace record, the four
// built-ins, and loading, saving, resetting and deleting workspaces. The shell
// owns the panels; it hands their states over as a PanelStates map and takes
// back the one to apply, so everything here runs without widgets.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace vl {

struct EditorState;
class KeyValueStore;

// One row of the panel column's table, top to bottom.
struct PanelInfo {
    QString id;
    QString title;
    bool hidden = false;
    bool collapsed = false;
};
const std::vector<PanelInfo>& panelTable();
const PanelInfo* panelInfo(const QString& id);
// The row of `id` in the table, or -1 for an id the table does not know.
int panelOrder(const QString& id);

// What a workspace remembers of one panel. `left` and `top` are position
// texts ("120px"), empty while docked.
struct PanelState {
    bool collapsed = false;
    bool detached = false;
    QString left;
    QString top;
    bool operator==(const PanelState&) const = default;
};
using PanelStates = std::map<QString, PanelState>;

// A workspace: panel states, the tool to select and the zoom when saved
// (kept for the record; loading leaves the zoom alone).
struct Workspace {
    PanelStates panels;
    QString tool;
    double zoom = 1;
    bool operator==(const Workspace&) const = default;
};
using WorkspaceMap = std::map<QString, Workspace>;

inline constexpr const char* kWorkspacesKey = "vl_workspaces";
inline const QString kDefaultWorkspace = QStringLiteral("default");

struct BuiltInWorkspace {
    QString name;
    QString label;
    QStringList expanded; // panel ids
    QStringList collapsed;
    QString tool;
};
const std::vector<BuiltInWorkspace>& builtInWorkspaces();

// What the shell does for the workspace operations.
class WorkspaceHost {
public:
    virtual ~WorkspaceHost() = default;
    // Every panel's current state.
    virtual PanelStates panelStates() const = 0;
    // Puts the listed panels in the given states; others keep theirs.
    virtual void applyPanelStates(const PanelStates& states) = 0;
    virtual void selectTool(const QString& toolId) = 0;
    // The workspace menu closes after a load.
    virtual void closeWorkspaceMenu() {}
};

// Built-in names first, then saved ones. A built-in yields only the panels it
// lists, each docked and collapsed or expanded.
std::optional<Workspace> findWorkspace(const EditorState& state, const QString& name);

// Applies the named workspace through the host, makes it the active one and
// toasts "Workspace: " + name; an unknown name toasts "Workspace not found".
bool loadWorkspace(EditorState& state, WorkspaceHost& host, const QString& name);
// Asks for a name (default "My Workspace " + (count + 1)); stores every
// panel's state, the tool and the zoom under it, replacing a workspace of the
// same name, persists the map to `store` (which may be null; write errors are
// ignored) and toasts "Workspace saved: " + name. Cancel or an empty name does
// nothing. Returns the name saved.
std::optional<QString> saveWorkspace(EditorState& state, const WorkspaceHost& host, KeyValueStore* store);
// Every panel expanded and docked, then Channels, Layer Comps and Smart
// Filters collapsed; the active workspace is "default"; toasts "Workspace reset".
void resetWorkspace(EditorState& state, WorkspaceHost& host);
// Removes a saved workspace and persists the map.
void deleteWorkspace(EditorState& state, const QString& name, KeyValueStore* store);
// Reads the saved map from the store; a missing or invalid value leaves the
// state's map as it is.
void loadSavedWorkspaces(EditorState& state, const KeyValueStore& store);

// The stored JSON: {"name": {"panels": {"panel-nav": {"collapsed": true,
// "detached": false, "left": "", "top": ""}, ...}, "tool": "move", "zoom": 1}}.
QString workspacesToJson(const WorkspaceMap& map);
// Nothing when the text is not a JSON object; malformed entries are skipped.
std::optional<WorkspaceMap> workspacesFromJson(const QString& json);

} // namespace vl
