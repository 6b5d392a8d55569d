// drawLayers(): the layer stack drawn onto a target with clipping, masks,
// layer effects (scale and rotation, tonal filter, outline, drop shadow),
// opacity and blend mode, then the adjustment pass; and the hooks through
// which layer styles and adjustment layers join in.
#include "editor/core/compositor.h"
#include "editor/core/compositor_internal.h"

#include <cstring>

#include "editor/core/layer_masks.h"

#include <QRectF>
#include <QTransform>
#include <cmath>
#include <numbers>

namespace vl {

double safeOpacity(double opacity)
{
    return std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
}

std::optional<QRectF> visibleDocumentRect(const Context2D& target)
{
    bool invertible = false;
    const QTransform toDocument = target.getTransform().inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    return toDocument.mapRect(QRectF(0, 0, target.width(), target.height()));
}

namespace {

StyleRenderer& styleHook()
{
    static StyleRenderer hook;
    return hook;
}

AdjustmentRenderer& adjustmentHook()
{
    static AdjustmentRenderer hook;
    return hook;
}

// The (virtual) square of a transformed layer stays below this side: a layer
// scaled up at a high render scale is then rendered at a lower density. Only
// the part of the square a target shows is ever allocated.
constexpr double kMaxSquareSide = 32768;

// How far (in target pixels) beyond what a frame shows the cached layer
// effects are built: a pan of that much in all reuses them.
constexpr double kEffectsMargin = 256;


QImage premultiplied(const QImage& image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied
        ? image
        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Copies the layer's pixels into its mask cache with every pixel scaled by
// the mask's coverage at the same layer coordinates. Coverage is grey level x
// opacity; pixels beyond the mask's extent are hidden.
const QImage& maskedSource(Layer& layer)
{
    // Rebuilt only when the pixels or the mask were written since.
    LayerRenderCache& cache = layer.renderCache;
    if (!layer.maskCache.isNull() && layer.maskCache.size() == layer.canvas.size()
        && cache.maskSourceKey == layer.canvas.cacheKey() && cache.maskKey == layer.mask->cacheKey())
        return layer.maskCache;
    cache.maskSourceKey = layer.canvas.cacheKey();
    cache.maskKey = layer.mask->cacheKey();
    const QImage source = premultiplied(layer.canvas);
    if (layer.maskCache.size() != source.size() || layer.maskCache.format() != QImage::Format_ARGB32_Premultiplied)
        layer.maskCache = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
    const QImage mask = premultiplied(*layer.mask);
    const int w = source.width();
    const int coveredW = std::min(w, mask.width());
    for (int y = 0; y < source.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(layer.maskCache.scanLine(y));
        if (y >= mask.height()) {
            std::fill_n(out, w, 0u);
            continue;
        }
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < coveredW; ++x) {
            // Opaque mask pixels (the painted case) read their grey directly.
            const uint32_t coverage = qAlpha(m[x]) == 255
                ? uint32_t(qRed(m[x]))
                : uint32_t(std::lround(maskCoverage(mask, x, y) * 255));
            const uint32_t v = in[x];
            if (coverage == 255 || v == 0) {
                out[x] = v;
                continue;
            }
            uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8)
                result |= ((((v >> shift) & 0xffu) * coverage + 127) / 255) << shift;
            out[x] = result;
        }
        std::fill_n(out + coveredW, w - coveredW, 0u);
    }
    return layer.maskCache;
}

// An image as it is put on the document: `image` mapped onto `rect`.
struct Placed {
    QImage image;
    QRectF rect;
};

void drawPlaced(Context2D& target, const Placed& placed, double dx = 0, double dy = 0)
{
    if (placed.rect.size() == QSizeF(placed.image.size()))
        target.drawImage(placed.image, placed.rect.x() + dx, placed.rect.y() + dy);
    else
        target.drawImage(placed.image, placed.rect.x() + dx, placed.rect.y() + dy, placed.rect.width(),
                         placed.rect.height());
}

// A copy of `image` whose visible pixels are all `color`, alpha kept.
QImage silhouette(const QImage& image, const QString& color)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    Context2D c(out);
    c.drawImage(image, 0, 0);
    c.setGlobalCompositeOperation(QStringLiteral("source-in"));
    c.setFillStyle(color);
    c.fillRect(0, 0, out.width(), out.height());
    return out;
}


// The layer scaled and rotated about the centre of its stored surface. The
// whole square has side P = max(dw, dh) x 1.5 x r pixels and maps onto a
// document square of side P / r centred on the layer; only the part of it
// within `needed` (document rectangle) is rendered, so a view showing a small
// region at a high render scale does not pay for the whole layer.
// `temps` collects the scratch surfaces to return to the pool.
Placed transformedSquare(EditorState& state, const Layer& layer, const QImage& source, bool fast,
                         double resolution, const QRectF& needed, std::vector<QImage>& temps)
{
    const LayerFx& fx = layer.fx;
    const double sc = fx.scale / 100;
    const double dw = source.width() * sc, dh = source.height() * sc;
    const double side = std::max(dw, dh) * 1.5; // in document pixels
    const double r = std::min(resolution, kMaxSquareSide / std::max(side, 1e-9));
    const int squareSide = std::clamp(int(std::ceil(side * r)), 1, int(kMaxSquareSide));
    // The square's side in document pixels follows from its pixel side, so
    // that its density is exactly r and its centre stays on the layer's.
    const double p = squareSide / r;
    const QPointF topLeft(layer.x + layer.width() / 2.0 - p / 2, layer.y + layer.height() / 2.0 - p / 2);

    const QRectF neededPixels = (needed.translated(-topLeft) & QRectF(0, 0, p, p));
    if (neededPixels.isEmpty())
        return {};
    const int x0 = std::max(0, int(std::floor(neededPixels.left() * r)));
    const int y0 = std::max(0, int(std::floor(neededPixels.top() * r)));
    const int x1 = std::min(squareSide, int(std::ceil(neededPixels.right() * r)));
    const int y1 = std::min(squareSide, int(std::ceil(neededPixels.bottom() * r)));
    if (x1 <= x0 || y1 <= y0)
        return {};

    // A strong reduction first halves the source step by step, so that no
    // single resampling skips pixels (which would alias fine detail).
    QImage current = source;
    if (sc < 0.5 && !fast) {
        while (current.width() > 1 && current.width() * 0.5 > dw * r * 1.1) {
            QImage half = getTempCanvas(state, (current.width() + 1) / 2, (current.height() + 1) / 2);
            Context2D c(half);
            c.drawImage(current, 0, 0, half.width(), half.height());
            temps.push_back(half);
            current = half;
        }
    }

    QImage part = getTempCanvas(state, x1 - x0, y1 - y0);
    {
        Context2D c(part);
        c.setImageSmoothingEnabled(true);
        c.setImageSmoothingQuality(QStringLiteral("high"));
        c.translate(squareSide / 2.0 - x0, squareSide / 2.0 - y0);
        c.rotate(fx.rotate * std::numbers::pi / 180);
        c.drawImage(current, -dw * r / 2, -dh * r / 2, dw * r, dh * r);
    }
    // Kept for the pool only once drawn: a second reference while drawing
    // would make every write copy the surface.
    temps.push_back(part);
    return {part, QRectF(topLeft.x() + x0 / r, topLeft.y() + y0 / r, (x1 - x0) / r, (y1 - y0) / r)};
}

// Draws `shape` 24 times around its place, at outline offsets `size` x
// (cos a, sin a) for a = 0, 15, ..., 345 degrees. On an axis-aligned target
// the shape is resampled into device space once and the copies go down at
// whole device pixels, which takes the direct compositing path: 24 resampled
// draws of a large layer would otherwise dominate a redraw. Under
// source-over, which is associative, the copies are laid over one another
// once at the target's alpha and the frame puts down that union: the same
// picture up to rounding, at a twenty-fourth of the per-frame cost.
void drawOutlineCopies(Context2D& target, const Placed& shape, double size, LayerRenderCache::Effects& cache)
{
    const QTransform t = target.getTransform();
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0) {
        for (int degrees = 0; degrees < 360; degrees += 15) {
            const double a = degrees * std::numbers::pi / 180;
            drawPlaced(target, shape, size * std::cos(a), size * std::sin(a));
        }
        return;
    }
    const int reachX = int(std::ceil(size * t.m11())) + 1, reachY = int(std::ceil(size * t.m22())) + 1;
    const QRect around = QRect(0, 0, target.width(), target.height()).adjusted(-reachX, -reachY, reachX, reachY);
    const QRect device = t.mapRect(shape.rect).toAlignedRect() & around;
    if (device.isEmpty())
        return;
    auto offset = [&](int degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return QPoint(int(std::lround(size * std::cos(a) * t.m11())), int(std::lround(size * std::sin(a) * t.m22())));
    };
    // What is kept: the union of the copies (tagged with the alpha it was
    // laid at) or, under another operator, the shape alone.
    const bool unite = target.globalCompositeOperation() == QStringLiteral("source-over");
    const QString kind = unite ? QString::number(target.globalAlpha(), 'g', 17) : QStringLiteral("shape");

    // Resampled under a transform that differs from this one by whole device
    // pixels, the kept image is this one's, moved: a pan reuses it while it
    // still covers what shows.
    const QTransform& t0 = cache.targetTransform;
    const double shiftX = t.dx() - t0.dx(), shiftY = t.dy() - t0.dy();
    const bool reusable = !cache.outlineDevice.isNull() && cache.outlineDevice.text(QStringLiteral("kind")) == kind
        && t0.type() <= QTransform::TxScale && t0.m11() == t.m11() && t0.m22() == t.m22()
        && shiftX == std::floor(shiftX) && shiftY == std::floor(shiftY) && std::abs(shiftX) < 1e8
        && std::abs(shiftY) < 1e8 && cache.outlineDeviceRect.translated(int(shiftX), int(shiftY)).contains(device);
    QRect shapeRect; // where the shape's device image lies in the target
    if (reusable) {
        shapeRect = cache.outlineDeviceRect.translated(int(shiftX), int(shiftY));
    } else {
        const int margin = int(kEffectsMargin);
        shapeRect = t.mapRect(shape.rect).toAlignedRect() & around.adjusted(-margin, -margin, margin, margin);
        QImage deviceShape(shapeRect.size(), QImage::Format_ARGB32_Premultiplied);
        deviceShape.fill(Qt::transparent);
        {
            Context2D c(deviceShape);
            c.setImageSmoothingEnabled(target.imageSmoothingEnabled());
            c.setImageSmoothingQuality(target.imageSmoothingQuality());
            c.setTransform(t * QTransform::fromTranslate(-shapeRect.x(), -shapeRect.y()));
            drawPlaced(c, shape);
        }
        if (unite) {
            QImage u(deviceShape.width() + 2 * reachX, deviceShape.height() + 2 * reachY,
                     QImage::Format_ARGB32_Premultiplied);
            u.fill(Qt::transparent);
            {
                Context2D c(u);
                c.setGlobalAlpha(target.globalAlpha());
                for (int degrees = 0; degrees < 360; degrees += 15) {
                    const QPoint o = offset(degrees);
                    c.drawImage(deviceShape, reachX + o.x(), reachY + o.y());
                }
            }
            deviceShape = u;
        }
        deviceShape.setText(QStringLiteral("kind"), kind);
        cache.outlineDevice = deviceShape;
        cache.outlineDeviceRect = shapeRect;
        cache.targetTransform = t;
    }
    const QImage& kept = cache.outlineDevice;
    target.save();
    target.resetTransform();
    if (unite) {
        target.setGlobalAlpha(1);
        target.drawImage(kept, shapeRect.x() - reachX, shapeRect.y() - reachY);
    } else {
        for (int degrees = 0; degrees < 360; degrees += 15) {
            const QPoint o = offset(degrees);
            target.drawImage(kept, shapeRect.x() + o.x(), shapeRect.y() + o.y());
        }
    }
    target.restore();
}

// The simple drop shadow: the silhouette in `color`, blurred by `blur`
// document pixels, at `opacity`, offset by (dx, dy). The blur runs on the
// placed image at its own density before it is put on the target, so a
// supersampled target does not blur (and a zoomed view not pay for) more
// pixels than the layer has.
Placed buildSimpleShadow(const Placed& placed, const LayerFx& fx)
{
    const double density = placed.image.width() / placed.rect.width(); // image pixels per document pixel
    const std::optional<FilterChain> blur =
        parseFilter(QStringLiteral("blur(%1px)").arg(fx.shadowBlur * density));
    if (!blur)
        return {};
    const QMargins pad = filterOutset(*blur);
    QImage shape(placed.image.width() + pad.left() + pad.right(), placed.image.height() + pad.top() + pad.bottom(),
                 QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // Blurring the layer and then filling its colour in gives the
        // colour at the blurred silhouette's alpha.
        Context2D c(shape);
        c.setFilter(QStringLiteral("blur(%1px)").arg(fx.shadowBlur * density));
        c.drawImage(placed.image, pad.left(), pad.top());
        c.setFilter(QStringLiteral("none"));
        c.setGlobalCompositeOperation(QStringLiteral("source-in"));
        c.setFillStyle(fx.shadowColor);
        c.fillRect(0, 0, shape.width(), shape.height());
    }
    const QRectF rect = placed.rect.adjusted(-pad.left() / density, -pad.top() / density, pad.right() / density,
                                             pad.bottom() / density);
    return {shape, rect};
}

void drawSimpleShadow(Context2D& target, const Placed& shadow, const LayerFx& fx)
{
    target.save();
    target.setGlobalAlpha(std::clamp(fx.shadowOpacity / 100, 0.0, 1.0));
    target.setGlobalCompositeOperation(QStringLiteral("source-over"));
    drawPlaced(target, shadow, fx.shadowX, fx.shadowY);
    target.restore();
}

void drawLayer(EditorState& state, Context2D& target, Layer& layer, bool fast, double resolution)
{
    const LayerFx& fx = layer.fx;
    const QImage source = layer.mask ? maskedSource(layer) : layer.canvas;
    const QString tonal = tonalFilter(fx);
    const double opacity = safeOpacity(layer.opacity);

    if (layer.styles) {
        if (const StyleRenderer& hook = styleHook()) {
            hook(StyledLayerDraw{state, target, layer, source, layer.x, layer.y, fast, resolution});
        } else {
            target.save();
            target.setGlobalAlpha(opacity);
            target.setGlobalCompositeOperation(layer.blendMode);
            if (!tonal.isEmpty())
                target.setFilter(tonal);
            target.drawImage(source, layer.x, layer.y);
            target.restore();
        }
        return;
    }

    const bool transformed = fx.scale != 100 || fx.rotate != 0;
    const bool shadow = !fast && fx.shadowOpacity > 0 && fx.shadowBlur > 0;
    const bool outline = !fast && fx.outlineSize > 0;

    if (transformed && !(fx.scale > 0))
        return; // shrunk to nothing
    std::vector<QImage> temps;
    Placed placed{source, QRectF(layer.x, layer.y, source.width(), source.height())};
    LayerRenderCache::Effects& cache = layer.renderCache.effects;
    if (transformed || outline || shadow) {
        const std::optional<QRectF> visible = visibleDocumentRect(target);
        if (!visible)
            return;
        // Outline copies and the shadow reach the view from beyond it.
        double reach = 2;
        if (outline)
            reach += fx.outlineSize;
        if (shadow)
            reach += std::abs(fx.shadowX) + std::abs(fx.shadowY) + 3 * fx.shadowBlur;
        const QRectF needed = visible->adjusted(-reach, -reach, reach, reach);
        // Unchanged pixels and effects, and a view within the area the
        // cached work covers: it stands (a stroke on another layer, an
        // overlay, a pan by a few pixels, a redraw of part of the view).
        const bool hit = cache.valid && cache.sourceKey == source.cacheKey() && cache.fx == fx
            && cache.resolution == resolution && cache.fast == fast && cache.needed.contains(needed)
            && cache.layerPos == QPointF(layer.x, layer.y);
        // Built for more than this frame needs, so that the frames of a pan
        // find their part ready: what a target shows of the work does not
        // depend on how far beyond it the work reaches.
        const double margin = kEffectsMargin / std::max(std::abs(target.getTransform().m11()), 1e-3);
        const QRectF area = needed.adjusted(-margin, -margin, margin, margin);
        if (hit) {
            placed = Placed{cache.placedIsSource ? source : cache.placed, cache.placedRect};
        } else if (transformed) {
            placed = transformedSquare(state, layer, source, fast, std::max(1.0, resolution), area, temps);
        } else {
            // Silhouettes and blurs need only the part a zoomed view shows;
            // whole-pixel cropping keeps the layer's sub-pixel position.
            const QRect part = area.translated(-layer.x, -layer.y).toAlignedRect() & source.rect();
            placed = part.isEmpty() ? Placed{}
                                    : Placed{part == source.rect() ? source : source.copy(part),
                                             QRectF(layer.x + part.x(), layer.y + part.y(), part.width(),
                                                    part.height())};
        }
        if (placed.image.isNull()) {
            cache = {};
            return;
        }
        if (!hit) {
            // The placed image outlives this frame in the cache, so it must
            // not go back to the scratch pool.
            const uchar* kept = placed.image.constBits();
            std::erase_if(temps, [kept](const QImage& t) { return t.constBits() == kept; });
            cache = {};
            cache.valid = true;
            cache.sourceKey = source.cacheKey();
            cache.fx = fx;
            cache.resolution = resolution;
            cache.fast = fast;
            cache.needed = area;
            cache.layerPos = QPointF(layer.x, layer.y);
            // Holding the layer's own pixels would make its next write copy
            // the whole surface; the key already says they are the same.
            cache.placedIsSource = placed.image.constBits() == source.constBits();
            if (!cache.placedIsSource)
                cache.placed = placed.image;
            cache.placedRect = placed.rect;
            if (outline)
                cache.outline = silhouette(placed.image, fx.outlineColor);
            if (shadow) {
                const Placed built = buildSimpleShadow(placed, fx);
                cache.shadow = built.image;
                cache.shadowRect = built.rect;
            }
        }
    } else {
        cache = {};
    }

    if (outline) {
        target.save();
        target.setGlobalAlpha(opacity);
        target.setGlobalCompositeOperation(layer.blendMode);
        drawOutlineCopies(target, Placed{cache.outline, placed.rect}, fx.outlineSize, cache);
        target.restore();
    }

    // Drawn after the outline: the shadow lies over it and under the layer.
    if (shadow && !cache.shadow.isNull())
        drawSimpleShadow(target, Placed{cache.shadow, cache.shadowRect}, fx);

    target.save();
    target.setGlobalAlpha(opacity);
    target.setGlobalCompositeOperation(layer.blendMode);
    if (!tonal.isEmpty())
        target.setFilter(tonal);
    drawPlaced(target, placed);
    target.restore();

    for (QImage& temp : temps)
        releaseTempCanvas(state, std::move(temp));
}

} // namespace

void setStyleRenderer(StyleRenderer renderer)
{
    styleHook() = std::move(renderer);
}

void setAdjustmentRenderer(AdjustmentRenderer renderer)
{
    adjustmentHook() = std::move(renderer);
}

QString tonalFilter(const LayerFx& fx)
{
    if (fx.brightness == 0 && fx.contrast == 0 && fx.saturation == 0)
        return {};
    return QString::asprintf("brightness(%.3f) contrast(%.3f) saturate(%.3f)", 1 + fx.brightness / 100,
                             1 + fx.contrast / 50, 1 + fx.saturation / 100);
}

// Whether drawing transparent pixels in `mode` leaves what is under them as
// it is: every mode but those that keep the backdrop only where the source
// covers it, or replace it.
bool transparentLeavesBackdrop(const QString& mode)
{
    static const QStringList clearing{QStringLiteral("source-in"), QStringLiteral("source-out"),
                                      QStringLiteral("destination-in"), QStringLiteral("destination-atop"),
                                      QStringLiteral("copy")};
    return !clearing.contains(mode);
}

// Draws the layer at `index` the way the stack loop does.
void drawStackEntry(EditorState& state, Context2D& target, int index, bool fast, double resolution)
{
    const int count = int(state.layers.size());
    Layer& layer = state.layers[size_t(index)];
    // An adjustment layer's own pixels stay transparent and so change
    // nothing under any offered blend mode; it acts in the pass below.
    if (!layer.visible || layer.isGroup || layer.isAdjustment)
        return;
    if (layer.isBlank() && !layer.styles && transparentLeavesBackdrop(layer.blendMode))
        return; // an untouched new layer: nothing of it can show
    if (layer.clippedTo && index + 1 < count) {
        const Layer& base = state.layers[size_t(index + 1)];
        if (base.visible)
            drawClipped(state, target, layer, base);
        return;
    }
    drawLayer(state, target, layer, fast, resolution);
}

void adjustmentPass(EditorState& state, Context2D& target, bool fast)
{
    if (fast)
        return;
    // Copied: a renderer that registers another would otherwise pull the
    // function out from under the loop.
    const AdjustmentRenderer adjust = adjustmentHook();
    if (!adjust)
        return;
    for (size_t i = 0; i < state.layers.size(); ++i) {
        const Layer& layer = state.layers[i];
        if (layer.visible && layer.isAdjustment)
            adjust(state, target, layer);
    }
}

LayerSignature signatureOf(const Layer& l)
{
    LayerSignature s;
    s.id = l.id();
    s.pixels = l.canvas.cacheKey();
    s.mask = l.mask ? l.mask->cacheKey() : 0;
    s.visible = l.visible;
    s.isGroup = l.isGroup;
    s.isAdjustment = l.isAdjustment;
    s.clippedTo = l.clippedTo;
    s.opacity = l.opacity;
    s.x = l.x;
    s.y = l.y;
    s.blendMode = l.blendMode;
    s.fx = l.fx;
    if (l.styles)
        s.styles = *l.styles;
    s.drawsNothing = l.isBlank() && !l.styles && transparentLeavesBackdrop(l.blendMode);
    return s;
}

std::vector<LayerSignature> layerSignatures(const EditorState& state)
{
    std::vector<LayerSignature> out;
    out.reserve(state.layers.size());
    for (auto it = state.layers.rbegin(); it != state.layers.rend(); ++it)
        out.push_back(signatureOf(*it));
    return out;
}

bool drawSamePicture(const std::vector<LayerSignature>& a, const std::vector<LayerSignature>& b)
{
    if (a == b)
        return true;
    // Bottom first: the layer above entry i is entry i + 1.
    auto shown = [](const std::vector<LayerSignature>& stack) {
        std::vector<const LayerSignature*> out;
        for (size_t i = 0; i < stack.size(); ++i)
            if (!stack[i].drawsNothing || (i + 1 < stack.size() && stack[i + 1].clippedTo))
                out.push_back(&stack[i]);
        return out;
    };
    const auto sa = shown(a), sb = shown(b);
    return std::equal(sa.begin(), sa.end(), sb.begin(), sb.end(),
                      [](const LayerSignature* x, const LayerSignature* y) { return *x == *y; });
}

const Layer* soleLayerShownAsIs(const EditorState& state)
{
    if (state.layers.size() != 1)
        return nullptr;
    const Layer& l = state.layers.front();
    const bool asIs = l.visible && l.opacity == 1 && l.blendMode == QLatin1String("source-over") && l.x == 0
        && l.y == 0 && !l.mask && !l.styles && !l.isGroup && !l.isAdjustment && !l.clippedTo && l.fx == LayerFx()
        && l.canvas.size() == QSize(state.docW, state.docH) && l.canvas.format() == QImage::Format_ARGB32_Premultiplied;
    return asIs ? &l : nullptr;
}

void drawLayers(EditorState& state, Context2D& target, bool fast, double resolution)
{
    for (int i = int(state.layers.size()) - 1; i >= 0; --i)
        drawStackEntry(state, target, i, fast, resolution);
    adjustmentPass(state, target, fast);
}

void drawLayers(EditorState& state, Context2D& target, bool fast, double resolution, StackPrefixCache& cache)
{
    const int count = int(state.layers.size());
    std::vector<LayerSignature> now = layerSignatures(state); // bottom first

    const bool sameFrame = cache.transform == target.getTransform() && cache.size == target.target().size()
        && cache.fast == fast && cache.resolution == resolution && cache.docW == state.docW
        && cache.docH == state.docH && cache.smoothing == target.imageSmoothingEnabled()
        && cache.smoothingQuality == target.imageSmoothingQuality();
    const bool reuse = sameFrame && !cache.image.isNull() && cache.below.size() <= now.size()
        && std::equal(cache.below.begin(), cache.below.end(), now.begin());

    // The lowest layer that differs from the previous frame: everything
    // below it is likely to stay as it is for the next frame too.
    size_t changedFrom = 0;
    if (sameFrame) {
        while (changedFrom < now.size() && changedFrom < cache.lastFrame.size()
               && now[changedFrom] == cache.lastFrame[changedFrom])
            ++changedFrom;
    }

    size_t start = 0;
    if (reuse) {
        QImage& out = target.target();
        const qsizetype bytes = out.sizeInBytes();
        std::memcpy(out.bits(), cache.image.constBits(), size_t(bytes));
        start = cache.below.size();
    }
    const bool keepPrefix = reuse && changedFrom == start;
    for (size_t p = start; p < now.size(); ++p) {
        if (!keepPrefix && p == changedFrom) {
            // Nothing below the change: the target is still transparent,
            // which is where any frame starts; no copy to keep.
            cache.image = p > 0 ? target.target().copy() : QImage();
            cache.below.assign(now.begin(), now.begin() + std::ptrdiff_t(p));
        }
        drawStackEntry(state, target, count - 1 - int(p), fast, resolution);
    }
    if (!keepPrefix && changedFrom >= now.size() && (!reuse || start != now.size())) {
        cache.image = target.target().copy();
        cache.below = now;
    }
    cache.lastFrame = std::move(now);
    cache.transform = target.getTransform();
    cache.size = target.target().size();
    cache.fast = fast;
    cache.resolution = resolution;
    cache.docW = state.docW;
    cache.docH = state.docH;
    cache.smoothing = target.imageSmoothingEnabled();
    cache.smoothingQuality = target.imageSmoothingQuality();
    adjustmentPass(state, target, fast);
}

} // namespace vl
