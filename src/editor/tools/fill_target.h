// The layer the fill, gradient, shape and pattern operations paint on.
#pragma once

#include "editor/core/editor_state.h"

namespace vl {

// The active layer, or null (after saying why) when it is locked or the
// stack is empty.
inline Layer* paintTarget(EditorState& state)
{
    Layer* layer = state.activeLayer();
    if (layer && layer->locked) {
        state.toast(QStringLiteral("Layer is locked"));
        return nullptr;
    }
    return layer;
}

} // namespace vl
