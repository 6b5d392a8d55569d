/*
 * Bounds-checks the active layer index and gives notifications and toasts a fallback, so callers
 * need no null checks when no shell or platform is attached.
 */
#include "editor/core/editor_state.h"

#include "editor/core/platform.h"

namespace vl {

Layer* EditorState::activeLayer()
{
    if (activeLayerIdx < 0 || activeLayerIdx >= int(layers.size()))
        return nullptr;
    return &layers[size_t(activeLayerIdx)];
}

const Layer* EditorState::activeLayer() const
{
    if (activeLayerIdx < 0 || activeLayerIdx >= int(layers.size()))
        return nullptr;
    return &layers[size_t(activeLayerIdx)];
}

EditorListener& EditorState::notify()
{
    // A do-nothing listener: its empty default methods make every notification a no-op while none
    // is set.
    static EditorListener silent;
    return listener ? *listener : silent;
}

void EditorState::toast(const QString& message)
{
    if (platform)
        platform->toast(message);
}

} // namespace vl
