// Undo history: entries are snapshots of every layer. Snapshots share pixel
// storage with the live layers through QImage's copy-on-write, so recording a
// step copies no pixels; the first write to a live surface after a step
// detaches it, which keeps every entry exactly as recorded.
#include "editor/core/history.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"

#include <algorithm>

namespace vl {

void pushHistory(EditorState& state, const QString& label)
{
    state.isDirty = true;

    auto& history = state.history;
    const int keep = std::clamp(state.historyIdx + 1, 0, int(history.size()));
    history.erase(history.begin() + keep, history.end());

    HistoryEntry entry;
    entry.label = label;
    entry.layers.reserve(state.layers.size());
    for (const Layer& layer : state.layers)
        entry.layers.push_back(layer.snapshot());
    entry.active = state.activeLayerIdx;
    entry.docW = state.docW;
    entry.docH = state.docH;
    history.push_back(std::move(entry));

    const size_t cap = size_t(std::max(1, state.maxHistory));
    if (history.size() > cap)
        history.erase(history.begin(), history.begin() + ptrdiff_t(history.size() - cap));

    state.historyIdx = int(history.size()) - 1;
    state.notify().historyChanged();
    state.notify().stepRecorded();
}

void restoreHistory(EditorState& state, int index)
{
    if (index < 0 || index >= int(state.history.size()))
        return;
    const HistoryEntry& entry = state.history[size_t(index)];

    state.historyIdx = index;
    state.docW = entry.docW;
    state.docH = entry.docH;

    state.layers = rebuiltLayers(entry.layers);
    state.activeLayerIdx = entry.active;

    updateCanvasSize(state);
    state.notify().layersChanged();
    composite(state);
    state.notify().historyChanged();
    state.notify().layerEffectsChanged();
}

void undo(EditorState& state)
{
    restoreHistory(state, state.historyIdx - 1);
    state.closeMenus();
}

void redo(EditorState& state)
{
    restoreHistory(state, state.historyIdx + 1);
    state.closeMenus();
}

} // namespace vl
