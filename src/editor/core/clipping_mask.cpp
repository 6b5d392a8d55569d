// Clipping masks: a clipped layer shows only over the opaque pixels of the
// layer directly below it at drawing time (see drawLayers).
#include "editor/core/compositor.h"

#include "editor/core/history.h"

namespace vl {

void toggleClippingMask(EditorState& state)
{
    state.closeMenus();
    Layer* layer = state.activeLayer();
    if (!layer)
        return;
    if (state.activeLayerIdx >= int(state.layers.size()) - 1) {
        state.toast(QStringLiteral("No layer below to clip to"));
        return;
    }
    layer->clippedTo = !layer->clippedTo;
    const bool clipped = layer->clippedTo;
    state.notify().layersChanged();
    composite(state);
    pushHistory(state, clipped ? QStringLiteral("Create Clipping Mask") : QStringLiteral("Release Clipping Mask"));
    state.toast(clipped ? QStringLiteral("Clipping mask created") : QStringLiteral("Clipping mask released"));
}

} // namespace vl
