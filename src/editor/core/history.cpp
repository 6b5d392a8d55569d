// Undo history: entries are snapshots of every layer. Snapshots share pixel
// storage with the live layers through QImage's copy-on-write, so recording a
// step copies no pixels; the first write to a live surface after a step
// detaches it, which keeps every entry exactly as recorded.
#include "editor/core/history.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"

#include <QElapsedTimer>
#include <algorithm>

namespace vl {

namespace {

HistoryEntry entryOf(const EditorState& state, const QString& label)
{
    HistoryEntry entry;
    entry.label = label;
    entry.layers.reserve(state.layers.size());
    for (const Layer& layer : state.layers)
        entry.layers.push_back(layer.snapshot());
    entry.active = state.activeLayerIdx;
    entry.docW = state.docW;
    entry.docH = state.docH;
    return entry;
}

qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed() + 1; // never 0, which means "no gesture"
}

} // namespace

void pushHistory(EditorState& state, const QString& label)
{
    state.isDirty = true;
    state.gestureStepAt = 0;

    auto& history = state.history;
    const int keep = std::clamp(state.historyIdx + 1, 0, int(history.size()));
    history.erase(history.begin() + keep, history.end());

    history.push_back(entryOf(state, label));

    const size_t cap = size_t(std::max(1, state.maxHistory));
    if (history.size() > cap)
        history.erase(history.begin(), history.begin() + ptrdiff_t(history.size() - cap));

    state.historyIdx = int(history.size()) - 1;
    state.notify().historyChanged();
    state.notify().stepRecorded();
}

void pushGestureStep(EditorState& state, const QString& label, qint64 nowMs)
{
    const qint64 now = nowMs ? nowMs : monotonicMs();
    const bool continues = state.gestureStepAt != 0 && now - state.gestureStepAt < kGestureStepMs
        && state.gestureLabel == label && !state.history.empty()
        && state.historyIdx == int(state.history.size()) - 1 && state.history.back().label == label;
    if (!continues) {
        pushHistory(state, label);
    } else {
        state.isDirty = true;
        state.history.back() = entryOf(state, label);
        state.notify().historyChanged();
        state.notify().stepRecorded();
    }
    state.gestureLabel = label;
    state.gestureStepAt = now;
}

void endGesture(EditorState& state)
{
    state.gestureStepAt = 0;
}

void restoreHistory(EditorState& state, int index)
{
    if (index < 0 || index >= int(state.history.size()))
        return;
    state.gestureStepAt = 0;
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
    state.notify().historyRestored();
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
