// Hit testing on stored layer surfaces and the background-layer rule.
#include "editor/core/layer_queries.h"

#include "editor/core/editor_state.h"

#include <cmath>

namespace vl {

namespace {

int storedAlpha(const QImage& image, int u, int v)
{
    const QImage::Format f = image.format();
    if (f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_ARGB32) {
        // Premultiplying leaves alpha as it is, so the stored byte is the
        // alpha a pixel read would report. constScanLine never detaches.
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(v));
        return int(row[u] >> 24);
    }
    return qAlpha(image.pixel(u, v));
}

} // namespace

int findLayerAtPoint(const EditorState& state, double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return -1;
    const double px = std::floor(x);
    const double py = std::floor(y);
    for (size_t i = 0; i < state.layers.size(); ++i) {
        const Layer& layer = state.layers[i];
        if (!layer.visible || layer.isGroup)
            continue;
        // Layer positions may be fractional after a drag: the point is inside
        // when its offset lies in [0, size), and reads the pixel it falls in.
        const double lu = px - layer.x;
        const double lv = py - layer.y;
        if (!(lu >= 0 && lv >= 0 && lu < layer.width() && lv < layer.height()))
            continue;
        if (storedAlpha(layer.canvas, int(lu), int(lv)) > 10)
            return int(i);
    }
    return -1;
}

bool isBackgroundLayer(const EditorState& state, int idx)
{
    return idx >= 0 && idx == int(state.layers.size()) - 1
        && state.layers[size_t(idx)].name == QLatin1String("Background");
}

} // namespace vl
