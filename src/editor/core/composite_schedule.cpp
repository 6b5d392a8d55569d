// Redraw scheduling: composite() coalesces requests into one redraw per
// frame; the redraw listeners (navigator, histogram...) run once after that
// frame's redraw, however many requests it answered.
#include "editor/core/compositor.h"

namespace vl {

namespace {

void runRedrawListeners(EditorState& state)
{
    // Copied: a listener may add or remove listeners while they run.
    const auto listeners = state.redrawListeners;
    for (const auto& entry : listeners)
        if (entry.run)
            entry.run();
}

} // namespace

void composite(EditorState& state)
{
    state.redrawWhole = true;
    state.redrawRegion = QRectF();
    state.redrawListenersQueued = true;
    if (!state.compositeQueued) {
        state.compositeQueued = true;
        state.notify().redrawRequested();
    }
}

void composite(EditorState& state, const QRectF& docDirty)
{
    if (!state.redrawWhole && docDirty.isValid() && !docDirty.isEmpty())
        state.redrawRegion = state.redrawRegion.isEmpty() ? docDirty : state.redrawRegion.united(docDirty);
    state.redrawListenersQueued = true;
    if (!state.compositeQueued) {
        state.compositeQueued = true;
        state.notify().redrawRequested();
    }
}

std::optional<QRectF> takeRedrawRegion(EditorState& state)
{
    const bool whole = state.redrawWhole || state.redrawRegion.isEmpty();
    const QRectF region = state.redrawRegion;
    state.redrawWhole = false;
    state.redrawRegion = QRectF();
    if (whole)
        return std::nullopt;
    return region;
}

void compositeNow(EditorState& state)
{
    state.redrawWhole = true;
    state.redrawRegion = QRectF();
    state.compositeQueued = false;
    state.redrawListenersQueued = true;
    state.notify().redrawRequested();
}

void beginFrame(EditorState& state)
{
    state.compositeQueued = false;
}

void endFrame(EditorState& state)
{
    if (!state.redrawListenersQueued)
        return;
    // Cleared first: a listener that asks for another redraw gets a frame.
    state.redrawListenersQueued = false;
    runRedrawListeners(state);
}

int addRedrawListener(EditorState& state, std::function<void()> listener)
{
    const int id = state.nextRedrawListenerId++;
    state.redrawListeners.push_back({id, std::move(listener)});
    return id;
}

void removeRedrawListener(EditorState& state, int id)
{
    std::erase_if(state.redrawListeners, [id](const EditorState::RedrawListener& l) { return l.id == id; });
}

} // namespace vl
