// Layer stack operations and the multi-selection of the Layers panel.
#include "editor/core/layer_ops.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/platform.h"

#include <algorithm>

namespace vl {

namespace {

// This bounds check guards every operation here that takes an index from outside.
bool inStack(const EditorState& state, int idx)
{
    return idx >= 0 && idx < int(state.layers.size());
}

// After the stack changed shape, indices in the selection no longer name the
// layers they named: start again from the active layer.
void resetSelectionToActive(EditorState& state)
{
    // With no layers, the active index and the selection fall back to index 0, which has no layer
    // behind it.
    if (state.layers.empty()) {
        state.activeLayerIdx = 0;
        state.selectedLayerIdxs = {0};
        state.selectionOrder = {0};
        return;
    }
    // Deletions can leave the active index past the end. Example: with 5 layers, active 4 and two
    // layers deleted, 3 remain and the index clamps to 2.
    state.activeLayerIdx = std::clamp(state.activeLayerIdx, 0, int(state.layers.size()) - 1);
    selectOnlyLayer(state, state.activeLayerIdx);
}

void insertOnTop(EditorState& state, Layer layer)
{
    state.layers.insert(state.layers.begin(), std::move(layer));
    state.activeLayerIdx = 0;
    selectOnlyLayer(state, 0);
}

} // namespace

// The first pass follows the order of addition and skips entries that are no longer in the set,
// that lie outside the stack, or that were already taken. The second pass appends set members the
// order lacks, in the set's iteration order. Example: order {3, 1} and set {1, 2, 3} give {3, 1,
// 2}.
std::vector<int> selectedLayers(const EditorState& state)
{
    std::vector<int> out;
    for (int idx : state.selectionOrder)
        if (state.selectedLayerIdxs.count(idx) && inStack(state, idx)
            && std::find(out.begin(), out.end(), idx) == out.end())
            out.push_back(idx);
    for (int idx : state.selectedLayerIdxs)
        if (inStack(state, idx) && std::find(out.begin(), out.end(), idx) == out.end())
            out.push_back(idx);
    return out;
}

// Both containers are replaced, so the earlier multi-selection is dropped.
void selectOnlyLayer(EditorState& state, int idx)
{
    state.activeLayerIdx = idx;
    state.selectedLayerIdxs = {idx};
    state.selectionOrder = {idx};
}

void addToLayerSelection(EditorState& state, int idx)
{
    state.selectedLayerIdxs.insert(idx);
    auto& order = state.selectionOrder;
    // Removing before appending moves a re-added index to the end, so the order holds no
    // duplicates.
    order.erase(std::remove(order.begin(), order.end(), idx), order.end());
    order.push_back(idx);
}

void removeFromLayerSelection(EditorState& state, int idx)
{
    state.selectedLayerIdxs.erase(idx);
    auto& order = state.selectionOrder;
    order.erase(std::remove(order.begin(), order.end(), idx), order.end());
}

void ensureActiveSelected(EditorState& state)
{
    if (!state.selectedLayerIdxs.count(state.activeLayerIdx))
        addToLayerSelection(state, state.activeLayerIdx);
}

bool clickLayer(EditorState& state, int idx, LayerClick click)
{
    if (!inStack(state, idx))
        return false;
    // In multi-select mode a plain click acts as a toggle.
    if (click == LayerClick::Plain && state.multiSelectMode)
        click = LayerClick::Toggle;

    switch (click) {
    case LayerClick::Toggle:
        // The active row is never removed by Toggle. Clicking it re-adds it, which changes
        // nothing, and it stays active. Example: with selection {1, 4} and active 4, toggling 1
        // removes it, while toggling 4 leaves {1, 4}.
        if (state.selectedLayerIdxs.count(idx) && idx != state.activeLayerIdx) {
            removeFromLayerSelection(state, idx);
        } else {
            addToLayerSelection(state, idx);
            state.activeLayerIdx = idx;
        }
        break;
    case LayerClick::Range: {
        // The range is inclusive at both ends and works in either direction, and earlier
        // selections are kept. Example: with active 5, clicking 2 adds rows 2 through 5 and makes
        // 2 active.
        const int from = std::min(state.activeLayerIdx, idx);
        const int to = std::max(state.activeLayerIdx, idx);
        for (int i = from; i <= to; ++i)
            if (inStack(state, i) && !state.selectedLayerIdxs.count(i))
                addToLayerSelection(state, i);
        state.activeLayerIdx = idx;
        break;
    }
    case LayerClick::Plain:
        // Leaving the only selected, active row alone lets a double-click
        // on its name follow without a rebuild in between.
        if (idx == state.activeLayerIdx && state.selectedLayerIdxs.size() == 1
            && state.selectedLayerIdxs.count(idx))
            return false;
        selectOnlyLayer(state, idx);
        break;
    }
    // The active layer may have changed, so mask painting ends, and ensureActiveSelected keeps the
    // active index in the set.
    state.editingMask = false;
    ensureActiveSelected(state);
    state.notify().layersChanged();
    state.notify().layerEffectsChanged();
    composite(state);
    return true;
}

void addLayer(EditorState& state, const QString& name, const QImage& image)
{
    state.closeMenus();
    // The count includes groups, so with 3 entries the new layer is "Layer 4"; the result may
    // repeat an existing name.
    const QString layerName = name.isEmpty()
        ? QStringLiteral("Layer %1").arg(state.layers.size() + 1)
        : name;
    Layer layer(layerName, state.docW, state.docH);
    if (!image.isNull()) {
        Context2D ctx = layer.ctx();
        ctx.drawImage(image, 0, 0);
    }
    insertOnTop(state, std::move(layer));
    state.notify().layersChanged();
    state.notify().layerEffectsChanged();
    // An empty layer on top of the stack draws nothing: the picture is
    // unchanged.
    if (!image.isNull())
        composite(state);
    pushHistory(state, QStringLiteral("New Layer"));
}

void addLayerGroup(EditorState& state)
{
    state.closeMenus();
    // Groups are counted before the insert, so the first group is "Group 1".
    const auto groups = std::count_if(state.layers.begin(), state.layers.end(),
                                      [](const Layer& l) { return l.isGroup; });
    Layer group(QStringLiteral("Group %1").arg(groups + 1), state.docW, state.docH);
    group.isGroup = true;
    insertOnTop(state, std::move(group));
    // A header draws nothing, so the picture is unchanged.
    state.notify().layersChanged();
    state.notify().layerEffectsChanged();
    pushHistory(state, QStringLiteral("New Group"));
}

void deleteLayer(EditorState& state)
{
    state.closeMenus();
    // With one layer or none, nothing is deleted.
    if (state.layers.size() <= 1) {
        state.toast(QStringLiteral("Cannot delete the only layer"));
        return;
    }
    std::vector<int> selected = selectedLayers(state);
    QString label;
    if (selected.size() > 1) {
        // Erasing in descending order keeps the indices still waiting valid. In ascending order,
        // erasing 1 and then 3 would remove the layer that was at 4.
        std::sort(selected.begin(), selected.end(), std::greater<int>());
        // Never empty the stack: the topmost selected layer (lowest index)
        // survives when every layer is selected.
        if (selected.size() >= state.layers.size())
            selected.pop_back();
        for (int idx : selected)
            state.layers.erase(state.layers.begin() + idx);
        label = QStringLiteral("Delete Layers");
    } else {
        // A selection of one or none deletes the active layer.
        if (!inStack(state, state.activeLayerIdx))
            return;
        state.layers.erase(state.layers.begin() + state.activeLayerIdx);
        label = QStringLiteral("Delete Layer");
    }
    state.editingMask = false;
    // The active index is only clamped, so whichever layer slides into the removed index becomes
    // active.
    resetSelectionToActive(state);
    state.notify().layersChanged();
    state.notify().layerEffectsChanged();
    composite(state);
    pushHistory(state, label);
}

void duplicateLayer(EditorState& state)
{
    state.closeMenus();
    const Layer* source = state.activeLayer();
    if (!source)
        return;
    Layer copy = source->clone();
    const int idx = state.activeLayerIdx;
    // Inserted at the source's index, the copy sits directly above it.
    state.layers.insert(state.layers.begin() + idx, std::move(copy));
    // The copy, now at `idx`, becomes active, and the source moves to idx + 1.
    selectOnlyLayer(state, idx);
    state.notify().layersChanged();
    state.notify().layerEffectsChanged();
    composite(state);
    pushHistory(state, QStringLiteral("Duplicate Layer"));
}

void moveLayerUp(EditorState& state)
{
    state.closeMenus();
    const int idx = state.activeLayerIdx;
    // Index 0 is the top of the stack, so nothing lies above it.
    if (!inStack(state, idx) || idx == 0)
        return;
    std::swap(state.layers[size_t(idx)], state.layers[size_t(idx - 1)]);
    selectOnlyLayer(state, idx - 1);
    state.notify().layersChanged();
    composite(state);
    pushGestureStep(state, QStringLiteral("Layer Order"));
}

void moveLayerDown(EditorState& state)
{
    state.closeMenus();
    const int idx = state.activeLayerIdx;
    if (!inStack(state, idx) || idx >= int(state.layers.size()) - 1)
        return;
    std::swap(state.layers[size_t(idx)], state.layers[size_t(idx + 1)]);
    selectOnlyLayer(state, idx + 1);
    state.notify().layersChanged();
    composite(state);
    pushGestureStep(state, QStringLiteral("Layer Order"));
}

void moveLayerTo(EditorState& state, int from, int to)
{
    if (!inStack(state, from) || !inStack(state, to) || from == to)
        return;
    // The active layer is remembered by id, or 0 when there is none, and found again after the
    // move. Example: moving 0 to 2 while layer 1 is active leaves that layer active at index 0.
    const uint64_t activeId = state.activeLayer() ? state.activeLayer()->id() : 0;
    Layer moved = std::move(state.layers[size_t(from)]);
    state.layers.erase(state.layers.begin() + from);
    state.layers.insert(state.layers.begin() + to, std::move(moved));
    for (int i = 0; i < int(state.layers.size()); ++i)
        if (state.layers[size_t(i)].id() == activeId)
            state.activeLayerIdx = i;
    // Indices between `from` and `to` have shifted, so the multi-selection is rebuilt around the
    // active layer.
    resetSelectionToActive(state);
    state.notify().layersChanged();
    composite(state);
    pushGestureStep(state, QStringLiteral("Layer Order"));
}

void toggleLayerVisibility(EditorState& state, int idx)
{
    if (!inStack(state, idx))
        return;
    Layer& layer = state.layers[size_t(idx)];
    // Only the flag changes and the view redraws; no history step is pushed.
    layer.visible = !layer.visible;
    state.notify().layersChanged();
    composite(state);
}

void resetLayerPosition(EditorState& state)
{
    state.closeMenus();
    for (int idx : selectedLayers(state)) {
        // Only the offset changes, which puts each selected layer's top-left at the document
        // origin.
        state.layers[size_t(idx)].x = 0;
        state.layers[size_t(idx)].y = 0;
    }
    state.toast(QStringLiteral("Layer position reset to 0, 0"));
    composite(state);
    pushHistory(state, QStringLiteral("Reset Position"));
}

void toggleLayerLock(EditorState& state)
{
    state.closeMenus();
    Layer* layer = state.activeLayer();
    if (!layer)
        return;
    // Locking does not change the picture, so there is no composite and no step.
    layer->locked = !layer->locked;
    state.notify().layersChanged();
    state.toast(layer->locked ? QStringLiteral("Layer locked") : QStringLiteral("Layer unlocked"));
}

void toggleMultiSelect(EditorState& state)
{
    state.multiSelectMode = !state.multiSelectMode;
    state.notify().multiSelectModeChanged();
    state.toast(state.multiSelectMode ? QStringLiteral("Multi-select ON — tap layers to add/remove")
                                      : QStringLiteral("Multi-select OFF"));
}

void renameActiveLayer(EditorState& state)
{
    state.closeMenus();
    Layer* layer = state.activeLayer();
    // A prompt needs the platform. A cancelled prompt or a blank answer changes nothing.
    if (!layer || !state.platform)
        return;
    const std::optional<QString> answer = state.platform->prompt(QStringLiteral("Rename layer:"), layer->name);
    if (!answer)
        return;
    const QString name = answer->trimmed();
    if (name.isEmpty())
        return;
    // The prompt may have run an event loop; look the layer up again.
    layer = state.activeLayer();
    if (!layer)
        return;
    layer->name = name;
    state.notify().layersChanged();
    pushHistory(state, QStringLiteral("Rename Layer"));
}

bool renameLayer(EditorState& state, int idx, const QString& name)
{
    if (!inStack(state, idx))
        return false;
    const QString trimmed = name.trimmed();
    Layer& layer = state.layers[size_t(idx)];
    // An unchanged name returns false, so no step is recorded.
    if (trimmed.isEmpty() || trimmed == layer.name)
        return false;
    layer.name = trimmed;
    state.notify().layersChanged();
    pushHistory(state, QStringLiteral("Rename Layer"));
    return true;
}

} // namespace vl
