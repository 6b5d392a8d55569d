// Clipping masks: a clipped layer shows only over the opaque pixels of the
// layer directly below it at drawing time: drawing it (for drawLayers) and
// toggling it.
#include "editor/core/compositor.h"

#include "editor/core/compositor_internal.h"

#include "editor/core/history.h"
#include "editor/imaging/kernels/parallel_rows.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl {

namespace {

// How far beyond the view, in device pixels, a kept clipped result reaches.
constexpr double kClipMargin = 256;

bool wholePixel(double v)
{
    return v == std::floor(v) && std::abs(v) < 1e8;
}

// out = v x (alpha of b) / 255 per channel, rounded to nearest (never a
// tie): (t + (t >> 8)) >> 8 with t = c x a + 128 is exact for bytes. Each
// colour is held at or below the result's alpha, as the float kernel does.
uint32_t scaleByAlpha(uint32_t v, uint32_t a)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t t = ((v >> shift) & 0xffu) * a + 128;
        out |= ((t + (t >> 8)) >> 8) << shift;
    }
    const uint32_t oa = out >> 24;
    uint32_t held = oa << 24;
    for (int shift = 0; shift < 24; shift += 8)
        held |= std::min(oa, (out >> shift) & 0xffu) << shift;
    return held;
}

void scaleByAlpha(uint32_t* out, const uint32_t* v, const uint32_t* b, int n)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    const __m128i half = _mm_set1_epi16(128);
    for (; x + 4 <= n; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x));
        const __m128i a = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)), 24);
        if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, full))) == 0xf) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), s);
            continue;
        }
        // The base's alpha in every 16-bit channel lane of its pixel.
        const __m128i a16 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        const __m128i aLo = _mm_unpacklo_epi32(a16, a16), aHi = _mm_unpackhi_epi32(a16, a16);
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), aLo), half);
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), aHi), half);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
        const __m128i r = _mm_packus_epi16(lo, hi);
        // Colours held at or below alpha: the alpha byte copied to all four.
        __m128i oa = _mm_srli_epi32(r, 24);
        oa = _mm_or_si128(oa, _mm_slli_epi32(oa, 8));
        oa = _mm_or_si128(oa, _mm_slli_epi32(oa, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_min_epu8(r, oa));
    }
#endif
    for (; x < n; ++x)
        out[x] = scaleByAlpha(v[x], b[x] >> 24);
}

// The clipped layer's pixels over `area` (document pixels, within both
// layers) scaled by the base's alpha, in one pass, when both layers sit on
// whole pixels and are premultiplied: what drawing the layer and then the
// base with destination-in gives, without the two passes. Each channel is
// round(c x a / 255) as the float kernel rounds it: no product of two bytes
// over 255 lies within its error of a half. False when it does not apply.
bool clipWholePixels(QImage& scratch, const QRect& area, const Layer& layer, const Layer& base)
{
    if (!wholePixel(layer.x) || !wholePixel(layer.y) || !wholePixel(base.x) || !wholePixel(base.y)
        || layer.canvas.format() != QImage::Format_ARGB32_Premultiplied
        || base.canvas.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const int lx = area.x() - int(layer.x), ly = area.y() - int(layer.y);
    const int bx = area.x() - int(base.x), by = area.y() - int(base.y);
    const int w = area.width();
    parallelRows(area.height(), rowsPerTask(w), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto* l = reinterpret_cast<const uint32_t*>(layer.canvas.constScanLine(ly + y)) + lx;
            const auto* b = reinterpret_cast<const uint32_t*>(base.canvas.constScanLine(by + y)) + bx;
            scaleByAlpha(reinterpret_cast<uint32_t*>(scratch.scanLine(y)), l, b, w);
        }
    });
    return true;
}

} // namespace

void drawClipped(EditorState& state, Context2D& target, Layer& layer, const Layer& base)
{
    // Only where the layer, the base, the document and the target's view
    // overlap can anything show; a scratch over that rectangle holds what a
    // document-sized one would there.
    const QRectF layerRect(layer.x, layer.y, layer.width(), layer.height());
    const QRectF baseRect(base.x, base.y, base.width(), base.height());
    const std::optional<QRectF> visible = visibleDocumentRect(target);
    if (!visible)
        return;
    const QRect shared = (layerRect & baseRect & QRectF(0, 0, state.docW, state.docH)).toAlignedRect();
    // A shrinking target draws the scratch through averages of g x g cells
    // (drawImage's mip chain) on the scratch's own grid. The scratch's edges
    // sit on that grid as counted from the shared rectangle, and reach past
    // the view further than the averaging and its filter taps can read, so
    // a target showing another part of the document (a region of the view,
    // the view after a pan) samples exactly the same values.
    const QTransform t = target.getTransform();
    const double shrink = std::min(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    int g = 1;
    while (shrink * g < 0.5 && g < (1 << 24))
        g *= 2;
    const double reach = 8.0 * g + 4;
    const QRectF near = visible->adjusted(-reach, -reach, reach, reach) & QRectF(shared);
    if (near.isEmpty())
        return;
    auto down = [g](double v, int origin) { return origin + int(std::floor((v - origin) / g)) * g; };
    auto up = [g](double v, int origin) { return origin + int(std::ceil((v - origin) / g)) * g; };
    auto onGrid = [&](const QRectF& r) {
        return QRect(QPoint(down(r.left(), shared.left()), down(r.top(), shared.top())),
                     QPoint(up(r.right(), shared.left()) - 1, up(r.bottom(), shared.top()) - 1))
            & shared;
    };
    const QRect needed = onGrid(near);
    if (needed.isEmpty())
        return;
    // The clipped pixels are kept while both layers and their places stay:
    // frames that only redraw (a stroke on another layer, a pan within the
    // margin, a fitted view) reuse them, and drawing the same image again
    // lets a shrinking target reuse its shrunk copy too. They are built a
    // margin beyond the view, on the same grid, so a pan finds them ready.
    LayerRenderCache::Clipped& kept = layer.renderCache.clipped;
    const bool hit = !kept.image.isNull() && kept.layerKey == layer.canvas.cacheKey()
        && kept.baseKey == base.canvas.cacheKey() && kept.layerPos == QPointF(layer.x, layer.y)
        && kept.basePos == QPointF(base.x, base.y) && kept.grid == g && kept.area.contains(needed);
    if (!hit) {
        // A margin only when the view moved: pixels that change (a stroke on
        // either layer) would be built again at the next frame anyway.
        const bool sameContent = !kept.image.isNull() && kept.layerKey == layer.canvas.cacheKey()
            && kept.baseKey == base.canvas.cacheKey();
        const double margin = sameContent ? kClipMargin / std::max(shrink, 1e-3) : 0.0;
        const QRect area = onGrid(near.adjusted(-margin, -margin, margin, margin));
        QImage out(area.size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        if (!clipWholePixels(out, area, layer, base)) {
            Context2D c(out);
            c.drawImage(layer.canvas, layer.x - area.x(), layer.y - area.y());
            c.setGlobalCompositeOperation(QStringLiteral("destination-in"));
            c.drawImage(base.canvas, base.x - area.x(), base.y - area.y());
        }
        kept = {layer.canvas.cacheKey(), base.canvas.cacheKey(), QPointF(layer.x, layer.y), QPointF(base.x, base.y),
                g, area, out};
    }
    const QImage& scratch = kept.image;
    const QRect area = kept.area;
    target.save();
    target.setGlobalAlpha(safeOpacity(layer.opacity));
    target.setGlobalCompositeOperation(layer.blendMode);
    target.drawImage(scratch, area.x(), area.y());
    target.restore();
}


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
