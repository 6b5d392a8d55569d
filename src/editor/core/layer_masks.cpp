// Layer mask commands and coverage reading.
#include "editor/core/layer_masks.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/imaging/kernels/pixel_ops.h"

namespace vl {

void addLayerMask(EditorState& state)
{
    state.closeMenus();
    // With no active layer this returns silently. A second mask is refused with a toast, so an
    // existing painted mask is never overwritten.
    Layer* layer = state.activeLayer();
    if (!layer)
        return;
    if (layer->mask) {
        state.toast(QStringLiteral("Layer already has a mask"));
        return;
    }
    // Document-sized and addressed in layer coordinates, so on a layer larger
    // than the document the part beyond the document's size is hidden.
    QImage mask(state.docW, state.docH, QImage::Format_ARGB32_Premultiplied);
    // 0xffffffff is opaque white, so maskCoverage reads 1 everywhere and the layer looks unchanged
    // right after adding.
    mask.fill(0xffffffffu);
    layer->mask = std::move(mask);
    layer->maskCache = QImage();
    state.notify().layersChanged();
    composite(state);
    pushHistory(state, QStringLiteral("Add Mask"));
    state.toast(QStringLiteral("Mask added — paint black to hide, white to reveal"));
}

void deleteLayerMask(EditorState& state)
{
    state.closeMenus();
    Layer* layer = state.activeLayer();
    if (!layer || !layer->mask) {
        state.toast(QStringLiteral("No mask on this layer"));
        return;
    }
    layer->mask.reset();
    layer->maskCache = QImage();
    // With the mask gone there is nothing to paint on, so painting returns to the layer's pixels.
    state.editingMask = false;
    state.notify().layersChanged();
    composite(state);
    pushHistory(state, QStringLiteral("Delete Mask"));
}

void toggleMaskEdit(EditorState& state)
{
    state.closeMenus();
    const Layer* layer = state.activeLayer();
    if (!layer || !layer->mask) {
        state.toast(QStringLiteral("Add a mask first"));
        return;
    }
    // The toast is chosen after the flip, so it names the new painting target.
    state.editingMask = !state.editingMask;
    state.notify().layersChanged();
    state.toast(state.editingMask ? QStringLiteral("Editing mask — paint white/black")
                                  : QStringLiteral("Editing layer pixels"));
}

double maskCoverage(const QImage& mask, int u, int v)
{
    // Coordinates outside the mask give 0, so they are hidden.
    if (u < 0 || v < 0 || u >= mask.width() || v >= mask.height())
        return 0;
    // A premultiplied mask is read straight from its scanline. Any other format goes through
    // pixel(), which gives non-premultiplied ARGB, and is premultiplied here so both paths hold
    // the same form.
    const QRgb stored = mask.format() == QImage::Format_ARGB32_Premultiplied
        ? reinterpret_cast<const QRgb*>(mask.constScanLine(v))[u]
        : qPremultiply(mask.pixel(u, v));
    const uint8_t alpha = uint8_t(qAlpha(stored));
    // Zero alpha returns before the red channel is unpremultiplied by alpha.
    if (alpha == 0)
        return 0;
    // The grey level as a pixel read reports it: un-premultiplied red.
    const uint8_t red = unpremultiplyChannel(uint8_t(qRed(stored)), alpha);
    // Example: a 50% grey at half opacity, stored as red 64 and alpha 128, unpremultiplies to red
    // about 128. That gives roughly 0.5 × 0.5 = 0.25.
    return (red / 255.0) * (alpha / 255.0);
}

} // namespace vl
