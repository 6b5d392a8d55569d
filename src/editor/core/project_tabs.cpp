// Project tabs and project ids; see project_tabs.h.
#include "editor/core/project_tabs.h"

#include "editor/core/colors.h"
#include "editor/core/compositor.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/tools/viewport.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace vl {

namespace {

bool validTab(const EditorState& state, int index)
{
    return index >= 0 && index < int(state.projects.size());
}

// Keeps the id list as long as the tab list: tabs appended by other code
// (the new-document sequence) hold a new document, so they get new ids.
void syncIds(EditorState& state)
{
    // resize both pads with empty ids and cuts extra ones, so afterwards tabProjectIds[i] lines up
    // with projects[i]; each empty slot then gets its own fresh id.
    state.tabProjectIds.resize(state.projects.size());
    for (QString& id : state.tabProjectIds)
        if (id.isEmpty())
            id = newProjectId();
}

void parkOpenDocument(EditorState& state)
{
    // Skipped when no tab is active or the open document has no layers, so an empty document never
    // overwrites a stored tab entry.
    if (validTab(state, state.activeTabIdx) && !state.layers.empty())
        state.projects[size_t(state.activeTabIdx)] = snapshotOpenDocument(state);
}

void selectMoveTool(EditorState& state, ToolOptions* options)
{
    if (options)
        setTool(state, *options, QStringLiteral("move"));
    else
        selectTool(state, QStringLiteral("move"));
}

} // namespace

// Each of the six characters is an index 0..35 from bounded(36) into the 36 digits and letters, so
// two ids made in the same millisecond differ unless all six draws match (1 in 36^6).
QString newProjectId()
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    return QStringLiteral("proj_%1_%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(suffix);
}

QString projectIdAt(EditorState& state, int index)
{
    if (!validTab(state, index))
        return {};
    // syncIds runs only after the index check and may give ids to every tab lacking one, not just
    // tab index, which is why state is not const.
    syncIds(state);
    return state.tabProjectIds[size_t(index)];
}

QString activeProjectId(EditorState& state)
{
    return projectIdAt(state, state.activeTabIdx);
}

void setActiveProjectId(EditorState& state, const QString& id)
{
    if (!validTab(state, state.activeTabIdx))
        return;
    syncIds(state);
    // An empty id is replaced by a fresh one, so the active tab never holds an empty id.
    state.tabProjectIds[size_t(state.activeTabIdx)] = id.isEmpty() ? newProjectId() : id;
}

void restoreProject(EditorState& state, const TabEntry& entry)
{
    state.docW = entry.docW;
    state.docH = entry.docH;
    state.layers = rebuiltLayers(entry.layers);
    // last is 0 for an empty layer list, so activeLayerIdx 5 with three layers becomes 2, and any
    // index with no layers becomes 0.
    const int last = std::max(0, int(state.layers.size()) - 1);
    state.activeLayerIdx = std::clamp(entry.activeLayerIdx, 0, last);
    state.selectedLayerIdxs = {state.activeLayerIdx};
    state.selectionOrder = {state.activeLayerIdx};
    state.zoom = entry.zoom;
    state.panX = entry.panX;
    state.panY = entry.panY;
    // Through the colour operations, so the swatches and the picker follow.
    setFgColor(state, entry.fgColor.isEmpty() ? QStringLiteral("#ffffff") : entry.fgColor);
    setBgColor(state, entry.bgColor.isEmpty() ? QStringLiteral("#000000") : entry.bgColor);

    // History is emptied before the final pushHistory, so "Open" becomes the restored document's
    // only history entry.
    state.history.clear();
    state.historyIdx = -1;
    state.editingMask = false;
    setSelection(state, std::nullopt);

    updateCanvasSize(state);
    state.notify().layersChanged();
    state.notify().historyChanged();
    state.notify().layerEffectsChanged();
    composite(state);
    state.notify().viewTransformChanged();
    pushHistory(state, QStringLiteral("Open"));
}

void newTab(EditorState& state, ToolOptions* options)
{
    state.notify().leavingDocument();
    syncIds(state);
    // leavingDocument goes out while the old document is still open, and parking stores it before
    // its layers are replaced below.
    parkOpenDocument(state);
    ++state.tabCounter;

    state.docW = 1200;
    state.docH = 800;
    state.layers.clear();
    state.layers.push_back(whiteBackground(state.docW, state.docH));
    state.activeLayerIdx = 0;
    state.selectedLayerIdxs = {0};
    state.selectionOrder = {0};
    state.history.clear();
    state.historyIdx = -1;
    state.editingMask = false;

    TabEntry tab = snapshotOpenDocument(state);
    // The counter is raised first, so with tabCounter 3 the new tab is "Untitled 4".
    tab.name = QStringLiteral("Untitled %1").arg(state.tabCounter);
    const QString name = tab.name;
    state.projects.push_back(std::move(tab));
    // syncIds ran before this push, so the fresh id lands at the new entry's index.
    state.tabProjectIds.push_back(newProjectId());
    state.activeTabIdx = int(state.projects.size()) - 1;

    updateCanvasSize(state);
    state.notify().layersChanged();
    composite(state);
    pushHistory(state, QStringLiteral("New Document"));
    state.notify().fitRequested();
    state.notify().layerEffectsChanged();
    selectMoveTool(state, options);
    state.notify().tabsChanged();
    state.toast(QStringLiteral("New project: ") + name);
}

void switchTab(EditorState& state, int index, ToolOptions* options)
{
    if (index == state.activeTabIdx || !validTab(state, index))
        return;
    state.notify().leavingDocument();
    syncIds(state);
    parkOpenDocument(state);
    // parkOpenDocument wrote into the tab at the old activeTabIdx, so the index may change only
    // after it.
    state.activeTabIdx = index;
    restoreProject(state, state.projects[size_t(index)]);
    state.notify().tabsChanged();
    selectMoveTool(state, options);
}

void closeTab(EditorState& state, int index)
{
    if (!validTab(state, index))
        return;
    if (state.projects.size() <= 1) {
        state.toast(QStringLiteral("Cannot close the last tab"));
        return;
    }
    if (index == state.activeTabIdx)
        state.notify().leavingDocument();
    syncIds(state);
    // The closed document is dropped, not parked; both lists are erased at the same index, which
    // is why syncIds evened their lengths first.
    state.projects.erase(state.projects.begin() + index);
    state.tabProjectIds.erase(state.tabProjectIds.begin() + index);
    if (index == state.activeTabIdx) {
        // The following tab takes its place: closing index 1 of four keeps 1, closing index 3 of
        // four picks 2.
        state.activeTabIdx = std::min(index, int(state.projects.size()) - 1);
        restoreProject(state, state.projects[size_t(state.activeTabIdx)]);
    } else if (index < state.activeTabIdx) {
        // A tab before the active one went away, so the index moves down one to keep the same
        // document active.
        --state.activeTabIdx;
    }
    state.notify().tabsChanged();
}

bool renameTab(EditorState& state, int index, const QString& name)
{
    // Trimming comes before the emptiness check, so "  " is refused and " A " is stored as "A".
    const QString trimmed = name.trimmed();
    if (!validTab(state, index) || trimmed.isEmpty())
        return false;
    state.projects[size_t(index)].name = trimmed;
    state.notify().tabsChanged();
    return true;
}

QString activeTabName(const EditorState& state, const QString& fallback)
{
    if (!validTab(state, state.activeTabIdx) || state.projects[size_t(state.activeTabIdx)].name.isEmpty())
        return fallback;
    return state.projects[size_t(state.activeTabIdx)].name;
}

} // namespace vl
