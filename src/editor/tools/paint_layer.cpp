// Finding or making the layer brush strokes go to.
#include "editor/tools/paint_layer.h"

#include "editor/core/editor_state.h"

#include <algorithm>

namespace vl {

namespace {

constexpr int kSampleSide = 50;
constexpr int kSampleStride = 4;
constexpr int kAlphaThreshold = 10;
constexpr int kContentCount = 20;

} // namespace

bool holdsImageContent(const Layer& layer)
{
    const QImage& image = layer.canvas;
    const int bw = std::min(image.width(), kSampleSide), bh = std::min(image.height(), kSampleSide);
    const bool direct = image.format() == QImage::Format_ARGB32_Premultiplied
        || image.format() == QImage::Format_ARGB32;
    int count = 0;
    for (int i = 0; i < bw * bh; i += kSampleStride) {
        const int x = i % bw, y = i / bw;
        // constScanLine never detaches the surface from history snapshots.
        const int alpha = direct ? int(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] >> 24)
                                 : qAlpha(image.pixel(x, y));
        if (alpha > kAlphaThreshold)
            ++count;
    }
    return count > kContentCount;
}

bool isPaintLayerName(const Layer& layer)
{
    return layer.name.startsWith(QLatin1String("Paint")) || layer.name.startsWith(QLatin1String("Brush"));
}

Layer* ensurePaintLayer(EditorState& state)
{
    Layer* active = state.activeLayer();
    if (!active || isPaintLayerName(*active) || !holdsImageContent(*active))
        return active;
    const int idx = std::clamp(state.activeLayerIdx, 0, int(state.layers.size()) - 1);
    // Index 0 is the top: inserting at the active index puts the new layer
    // directly above the old one.
    state.layers.insert(state.layers.begin() + idx, Layer(QStringLiteral("Paint Layer"), state.docW, state.docH));
    state.activeLayerIdx = idx;
    state.selectedLayerIdxs = {idx};
    state.notify().layersChanged();
    state.toast(QStringLiteral("Auto-created Paint Layer — brush strokes go here"));
    return &state.layers[size_t(idx)];
}

} // namespace vl
