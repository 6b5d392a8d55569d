// Merge down, flatten and copy merged.
#include "editor/core/layer_merge.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer_ops.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cmath>

namespace vl {

void mergeDown(EditorState& state)
{
    state.closeMenus();
    const int idx = state.activeLayerIdx;
    if (idx < 0 || idx >= int(state.layers.size()))
        return;
    if (idx == int(state.layers.size()) - 1) {
        state.toast(QStringLiteral("No layer below"));
        return;
    }
    const Layer& upper = state.layers[size_t(idx)];
    Layer& lower = state.layers[size_t(idx + 1)];
    {
        Context2D ctx = lower.ctx();
        ctx.setGlobalAlpha(upper.opacity);
        ctx.setGlobalCompositeOperation(upper.blendMode);
        // Pixels outside the lower layer's surface are lost, as on a canvas.
        ctx.drawImage(upper.canvas, upper.x - lower.x, upper.y - lower.y);
    }
    state.layers.erase(state.layers.begin() + idx);
    // The lower layer moved up into the removed one's index.
    state.editingMask = false;
    selectOnlyLayer(state, idx);
    state.notify().layersChanged();
    state.notify().layerEffectsChanged();
    composite(state);
    pushHistory(state, QStringLiteral("Merge Down"));
}

void flattenImage(EditorState& state)
{
    state.closeMenus();
    Layer background = whiteBackground(state.docW, state.docH);
    {
        Context2D ctx = background.ctx();
        drawLayers(state, ctx, false, 1.0);
    }
    state.layers.clear();
    state.layers.push_back(std::move(background));
    state.editingMask = false;
    selectOnlyLayer(state, 0);
    state.notify().layersChanged();
    state.notify().layerEffectsChanged();
    composite(state);
    pushHistory(state, QStringLiteral("Flatten Image"));
}

void copyMerged(EditorState& state, const std::optional<QRectF>& selectionBounds)
{
    state.closeMenus();
    if (!selectionBounds || selectionBounds->isEmpty()) {
        state.toast(QStringLiteral("No selection"));
        return;
    }
    const QRectF r = *selectionBounds;
    const PixelBlock block = readMainArea(state, r.x(), r.y(), r.width(), r.height());
    Layer merged(QStringLiteral("Merged Copy"), state.docW, state.docH);
    if (!block.isEmpty()) {
        writePixels(merged.canvas, block, int(std::lround(r.x())), int(std::lround(r.y())));
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QImage image(block.width, block.height, QImage::Format_ARGB32_Premultiplied);
            image.fill(0);
            writePixels(image, block, 0, 0);
            app->clipboard()->setImage(image);
        }
    }
    state.layers.insert(state.layers.begin(), std::move(merged));
    selectOnlyLayer(state, 0);
    state.notify().layersChanged();
    state.notify().layerEffectsChanged();
    composite(state);
    pushHistory(state, QStringLiteral("Copy Merged"));
    state.toast(QStringLiteral("Merged visible into new layer"));
}

} // namespace vl
