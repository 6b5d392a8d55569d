// Layer placement under affine maps; see layer_placement.h.
#include "editor/core/layer_placement.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/layer.h"
#include "editor/imaging/kernels/quarter_turns.h"
#include "editor/imaging/kernels/resample.h"

#include <cmath>

namespace vl {

namespace {

constexpr double kEps = 1e-6;

bool near(double a, double b) { return std::abs(a - b) < kEps; }

bool isUnit(double v) { return near(std::abs(v), 1); }

// Halves round up, as the editor's other placements do.
int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }

// The map's linear part as the layer sees it (no translation).
QTransform linearPart(const QTransform& t)
{
    return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
}

// Exact: the linear part is a signed permutation of the axes.
bool isExact(const QTransform& t)
{
    const bool straight = near(t.m12(), 0) && near(t.m21(), 0) && isUnit(t.m11()) && isUnit(t.m22());
    const bool swapped = near(t.m11(), 0) && near(t.m22(), 0) && isUnit(t.m12()) && isUnit(t.m21());
    return straight || swapped;
}

bool isAxisAligned(const QTransform& t)
{
    return near(t.m12(), 0) && near(t.m21(), 0) && std::abs(t.m11()) > kEps && std::abs(t.m22()) > kEps;
}

// The quarter turns and mirror of an exact linear part: image x' = m11 x +
// m21 y, y' = m12 x + m22 y (y down, so a quarter turn clockwise is
// (x, y) -> (-y, x)).
void exactSteps(const QTransform& t, int* turns, bool* mirror)
{
    const int a = int(std::lround(t.m11())), b = int(std::lround(t.m12()));
    const int c = int(std::lround(t.m21())), d = int(std::lround(t.m22()));
    struct Case { int a, b, c, d, turns; bool mirror; };
    // (x, y) -> (a x + c y, b x + d y), mirror (x -> -x) applied first.
    static const Case cases[] = {
        {1, 0, 0, 1, 0, false},  {0, 1, -1, 0, 1, false}, {-1, 0, 0, -1, 2, false}, {0, -1, 1, 0, 3, false},
        {-1, 0, 0, 1, 0, true},  {0, -1, -1, 0, 1, true}, {1, 0, 0, -1, 2, true},   {0, 1, 1, 0, 3, true},
    };
    for (const Case& k : cases)
        if (k.a == a && k.b == b && k.c == c && k.d == d) {
            *turns = k.turns;
            *mirror = k.mirror;
            return;
        }
    *turns = 0;
    *mirror = false;
}

QImage transparent(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QImage redraw(const QImage& source, const LayerPlacement& p, ResampleQuality quality)
{
    const int w = p.rect.width(), h = p.rect.height();
    const QTransform& t = p.layerToNew;
    switch (p.kind) {
    case LayerPlacement::Exact: {
        int turns = 0;
        bool mirror = false;
        exactSteps(t, &turns, &mirror);
        return turnSurface(source, turns, mirror);
    }
    case LayerPlacement::Scale: {
        QImage scaled;
        if (quality == ResampleQuality::High) {
            scaled = resampleLanczos(source, w, h);
        } else {
            scaled = transparent(w, h);
            Context2D ctx(scaled);
            ctx.drawImage(source, 0, 0, w, h);
        }
        return mirrorSurface(scaled, t.m11() < 0, t.m22() < 0);
    }
    case LayerPlacement::General:
        break;
    }
    QImage out = transparent(w, h);
    Context2D ctx(out);
    ctx.setImageSmoothingQuality(QStringLiteral("high"));
    ctx.setTransform(t);
    ctx.drawImage(source, 0, 0);
    return out;
}

} // namespace

ResampleQuality resampleQualityFromName(const QString& name)
{
    return name == QLatin1String("low") ? ResampleQuality::Low : ResampleQuality::High;
}

LayerPlacement placeLayer(const Layer& layer, const QTransform& docMap)
{
    LayerPlacement p;
    const int w = layer.width(), h = layer.height();
    const QRectF mapped = docMap.mapRect(QRectF(layer.x, layer.y, w, h));
    const QTransform linear = linearPart(docMap);
    // The layer's own rectangle under the linear part, to bring to (0, 0).
    const QRectF local = linear.mapRect(QRectF(0, 0, w, h));
    if (isExact(docMap)) {
        p.kind = LayerPlacement::Exact;
        p.rect = QRect(roundHalfUp(mapped.left()), roundHalfUp(mapped.top()), int(std::lround(local.width())),
                       int(std::lround(local.height())));
        p.layerToNew = linear * QTransform::fromTranslate(-local.left(), -local.top());
        return p;
    }
    if (isAxisAligned(docMap)) {
        p.kind = LayerPlacement::Scale;
        const int left = roundHalfUp(mapped.left()), top = roundHalfUp(mapped.top());
        const int nw = std::max(1, roundHalfUp(mapped.right()) - left);
        const int nh = std::max(1, roundHalfUp(mapped.bottom()) - top);
        p.rect = QRect(left, top, nw, nh);
        const QTransform scale(std::copysign(double(nw) / w, docMap.m11()), 0, 0,
                               std::copysign(double(nh) / h, docMap.m22()), 0, 0);
        const QRectF s = scale.mapRect(QRectF(0, 0, w, h));
        p.layerToNew = scale * QTransform::fromTranslate(-s.left(), -s.top());
        return p;
    }
    p.kind = LayerPlacement::General;
    const int left = int(std::floor(mapped.left() + kEps)), top = int(std::floor(mapped.top() + kEps));
    const int right = int(std::ceil(mapped.right() - kEps)), bottom = int(std::ceil(mapped.bottom() - kEps));
    p.rect = QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
    p.layerToNew = QTransform::fromTranslate(layer.x, layer.y) * docMap * QTransform::fromTranslate(-left, -top);
    return p;
}

void applyPlacement(Layer& layer, const LayerPlacement& placement, ResampleQuality quality)
{
    const int w = layer.width(), h = layer.height();
    if (layer.mask) {
        // Mask pixels beyond the surface never show; missing ones hide.
        QImage mask = layer.mask->size() == QSize(w, h) ? *layer.mask : layer.mask->copy(0, 0, w, h);
        layer.mask = redraw(mask, placement, quality);
        layer.maskCache = QImage();
    }
    layer.canvas = redraw(layer.canvas, placement, quality);
    // A mirrored layer shows its rotation effect mirrored too.
    if (placement.layerToNew.determinant() < 0 && layer.fx.rotate != 0)
        layer.fx.rotate = -layer.fx.rotate;
    layer.x = placement.rect.x();
    layer.y = placement.rect.y();
}

void cutLayerTo(Layer& layer, const QRect& window, QPoint pos)
{
    if (layer.mask) {
        const QImage mask = layer.mask->size() == layer.canvas.size() ? *layer.mask
                                                                       : layer.mask->copy(0, 0, layer.width(), layer.height());
        layer.mask = mask.copy(window);
        layer.maskCache = QImage();
    }
    layer.canvas = layer.canvas.copy(window);
    layer.x = pos.x();
    layer.y = pos.y();
}

} // namespace vl
