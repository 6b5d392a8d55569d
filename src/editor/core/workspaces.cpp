// Panel table, workspace presets and their persistence.
#include "editor/core/workspaces.h"

#include "editor/core/editor_state.h"
#include "editor/core/kv_store.h"
#include "editor/core/platform.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace vl {

const std::vector<PanelInfo>& panelTable()
{
    // Column order, top to bottom; panelOrder returns the index into this vector. Each row is id,
    // title, hidden and first collapsed state; the table is built once, on first call.
    static const std::vector<PanelInfo> table{
        {QStringLiteral("panel-nav"), QStringLiteral("Navigator"), true, true},
        {QStringLiteral("panel-histogram"), QStringLiteral("Histogram"), true, true},
        {QStringLiteral("panel-color"), QStringLiteral("Color"), false, false},
        {QStringLiteral("panel-layers"), QStringLiteral("Layers"), false, false},
        {QStringLiteral("panel-fx"), QStringLiteral("Layer Effects"), false, false},
        {QStringLiteral("panel-history"), QStringLiteral("History"), false, false},
        {QStringLiteral("panel-channels"), QStringLiteral("Channels"), false, true},
        {QStringLiteral("panel-comps"), QStringLiteral("Layer Comps"), false, true},
        {QStringLiteral("panel-ndfilters"), QStringLiteral("Smart Filters"), false, true},
    };
    return table;
}

const PanelInfo* panelInfo(const QString& id)
{
    // Linear scan; the pointer is into the static table and stays valid for the program's life;
    // null for an unknown id.
    for (const PanelInfo& p : panelTable())
        if (p.id == id)
            return &p;
    return nullptr;
}

int panelOrder(const QString& id)
{
    const auto& table = panelTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].id == id)
            return int(i);
    return -1;
}

const std::vector<BuiltInWorkspace>& builtInWorkspaces()
{
    // Short names become full ids: "nav" → "panel-nav".
    const auto ids = [](std::initializer_list<const char*> shortNames) {
        QStringList out;
        for (const char* n : shortNames)
            out << QStringLiteral("panel-") + QLatin1String(n);
        return out;
    };
    // Each row is name, label, expanded ids, collapsed ids and tool; between its two lists every
    // built-in names each of the nine table panels once.
    static const std::vector<BuiltInWorkspace> table{
        {QStringLiteral("photography"), QStringLiteral("Photography"), ids({"nav", "histogram", "layers", "fx"}),
         ids({"color", "history", "channels", "comps", "ndfilters"}), QStringLiteral("move")},
        {QStringLiteral("design"), QStringLiteral("Design"), ids({"color", "layers", "history", "comps"}),
         ids({"nav", "histogram", "fx", "channels", "ndfilters"}), QStringLiteral("move")},
        {QStringLiteral("retouching"), QStringLiteral("Retouching"),
         ids({"nav", "histogram", "color", "layers", "fx", "history", "channels", "ndfilters"}), ids({"comps"}),
         QStringLiteral("brush")},
        {QStringLiteral("minimal"), QStringLiteral("Minimal"), ids({"layers"}),
         ids({"nav", "histogram", "color", "fx", "history", "channels", "comps", "ndfilters"}), QStringLiteral("move")},
    };
    return table;
}

std::optional<Workspace> findWorkspace(const EditorState& state, const QString& name)
{
    // Built-ins are checked first, so a saved workspace with a built-in's name is never returned.
    for (const BuiltInWorkspace& b : builtInWorkspaces()) {
        if (b.name != name)
            continue;
        Workspace w;
        w.tool = b.tool;
        for (const QString& id : b.expanded)
            w.panels[id] = PanelState{false, false, {}, {}};
        for (const QString& id : b.collapsed)
            w.panels[id] = PanelState{true, false, {}, {}};
        // The current zoom is copied in; loading does not apply it.
        w.zoom = state.zoom;
        return w;
    }
    const auto it = state.workspaces.find(name);
    if (it == state.workspaces.end())
        return std::nullopt;
    return it->second;
}

bool loadWorkspace(EditorState& state, WorkspaceHost& host, const QString& name)
{
    const auto w = findWorkspace(state, name);
    if (!w) {
        state.toast(QStringLiteral("Workspace not found"));
        return false;
    }
    // Panels first, then the tool only when one is set (a stored record may have none), then the
    // active name, menu and toast.
    host.applyPanelStates(w->panels);
    if (!w->tool.isEmpty())
        host.selectTool(w->tool);
    state.activeWorkspace = name;
    host.closeWorkspaceMenu();
    state.toast(QStringLiteral("Workspace: ") + name);
    return true;
}

namespace {

// Storage failures are not the user's concern here: the workspace is still
// usable for this session.
void persist(const EditorState& state, KeyValueStore* store)
{
    // A null or closed store is skipped silently; the in-memory map already holds the change.
    if (store && store->isOpen())
        store->set(QString::fromLatin1(kWorkspacesKey), workspacesToJson(state.workspaces));
}

} // namespace

std::optional<QString> saveWorkspace(EditorState& state, const WorkspaceHost& host, KeyValueStore* store)
{
    // Without a platform there is no prompt, so nothing is saved.
    if (!state.platform)
        return std::nullopt;
    // Numbered from the saved count: with two saved, "My Workspace 3", which may match an existing
    // name and replace it.
    const QString suggested = QStringLiteral("My Workspace %1").arg(state.workspaces.size() + 1);
    const auto answer = state.platform->prompt(QStringLiteral("Workspace name:"), suggested);
    if (!answer || answer->isEmpty())
        return std::nullopt;
    const QString name = *answer;
    Workspace w;
    w.panels = host.panelStates();
    w.tool = state.tool;
    w.zoom = state.zoom;
    state.workspaces[name] = w;
    persist(state, store);
    state.toast(QStringLiteral("Workspace saved: ") + name);
    return name;
}

void resetWorkspace(EditorState& state, WorkspaceHost& host)
{
    PanelStates states;
    // Every table panel gets the default state (expanded, docked, no position) before three are
    // collapsed.
    for (const PanelInfo& p : panelTable())
        states[p.id] = PanelState{};
    for (const char* id : {"panel-channels", "panel-comps", "panel-ndfilters"})
        states[QString::fromLatin1(id)].collapsed = true;
    host.applyPanelStates(states);
    // Neither the tool nor the store is touched.
    state.activeWorkspace = kDefaultWorkspace;
    state.toast(QStringLiteral("Workspace reset"));
}

void deleteWorkspace(EditorState& state, const QString& name, KeyValueStore* store)
{
    // An unknown name removes nothing and skips the store write.
    if (state.workspaces.erase(name) == 0)
        return;
    persist(state, store);
}

void loadSavedWorkspaces(EditorState& state, const KeyValueStore& store)
{
    const auto text = store.get(QString::fromLatin1(kWorkspacesKey));
    if (!text)
        return;
    // Only a parsed object replaces the map, wholly: "{}" empties it, invalid text leaves it.
    if (auto map = workspacesFromJson(*text))
        state.workspaces = std::move(*map);
}

QString workspacesToJson(const WorkspaceMap& map)
{
    QJsonObject root;
    for (const auto& [name, w] : map) {
        QJsonObject panels;
        for (const auto& [id, p] : w.panels) {
            panels.insert(id, QJsonObject{{QStringLiteral("collapsed"), p.collapsed},
                                          {QStringLiteral("detached"), p.detached},
                                          {QStringLiteral("left"), p.left},
                                          {QStringLiteral("top"), p.top}});
        }
        root.insert(name, QJsonObject{{QStringLiteral("panels"), panels},
                                      {QStringLiteral("tool"), w.tool},
                                      {QStringLiteral("zoom"), std::isfinite(w.zoom) ? w.zoom : 1.0}});
    }
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

std::optional<WorkspaceMap> workspacesFromJson(const QString& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    // A parse error or a top-level value that is not an object gives nothing.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    WorkspaceMap map;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // Non-object entries are skipped; a missing or non-object "panels" reads as no panels.
        if (!it.value().isObject())
            continue;
        const QJsonObject record = it.value().toObject();
        Workspace w;
        const QJsonObject panels = record.value(QStringLiteral("panels")).toObject();
        for (auto p = panels.begin(); p != panels.end(); ++p) {
            if (!p.value().isObject())
                continue;
            const QJsonObject o = p.value().toObject();
            PanelState s;
            s.collapsed = o.value(QStringLiteral("collapsed")).toBool();
            s.detached = o.value(QStringLiteral("detached")).toBool();
            s.left = o.value(QStringLiteral("left")).toString();
            s.top = o.value(QStringLiteral("top")).toString();
            w.panels[p.key()] = s;
        }
        w.tool = record.value(QStringLiteral("tool")).toString();
        // A missing or non-number zoom reads as 1; missing flags read false and missing positions
        // empty.
        w.zoom = record.value(QStringLiteral("zoom")).toDouble(1);
        map[it.key()] = std::move(w);
    }
    return map;
}

} // namespace vl
