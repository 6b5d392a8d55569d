// Free transform; see free_transform.h.
#include "editor/tools/free_transform.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/size_limits.h"
#include "editor/imaging/mesh_warp.h"
#include "editor/tools/layer_geometry.h"
#include "editor/tools/viewport.h"

#include <QPainter>
#include <QPen>
#include <cmath>
#include <numbers>

namespace vl {

namespace {

// Side of the square handles drawn in the overlay. They are drawn in view space, so their size
// does not change with zoom.
constexpr double kBoxHandle = 7; // screen pixels
// Hit reach, divided by the zoom before testing in document units.
constexpr double kBoxReach = 8;  // screen pixels

// Qt applies the left factor first: the centre is moved to the origin, the shape is turned by
// `degrees` there, then moved back.
QTransform aboutCentre(const QRectF& box, double degrees)
{
    const QPointF c = box.center();
    return QTransform::fromTranslate(-c.x(), -c.y()) * QTransform().rotate(degrees)
        * QTransform::fromTranslate(c.x(), c.y());
}

// Document to document: the starting box onto the current one, turned.
QTransform boxMap(const TransformBox& t)
{
    // Each scale is the ratio of current to starting size, or 1 for a zero-sized start. For
    // example, orig (0,0,100,50) and box (10,10,200,50) map the point (100,50) to (210,60) before
    // the turn.
    const double sx = t.orig.width() > 0 ? t.box.width() / t.orig.width() : 1;
    const double sy = t.orig.height() > 0 ? t.box.height() / t.orig.height() : 1;
    return QTransform::fromTranslate(-t.orig.x(), -t.orig.y()) * QTransform::fromScale(sx, sy)
        * QTransform::fromTranslate(t.box.x(), t.box.y()) * aboutCentre(t.box, t.rotation);
}


class TransformTool : public Tool {
public:
    QString id() const override { return QStringLiteral("transform"); }

    PressResult press(ToolContext& ctx, const ToolEvent& event) override
    {
        // With no pending box a press does nothing.
        if (!box)
            return PressResult::Done;
        const double zoom = ctx.state.zoom > 0 ? ctx.state.zoom : 1;
        m_handle = transformHitTest(*box, event.doc, kBoxReach / zoom);
        // The start box and press point are kept, so each drag is computed from them rather than
        // added step by step.
        m_start = *box;
        m_press = event.doc;
        return PressResult::Drag;
    }
    void drag(ToolContext& ctx, const ToolEvent& event) override
    {
        // An empty handle means the press was released and no drag is under way.
        if (!box || m_handle.isEmpty() || !std::isfinite(event.doc.x()) || !std::isfinite(event.doc.y()))
            return;
        *box = dragTransformBox(m_start, m_handle, m_press, event.doc);
        ctx.state.notify().interactionChanged(QRectF());
    }
    // Clearing the handle makes any later drag events ignored until the next press.
    void release(ToolContext&, const ToolEvent&) override { m_handle.clear(); }
    void hover(ToolContext& ctx, const ToolEvent& event) override
    {
        if (!box)
            return;
        const double zoom = ctx.state.zoom > 0 ? ctx.state.zoom : 1;
        const QString h = transformHitTest(*box, event.doc, kBoxReach / zoom);
        setCursor(ctx.state, h == u"move" ? QStringLiteral("move") : handleCursor(h));
    }
    bool key(ToolContext& ctx, int key, Qt::KeyboardModifiers) override
    {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            applyTransform(ctx.state);
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancelTransform(ctx.state);
            selectTool(ctx.state, QStringLiteral("move"));
            return true;
        }
        return false;
    }
    void paintOverlay(QPainter& p, const QTransform& docToView) override
    {
        if (!box)
            return;
        // Box coordinates are turned about the box centre, then mapped to the view.
        const QTransform map = aboutCentre(box->box, box->rotation) * docToView;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(kAccentColor, 1.5);
        pen.setDashPattern({4 / 1.5, 4 / 1.5});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(map.map(QPolygonF(box->box)));
        p.setPen(QPen(kAccentColor, 1));
        p.setBrush(Qt::white);
        for (const auto& [name, pos] : rectHandles(box->box)) {
            const QPointF c = map.map(pos);
            p.drawRect(QRectF(c.x() - kBoxHandle / 2, c.y() - kBoxHandle / 2, kBoxHandle, kBoxHandle));
        }
        p.restore();
    }

    // The pending transform: set by freeTransform and consumed by applyTransform or
    // cancelTransform.
    std::optional<TransformBox> box;

private:
    QString m_handle;
    TransformBox m_start;
    QPointF m_press;
};

TransformTool* transformTool(EditorState& state)
{
    // The dynamic_cast is reached only while "transform" is the current tool id, so this returns
    // null under any other tool.
    return state.tool == u"transform" ? dynamic_cast<TransformTool*>(activeTool(state)) : nullptr;
}

} // namespace

QRect opaqueBounds(const QImage& image)
{
    const int w = image.width(), h = image.height();
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    // For the two 32-bit ARGB formats, alpha is the top byte of each pixel word, so rows are read
    // directly. Other formats go through pixel() one pixel at a time.
    const bool argb = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32;
    for (int y = 0; y < h; ++y) {
        int first = -1, last = -1;
        if (argb) {
            const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if (row[x] >> 24) {
                    first = x;
                    break;
                }
            if (first < 0)
                continue;
            // The scan from the right stops at `first`, which is known to be set.
            for (int x = w - 1; x >= first; --x)
                if (row[x] >> 24) {
                    last = x;
                    break;
                }
        } else {
            for (int x = 0; x < w; ++x)
                if (qAlpha(image.pixel(x, y))) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            if (first < 0)
                continue;
        }
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        // Rows are visited in increasing order, so the last row with content is the current one.
        y1 = y;
    }
    // A fully transparent image gives its whole rectangle, not an empty box.
    if (x1 < 0)
        return image.rect();
    // QRect built from two corners includes both, so a single opaque pixel gives a 1×1 rect.
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

QRectF contentBox(const Layer& layer)
{
    // The opaque area mapped through the layer's shown transform, so the box is in document
    // coordinates.
    return layerFxTransform(layer).mapRect(QRectF(opaqueBounds(layer.canvas)));
}

QString transformHitTest(const TransformBox& t, QPointF doc, double reach)
{
    // In the box's own (unturned) frame.
    const QPointF p = aboutCentre(t.box, t.rotation).inverted().map(doc);
    // Handles are tested first, with a square reach. Inside the box, grown by the reach, the
    // result is "move"; anywhere else it is "rotate".
    for (const auto& [name, pos] : rectHandles(t.box))
        if (std::abs(p.x() - pos.x()) <= reach && std::abs(p.y() - pos.y()) <= reach)
            return name;
    if (t.box.adjusted(-reach, -reach, reach, reach).contains(p))
        return QStringLiteral("move");
    return QStringLiteral("rotate");
}

TransformBox dragTransformBox(const TransformBox& start, const QString& handle, QPointF pressDoc, QPointF doc)
{
    TransformBox t = start;
    if (handle == u"rotate") {
        const QPointF c = start.box.center();
        // The change in angle around the starting centre, from the press to the pointer. With y
        // pointing down, dragging from right of the centre to straight below it adds 90 degrees.
        const double a = std::atan2(doc.y() - c.y(), doc.x() - c.x()) - std::atan2(pressDoc.y() - c.y(), pressDoc.x() - c.x());
        t.rotation = start.rotation + a * 180 / std::numbers::pi;
        return t;
    }
    if (handle == u"move") {
        t.box.translate(doc - pressDoc);
        return t;
    }
    // The pointer's travel in the box's own frame.
    const QPointF d = QTransform().rotate(-start.rotation).map(doc - pressDoc);
    const double dx = d.x(), dy = d.y();
    const double sx = start.box.x(), sy = start.box.y(), sw = start.box.width(), sh = start.box.height();
    double x = sx, y = sy, w = sw, h = sh;
    const bool left = handle == u"tl" || handle == u"bl" || handle == u"l";
    const bool right = handle == u"tr" || handle == u"br" || handle == u"r";
    const bool top = handle == u"tl" || handle == u"tr" || handle == u"t";
    const bool bottom = handle == u"bl" || handle == u"br" || handle == u"b";
    // Right and bottom handles only grow or shrink the size. Left and top handles move the origin
    // by the travel and change the size the other way. Each side is kept at least kMinResizeSide.
    if (right)
        w = std::max(kMinResizeSide, sw + dx);
    if (left) {
        x = sx + dx;
        w = std::max(kMinResizeSide, sw - dx);
    }
    if (bottom)
        h = std::max(kMinResizeSide, sh + dy);
    if (top) {
        y = sy + dy;
        h = std::max(kMinResizeSide, sh - dy);
    }
    t.box = QRectF(x, y, w, h);
    return t;
}

bool transformLayerContent(Layer& layer, const TransformBox& t)
{
    // Invalid boxes or a non-finite angle leave the layer untouched and report failure.
    if (!t.orig.isValid() || !t.box.isValid() || !std::isfinite(t.rotation))
        return false;
    const QTransform shown = layerFxTransform(layer);
    const QRect content = opaqueBounds(layer.canvas);
    const QTransform map = shown * boxMap(t);
    // The new layer must cover both the layer's old footprint and the content's new place in the
    // document.
    const QRectF area = shown.mapRect(QRectF(layer.canvas.rect())).united(map.mapRect(QRectF(content)));
    // The negated comparisons also fail for NaN sizes. The 2-pixel margin covers the rounding out
    // below.
    if (!std::isfinite(area.x()) || !std::isfinite(area.y()) || !(area.width() + 2 <= kMaxLayerSide)
        || !(area.height() + 2 <= kMaxLayerSide))
        return false;
    // The epsilon stops floating-point noise from adding a pixel, and the corner form of QRect is
    // inclusive. For example, an area from 10.0 to 20.0 gives left 10 and right ceil(20 - 1e-6) -
    // 1 = 19, a width of 10.
    const QRect surface(QPoint(int(std::floor(area.left() + 1e-6)), int(std::floor(area.top() + 1e-6))),
                        QPoint(int(std::ceil(area.right() - 1e-6)) - 1, int(std::ceil(area.bottom() - 1e-6)) - 1));
    // Only the content rectangle is warped; pixels outside it were transparent.
    const MeshGrid grid = affineGrid(QRectF(content), map);
    QImage canvas = transparentSurface(surface.width(), surface.height());
    warpMesh(layer.canvas, grid, canvas, surface.topLeft());
    if (layer.mask) {
        // Outside the content the mask stays where it showed; over the new
        // place of the content it is the content's own mask.
        QImage mask = transparentSurface(surface.width(), surface.height());
        {
            Context2D c(mask);
            c.setImageSmoothingQuality(QStringLiteral("high"));
            c.setTransform(shown * QTransform::fromTranslate(-surface.x(), -surface.y()));
            c.drawImage(*layer.mask, 0, 0);
            c.setTransform(map * QTransform::fromTranslate(-surface.x(), -surface.y()));
            // Under the transform `map`, this clears the mask where the content will now lie, so
            // the warped mask below fills that place.
            c.clearRect(content.x(), content.y(), content.width(), content.height());
        }
        warpMesh(*layer.mask, grid, mask, surface.topLeft());
        layer.mask = mask;
    }
    layer.canvas = canvas;
    layer.x = surface.x();
    layer.y = surface.y();
    // The scale and turn are now part of the pixels, so the layer's own scale and rotation return
    // to neutral.
    layer.fx.scale = 100;
    layer.fx.rotate = 0;
    return true;
}

void freeTransform(EditorState& state)
{
    state.closeMenus();
    Layer* layer = state.activeLayer();
    // Layers without handles and the case of no layer are ignored without a message.
    if (!layer || !hasHandles(*layer))
        return;
    if (layer->locked) {
        state.toast(QStringLiteral("Layer is locked"));
        return;
    }
    const QRectF box = contentBox(*layer);
    // The tool is selected before the lookup, because transformTool returns null unless
    // "transform" is current.
    selectTool(state, QStringLiteral("transform"));
    if (TransformTool* tool = transformTool(state)) {
        // The start and current box are the same and the angle is 0, so the map begins as the
        // identity.
        tool->box = TransformBox{box, box, 0};
        state.notify().interactionChanged(QRectF());
    }
}

std::optional<TransformBox> pendingTransform(EditorState& state)
{
    TransformTool* tool = transformTool(state);
    // Null whenever another tool is active, even if a box was left on the transform tool.
    return tool ? tool->box : std::nullopt;
}

void applyTransform(EditorState& state)
{
    TransformTool* tool = transformTool(state);
    if (!tool || !tool->box)
        return;
    const TransformBox t = *tool->box;
    // The box is reset before the work, so the overlay disappears whatever the outcome.
    tool->box.reset();
    Layer* layer = state.activeLayer();
    // A missing or locked layer is skipped without a message, but the tool still returns to move.
    if (layer && !layer->locked) {
        if (transformLayerContent(*layer, t)) {
            composite(state);
            pushHistory(state, QStringLiteral("Free Transform"));
        } else {
            state.toast(QStringLiteral("The transformed layer would be too large"));
        }
    }
    state.notify().interactionChanged(QRectF());
    selectTool(state, QStringLiteral("move"));
}

void cancelTransform(EditorState& state)
{
    // Cancel only drops the box; switching tools is left to the caller, as the Escape key does.
    if (TransformTool* tool = transformTool(state)) {
        tool->box.reset();
        state.notify().interactionChanged(QRectF());
    }
}

std::unique_ptr<Tool> makeTransformTool() { return std::make_unique<TransformTool>(); }

} // namespace vl
