// Handles, handle drags and baked effects; see layer_geometry.h.
#include "editor/tools/layer_geometry.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/editor_state.h"
#include "editor/core/size_limits.h"
#include "editor/selection/selection.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cmath>
#include <numbers>

namespace vl {

namespace {

constexpr double kHandleReach = 8;  // screen pixels around a handle
constexpr double kRotateReach = 20; // screen pixels from a corner that still rotate

// Converts a percent to a factor, with 150 giving 1.5. A NaN, infinite, zero or negative scale
// counts as 1, so a bad effect value never collapses a box.
double fxScale(double scale) { return std::isfinite(scale) && scale > 0 ? scale / 100 : 1; }

// Bounds rounded outward, forgiving the last bits of floating-point noise.
QRect outwardRect(const QRectF& r)
{
    // Without the epsilon, a right edge of 10.0000001 would ceil to 11 and grow the surface by a
    // column. The size is kept at least 1 x 1.
    const double eps = 1e-6;
    const int x0 = int(std::floor(r.left() + eps)), y0 = int(std::floor(r.top() + eps));
    const int x1 = int(std::ceil(r.right() - eps)), y1 = int(std::ceil(r.bottom() - eps));
    return QRect(QPoint(x0, y0), QSize(std::max(1, x1 - x0), std::max(1, y1 - y0)));
}

bool sizeAllowed(double w, double h)
{
    // The isfinite checks also reject NaN, which would pass the <= comparisons' negation only by
    // accident.
    return std::isfinite(w) && std::isfinite(h) && w <= kMaxLayerSide && h <= kMaxLayerSide;
}

// Starts from a transparent surface of `size` and draws `image` through `map`, from source pixels
// to output pixels, with high-quality smoothing; anything mapped outside `size` is cut.
QImage drawnThrough(const QImage& image, QSize size, const QTransform& map)
{
    QImage out = transparentSurface(size.width(), size.height());
    Context2D c(out);
    c.setImageSmoothingEnabled(true);
    c.setImageSmoothingQuality(QStringLiteral("high"));
    c.setTransform(map);
    c.drawImage(image, 0, 0);
    return out;
}

} // namespace

// One block; each surface drawn into it holds a reference, so the block
// lives as long as the last surface over it (a history step may keep one).
struct DragSurfaceMemory {
    struct Block {
        // The initial count of 1 is the holder's own reference, dropped in the destructor or when
        // the block is replaced.
        std::atomic<int> refs{1};
        size_t bytes = 0;
        uchar* data = nullptr;
    };
    Block* block = nullptr;

    // Used as the QImage cleanup function. The block and its memory go only when the last
    // reference, holder or image, is dropped.
    static void release(void* info)
    {
        auto* b = static_cast<Block*>(info);
        if (--b->refs == 0) {
            std::free(b->data);
            delete b;
        }
    }
    ~DragSurfaceMemory()
    {
        if (block)
            release(block);
    }

    // A w x h surface, left as the last drag step drew it: the caller clears
    // it. The block is drawn into again when the layer holds the only
    // surface over it and it is large enough.
    QImage surface(Layer& layer, int w, int h)
    {
        // The byte count is computed in size_t so large sides do not overflow int.
        const size_t bytes = size_t(w) * size_t(h) * 4;
        // The block is redrawn only when the layer currently shows the block's memory and
        // isDetached reports no other image sharing it. A history step that kept the previous
        // surface therefore forces a new block.
        const bool reusable = block && bytes <= block->bytes && layer.canvas.constBits() == block->data
            && layer.canvas.isDetached();
        if (!reusable) {
            if (block)
                release(block);
            block = new Block;
            // 25% headroom lets slightly larger later steps reuse the block: 100 x 100 needs 40000
            // bytes and reserves 50000.
            block->bytes = bytes + bytes / 4;
            block->data = static_cast<uchar*>(std::malloc(block->bytes));
            // When the allocation fails, the block is dropped and a plain surface is returned; the
            // next call tries again.
            if (!block->data) {
                delete block;
                block = nullptr;
                return transparentSurface(w, h);
            }
        }
        // Each image made over the block holds one reference, released through `release` when Qt
        // frees the image data.
        ++block->refs;
        return QImage(block->data, w, h, qsizetype(w) * 4, QImage::Format_ARGB32_Premultiplied, &release, block);
    }
};

bool hasHandles(const Layer& layer) { return !layer.isGroup && !layer.isAdjustment; }

// Rotation is ignored. A 200 x 100 layer at (100, 50) with scale 150 has centre (200, 100) and box
// (50, 25, 300, 150).
QRectF visibleBox(const Layer& layer)
{
    const double s = fxScale(layer.fx.scale);
    const double w = layer.width() * s, h = layer.height() * s;
    const QPointF c(layer.x + layer.width() / 2.0, layer.y + layer.height() / 2.0);
    return QRectF(c.x() - w / 2, c.y() - h / 2, w, h);
}

QString handleCursor(const QString& handle)
{
    if (handle == u"tl" || handle == u"br")
        return QStringLiteral("nwse-resize");
    if (handle == u"tr" || handle == u"bl")
        return QStringLiteral("nesw-resize");
    if (handle == u"t" || handle == u"b")
        return QStringLiteral("ns-resize");
    if (handle == u"l" || handle == u"r")
        return QStringLiteral("ew-resize");
    if (handle == u"rotate")
        return QStringLiteral("grab");
    // Any unknown name, including an empty one, gets the move cursor.
    return QStringLiteral("move");
}

bool isCornerHandle(const QString& h) { return h == u"tl" || h == u"tr" || h == u"bl" || h == u"br"; }

bool isResizeHandle(const QString& h) { return isCornerHandle(h) || h == u"t" || h == u"b" || h == u"l" || h == u"r"; }

std::vector<std::pair<QString, QPointF>> rectHandles(const QRectF& b)
{
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    return {{QStringLiteral("tl"), {x, y}},         {QStringLiteral("tr"), {x + w, y}},
            {QStringLiteral("bl"), {x, y + h}},     {QStringLiteral("br"), {x + w, y + h}},
            {QStringLiteral("t"), {x + w / 2, y}}, {QStringLiteral("b"), {x + w / 2, y + h}},
            {QStringLiteral("l"), {x, y + h / 2}}, {QStringLiteral("r"), {x + w, y + h / 2}}};
}

std::vector<LayerHandle> layerHandles(const Layer& layer, int docW, int docH)
{
    if (!hasHandles(layer))
        return {};
    // The clamp keeps handles 2 pixels inside the document, so a layer lying partly off canvas
    // stays grabbable. The max guards documents under 4 pixels wide.
    auto clamp = [&](QPointF p) {
        return QPointF(std::clamp(p.x(), 2.0, std::max(2.0, docW - 2.0)), std::clamp(p.y(), 2.0, std::max(2.0, docH - 2.0)));
    };
    std::vector<LayerHandle> out;
    for (const auto& [name, pos] : rectHandles(visibleBox(layer)))
        out.push_back({name, clamp(pos), handleCursor(name)});
    return out;
}

QString hitHandle(const EditorState& state, const Layer& layer, QPointF doc)
{
    // Reaches are screen pixels turned into document pixels: at zoom 2, a handle catches within 4
    // and rotation within 10. A zoom of zero or less counts as 1.
    const double zoom = state.zoom > 0 ? state.zoom : 1;
    const double hs = kHandleReach / zoom, rs = kRotateReach / zoom;
    const std::vector<LayerHandle> handles = layerHandles(layer, state.docW, state.docH);
    // The square test returns the first handle in order, so overlapping handles on a tiny layer
    // resolve to the corners first.
    for (const LayerHandle& h : handles)
        if (std::abs(doc.x() - h.pos.x()) < hs && std::abs(doc.y() - h.pos.y()) < hs)
            return h.name;
    // The first four entries of rectHandles are the corners. The rotate ring is the circular band
    // just outside each corner's reach.
    for (size_t i = 0; i < std::min<size_t>(4, handles.size()); ++i) {
        const double d = std::hypot(doc.x() - handles[i].pos.x(), doc.y() - handles[i].pos.y());
        if (d > hs && d < rs)
            return QStringLiteral("rotate");
    }
    return {};
}

HandleDragStart captureHandleStart(const Layer& layer, QPointF press)
{
    HandleDragStart s;
    s.press = press;
    s.lx = layer.x;
    s.ly = layer.y;
    s.lw = layer.width();
    s.lh = layer.height();
    // Bad effect values are normalised here, so every later step can divide by origScale.
    s.origScale = std::isfinite(layer.fx.scale) && layer.fx.scale > 0 ? layer.fx.scale : 100;
    s.origRotate = std::isfinite(layer.fx.rotate) ? layer.fx.rotate : 0;
    s.visible = visibleBox(layer);
    s.pixels = layer.canvas; // shared until the layer writes
    s.mask = layer.mask;
    s.memory = std::make_shared<DragSurfaceMemory>();
    return s;
}

// The box grows from the fixed opposite corner by the larger of the two axis ratios. The position
// is set so the scaled surface, centred on its own centre, shows that box. For a 200 x 100 box at
// (0, 0) with scale 100, dragging "br" by (50, 10) gives factor 1.25, scale 125, x = 25 and y =
// round(12.5) = 13.
void scaleByCorner(Layer& layer, const HandleDragStart& start, const QString& handle, QPointF delta)
{
    const QRectF v = start.visible;
    const bool left = handle == u"tl" || handle == u"bl";
    const bool top = handle == u"tl" || handle == u"tr";
    const double w = std::max(kMinResizeSide, v.width() + (left ? -delta.x() : delta.x()));
    const double h = std::max(kMinResizeSide, v.height() + (top ? -delta.y() : delta.y()));
    const double factor = std::max(w / v.width(), h / v.height());
    const double nw = std::max(kMinResizeSide, v.width() * factor);
    const double nh = std::max(kMinResizeSide, v.height() * factor);
    const double nx = left ? v.x() + v.width() - nw : v.x();
    const double ny = top ? v.y() + v.height() - nh : v.y();
    const double scale = std::max(1.0, double(std::lround(start.origScale * nw / v.width())));
    layer.fx.scale = scale;
    layer.x = std::round(nx - (start.lw - start.lw * scale / 100) / 2);
    layer.y = std::round(ny - (start.lh - start.lh * scale / 100) / 2);
}

void stretchByHandle(Layer& layer, const HandleDragStart& start, const QString& handle, QPointF delta)
{
    const QRectF v = start.visible;
    double l = v.left(), r = v.right(), t = v.top(), b = v.bottom();
    if (handle == u"tl" || handle == u"bl" || handle == u"l")
        l = std::min(v.left() + delta.x(), v.right() - kMinResizeSide);
    if (handle == u"tr" || handle == u"br" || handle == u"r")
        r = std::max(v.right() + delta.x(), v.left() + kMinResizeSide);
    if (handle == u"tl" || handle == u"tr" || handle == u"t")
        t = std::min(v.top() + delta.y(), v.bottom() - kMinResizeSide);
    if (handle == u"bl" || handle == u"br" || handle == u"b")
        b = std::max(v.bottom() + delta.y(), v.top() + kMinResizeSide);
    // The scale effect stays, so the box size is divided by it to get the surface size. A 200 x
    // 100 box at scale 200 dragged "r" by 40 gives a 120 x 50 surface at x 60 and y 25, which
    // shows 0 to 240.
    const double s = start.origScale / 100;
    const double sw = (r - l) / s, sh = (b - t) / s;
    // Returning early leaves the layer as it was and avoids dividing by a zero press size.
    if (!sizeAllowed(sw, sh) || start.lw < 1 || start.lh < 1)
        return;
    const int w = std::max(1, int(std::lround(sw))), h = std::max(1, int(std::lround(sh)));
    const QTransform map = QTransform::fromScale(double(w) / start.lw, double(h) / start.lh);
    layer.canvas = drawnThrough(start.pixels, QSize(w, h), map);
    if (start.mask)
        layer.mask = drawnThrough(*start.mask, QSize(w, h), map);
    layer.x = (l + r) / 2 - w / 2.0;
    layer.y = (t + b) / 2 - h / 2.0;
}

bool transformLayerAffine(Layer& layer, const QImage& pixels, const std::optional<QImage>& mask,
                          const QTransform& map)
{
    const QRectF mapped = map.mapRect(QRectF(0, 0, pixels.width(), pixels.height()));
    // The 2-pixel margin covers the outward rounding, which can add up to a pixel on each side.
    if (!sizeAllowed(mapped.width() + 2, mapped.height() + 2) || !std::isfinite(mapped.x())
        || !std::isfinite(mapped.y()))
        return false;
    const QRect box = outwardRect(mapped);
    // Shifting by the rounded box origin puts the mapped bounds at the new surface's (0, 0). The
    // layer is then placed at that origin.
    const QTransform toSurface = map * QTransform::fromTranslate(-box.x(), -box.y());
    layer.canvas = drawnThrough(pixels, box.size(), toSurface);
    if (mask)
        layer.mask = drawnThrough(*mask, box.size(), toSurface);
    layer.x = box.x();
    layer.y = box.y();
    return true;
}

// The turn is about the press-time surface centre, and the fx effects are left alone. A failure,
// such as too large a result, silently keeps the layer as it was.
void rotateByHandle(Layer& layer, const HandleDragStart& start, double radians)
{
    if (!std::isfinite(radians))
        return;
    QTransform map;
    map.translate(start.lx + start.lw / 2.0, start.ly + start.lh / 2.0);
    map.rotateRadians(radians);
    map.translate(-start.lw / 2.0, -start.lh / 2.0);
    transformLayerAffine(layer, start.pixels, start.mask, map);
}

// Points go from the surface centre to the origin, then are scaled, rotated and moved to the layer
// centre. For a 100 x 50 layer at (0, 0) with scale 200, the corner (0, 0) maps to (-50, -25).
QTransform layerFxTransform(const Layer& layer)
{
    QTransform map;
    map.translate(layer.x + layer.width() / 2.0, layer.y + layer.height() / 2.0);
    map.rotate(std::isfinite(layer.fx.rotate) ? layer.fx.rotate : 0);
    const double s = fxScale(layer.fx.scale);
    map.scale(s, s);
    map.translate(-layer.width() / 2.0, -layer.height() / 2.0);
    return map;
}

Quad displayedQuad(const HandleDragStart& start)
{
    // This is the same chain as layerFxTransform, built from the press values, which were
    // sanitised at capture.
    QTransform map;
    map.translate(start.lx + start.lw / 2.0, start.ly + start.lh / 2.0);
    map.rotate(start.origRotate);
    map.scale(start.origScale / 100, start.origScale / 100);
    map.translate(-start.lw / 2.0, -start.lh / 2.0);
    return {map.map(QPointF(0, 0)), map.map(QPointF(start.lw, 0)), map.map(QPointF(start.lw, start.lh)),
            map.map(QPointF(0, start.lh))};
}

// An edge handle moves only the coordinate along its axis, so "t" keeps the top corners' x. An
// unknown handle returns the press quad unchanged.
Quad distortCorners(const HandleDragStart& start, const QString& handle, QPointF delta)
{
    Quad c = displayedQuad(start);
    enum { TL, TR, BR, BL };
    const double dx = delta.x(), dy = delta.y();
    if (handle == u"tl")
        c[TL] += delta;
    else if (handle == u"tr")
        c[TR] += delta;
    else if (handle == u"br")
        c[BR] += delta;
    else if (handle == u"bl")
        c[BL] += delta;
    else if (handle == u"t") {
        c[TL].ry() += dy;
        c[TR].ry() += dy;
    } else if (handle == u"b") {
        c[BR].ry() += dy;
        c[BL].ry() += dy;
    } else if (handle == u"l") {
        c[TL].rx() += dx;
        c[BL].rx() += dx;
    } else if (handle == u"r") {
        c[TR].rx() += dx;
        c[BR].rx() += dx;
    }
    return c;
}

bool renderDistort(Layer& layer, const HandleDragStart& start, const Quad& corners)
{
    const QRectF bounds = quadBounds(corners);
    const double x0 = bounds.left(), x1 = bounds.right(), y0 = bounds.top(), y1 = bounds.bottom();
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)
        || !sizeAllowed(x1 - x0, y1 - y0) || start.lw < 1 || start.lh < 1)
        return false;
    const int bx = int(std::floor(x0)), by = int(std::floor(y0));
    // The 10-pixel floor means even corners collapsed onto a line give a 10 x 10 surface.
    const int w = std::max(10, int(std::ceil(x1)) - bx), h = std::max(10, int(std::ceil(y1)) - by);
    const MeshGrid grid = bilinearGrid(QRectF(0, 0, start.lw, start.lh), corners, kDistortSteps);
    QImage canvas = start.memory ? start.memory->surface(layer, w, h) : transparentSurface(w, h);
    // clearFirst is needed when the surface comes from the drag memory, since a reused block still
    // holds the previous step's pixels.
    warpMesh(start.pixels, grid, canvas, QPointF(bx, by), /*clearFirst=*/bool(start.memory));
    layer.canvas = canvas;
    if (start.mask) {
        QImage mask = transparentSurface(w, h);
        warpMesh(*start.mask, grid, mask, QPointF(bx, by));
        layer.mask = mask;
    }
    layer.x = bx;
    layer.y = by;
    // The quad already includes the press-time scale and rotation, so the effects are reset rather
    // than applied twice.
    layer.fx.scale = 100;
    layer.fx.rotate = 0;
    return true;
}

void bakeLayerFx(Layer& layer)
{
    if (layer.isGroup || (layer.fx.scale == 100 && layer.fx.rotate == 0))
        return;
    if (!std::isfinite(layer.fx.rotate) || !(layer.fx.scale > 0) || !std::isfinite(layer.fx.scale))
        return;
    // The copies keep the source alive, through Qt's implicit sharing, while transformLayerAffine
    // replaces layer.canvas and layer.mask.
    const QImage pixels = layer.canvas;
    const std::optional<QImage> mask = layer.mask;
    if (transformLayerAffine(layer, pixels, mask, layerFxTransform(layer))) {
        // The effects are reset only when the transform succeeded, so a too-large result keeps
        // both the pixels and the effects.
        layer.fx.scale = 100;
        layer.fx.rotate = 0;
    }
}

void shiftSelection(EditorState& state, QPointF delta)
{
    if (!state.selection)
        return;
    // The moved copy is handed to setSelection rather than changing state.selection in place.
    Selection s = *state.selection;
    s.x += delta.x();
    s.y += delta.y();
    for (QPointF& p : s.path)
        p += delta;
    setSelection(state, s);
}

} // namespace vl
