// Redrawing part of a frame: the rows a document change can reach, whether
// the changes since the last frame stay where they were made, and the stack
// drawn for just those rows (a brush stroke's latest segment), from the
// frame's cached prefix when it still holds.
#include "editor/core/compositor.h"
#include "editor/core/compositor_internal.h"

#include <cmath>
#include <cstring>

namespace vl {

namespace {

// Whether a change to the layer's pixels or mask shows only where it was made.
bool changeStaysInPlace(const LayerSignature& s, bool fast)
{
    if (s.isAdjustment || s.isGroup || !s.styles.isEmpty())
        return false;
    if (s.fx.scale != 100 || s.fx.rotate != 0)
        return false;
    if (!fast && (s.fx.outlineSize > 0 || (s.fx.shadowOpacity > 0 && s.fx.shadowBlur > 0)))
        return false;
    return true;
}

} // namespace

QRect regionRedrawRows(const QRectF& docDirty, const QTransform& docToDevice, const QSize& frameSize)
{
    if (!docDirty.isValid() || docDirty.isEmpty() || frameSize.isEmpty())
        return {};
    const QRectF device = docToDevice.mapRect(docDirty);
    if (!std::isfinite(device.top()) || !std::isfinite(device.bottom()))
        return {};
    const double top = std::max(std::floor(device.top()) - 1, -1.0);
    const double bottom = std::min(std::ceil(device.bottom()) + 1, double(frameSize.height()) + 1);
    if (bottom <= top)
        return {};
    return QRect(0, int(top), frameSize.width(), int(bottom - top)) & QRect(QPoint(0, 0), frameSize);
}

bool changesStayInPlace(const EditorState& state, const std::vector<LayerSignature>& before, bool fast)
{
    const std::vector<LayerSignature> now = layerSignatures(state);
    if (now.size() != before.size())
        return false;
    for (size_t i = 0; i < now.size(); ++i) {
        const LayerSignature& a = now[i];
        LayerSignature b = before[i];
        if (a == b)
            continue;
        // Only the pixels and the mask may differ, on a layer whose change
        // stays put (a hidden layer's shows nowhere).
        b.pixels = a.pixels;
        b.mask = a.mask;
        if (!(a == b))
            return false;
        if (a.visible && !changeStaysInPlace(a, fast))
            return false;
    }
    return true;
}

void drawLayersRegion(EditorState& state, Context2D& band, bool fast, double resolution,
                      const StackPrefixCache& cache, const QTransform& docToDevice, const QRect& rows)
{
    band.setTransform(docToDevice * QTransform::fromTranslate(-rows.x(), -rows.y()));
    const std::vector<LayerSignature> now = layerSignatures(state);
    QImage& out = band.target();

    // The frame's prefix holds the layers below the lowest one that changed
    // in its frame; those unchanged since, its rows stand for them.
    const bool prefix = !cache.image.isNull() && cache.transform == docToDevice && cache.fast == fast
        && cache.resolution == resolution && cache.docW == state.docW && cache.docH == state.docH
        && cache.smoothing == band.imageSmoothingEnabled() && cache.smoothingQuality == band.imageSmoothingQuality()
        && cache.size.width() >= rows.right() + 1 && cache.size.height() >= rows.bottom() + 1 && rows.x() >= 0
        && rows.y() >= 0 && cache.below.size() <= now.size()
        && std::equal(cache.below.begin(), cache.below.end(), now.begin());
    size_t start = 0;
    if (prefix && out.size() == rows.size()) {
        const size_t bytes = size_t(rows.width()) * 4;
        for (int y = 0; y < rows.height(); ++y)
            std::memcpy(out.scanLine(y), cache.image.constScanLine(rows.y() + y) + size_t(rows.x()) * 4, bytes);
        start = cache.below.size();
    }
    const int count = int(state.layers.size());
    for (size_t p = start; p < now.size(); ++p)
        drawStackEntry(state, band, count - 1 - int(p), fast, resolution);
    adjustmentPass(state, band, fast);
}

} // namespace vl
