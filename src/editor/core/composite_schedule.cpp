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
    state.redrawListenersQueued = true;
    if (!state.compositeQueued) {
        state.compositeQueued = true;
        state.notify().redrawRequested();
    }
}

void compositeNow(EditorState& state)
{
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
