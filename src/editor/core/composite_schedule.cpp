// Redraw scheduling: composite() coalesces requests into one redraw per
// frame; the redraw listeners follow every request.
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
    if (!state.compositeQueued) {
        state.compositeQueued = true;
        state.notify().redrawRequested();
    }
    runRedrawListeners(state);
}

void compositeNow(EditorState& state)
{
    state.compositeQueued = false;
    state.notify().redrawRequested();
    runRedrawListeners(state);
}

void beginFrame(EditorState& state)
{
    state.compositeQueued = false;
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
