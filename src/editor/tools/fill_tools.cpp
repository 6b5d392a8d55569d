// Fill bucket, gradient, shape and eyedropper.
#include "editor/tools/fill_tools.h"

#include "editor/core/color_hex.h"
#include "editor/core/colors.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/imaging/kernels/flood_fill.h"
#include "editor/tools/fill_target.h"
#include "editor/tools/layer_point.h"
#include "editor/tools/tool_options.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace vl {

namespace {

// NaN and infinite coordinates are rejected here, so such pointer positions neither start nor move
// a drag.
bool finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// normalized() turns drags that go up or left into boxes with a positive width and height.
QRectF spanRect(QPointF a, QPointF b) { return QRectF(a, b).normalized(); }

// --- fill bucket ------------------------------------------------------------------

class FillBucketTool : public Tool {
public:
    QString id() const override { return QStringLiteral("fill-bucket"); }
    PressResult press(ToolContext& ctx, const ToolEvent& event) override
    {
        // Each press fills once, at the press point in document coordinates.
        bucketFill(ctx.state, event.doc.x(), event.doc.y());
        return PressResult::Done;
    }
};

// --- gradient and shape: a drag with a preview ------------------------------------

// A press-drag-release tool whose preview runs from the press to the pointer.
class DragPreviewTool : public Tool {
public:
    // The options pointer is kept so that ShapeTool::style() can read the options while painting,
    // where no context is passed.
    void activate(ToolContext& ctx) override { m_options = &ctx.options; }
    PressResult press(ToolContext& ctx, const ToolEvent& event) override
    {
        m_options = &ctx.options;
        // Both ends start at the press, so the preview begins as a single point.
        m_from = m_to = event.doc;
        // A non-finite press disables the whole gesture: drag, release and cancel then do nothing.
        m_active = finite(event.doc);
        return PressResult::Drag;
    }
    void drag(ToolContext& ctx, const ToolEvent& event) override
    {
        if (!m_active || !finite(event.doc))
            return;
        // The old and new preview boxes are united, so a drag that shrinks the preview still
        // repaints the area it leaves.
        const QRectF before = previewArea();
        m_to = event.doc;
        ctx.state.notify().interactionChanged(before.united(previewArea()));
    }
    void release(ToolContext& ctx, const ToolEvent& event) override
    {
        if (!m_active)
            return;
        if (finite(event.doc))
            m_to = event.doc;
        // The area is read before the drag is cleared. Once the flag is off, paintOverlay draws
        // nothing, and this repaint erases the last preview.
        const QRectF area = previewArea();
        m_active = false;
        ctx.state.notify().interactionChanged(area);
        // If the release point is non-finite, the shape ends at the last finite drag point.
        apply(ctx, m_from, m_to);
    }
    void cancel(ToolContext& ctx) override
    {
        // Cancelling removes the preview without calling apply, so the layer is unchanged.
        if (!m_active)
            return;
        m_active = false;
        ctx.state.notify().interactionChanged(previewArea());
    }
    void paintOverlay(QPainter& painter, const QTransform& docToView) override
    {
        if (m_active)
            paintPreview(painter, docToView, m_from, m_to);
    }

protected:
    virtual void apply(ToolContext& ctx, QPointF from, QPointF to) = 0;
    virtual void paintPreview(QPainter& painter, const QTransform& docToView, QPointF from, QPointF to) = 0;
    // The preview box is widened by 2 units in document coordinates, so edges drawn on the border
    // are repainted too. Subclasses widen it for thicker outlines.
    virtual double previewMargin() const { return 2; }
    QRectF previewArea() const
    {
        const double m = previewMargin();
        return spanRect(m_from, m_to).adjusted(-m, -m, m, m);
    }

    ToolOptions* m_options = nullptr;

private:
    QPointF m_from, m_to;
    bool m_active = false;
};

class GradientTool : public DragPreviewTool {
public:
    QString id() const override { return QStringLiteral("gradient"); }

protected:
    void apply(ToolContext& ctx, QPointF from, QPointF to) override
    {
        // Only the option text "Radial" picks a radial gradient. Any other value gives a linear
        // one.
        const QString type = ctx.options.choice(QStringLiteral("opt-gradient-type")) == QLatin1String("Radial")
            ? QStringLiteral("radial")
            : QStringLiteral("linear");
        drawGradient(ctx.state, from, to, type, ctx.options.value(QStringLiteral("opt-gradient-opacity")) / 100.0);
    }
    void paintPreview(QPainter& painter, const QTransform& docToView, QPointF from, QPointF to) override
    {
        painter.save();
        QPen pen(Qt::white, 1);
        // The dashes are 4 on and 4 off. The pen is applied in view coordinates after mapping the
        // ends, so the line stays 1 pixel wide at any zoom.
        pen.setDashPattern({4, 4});
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(docToView.map(from), docToView.map(to));
        painter.restore();
    }
};

class ShapeTool : public DragPreviewTool {
public:
    // The state can be null until activate runs. paintPreview then falls back to white.
    explicit ShapeTool(EditorState* state = nullptr) : m_state(state) {}
    QString id() const override { return QStringLiteral("shape"); }
    void activate(ToolContext& ctx) override
    {
        DragPreviewTool::activate(ctx);
        m_state = &ctx.state;
    }

protected:
    ShapeStyle style() const
    {
        ShapeStyle s;
        // Without options, the defaults of ShapeStyle are used.
        if (!m_options)
            return s;
        const QString t = m_options->choice(QStringLiteral("opt-shape-type"));
        // The option labels map to "ellipse" or "line". Any other label gives "rect".
        s.type = t == QLatin1String("Ellipse") ? QStringLiteral("ellipse")
            : t == QLatin1String("Line")       ? QStringLiteral("line")
                                               : QStringLiteral("rect");
        s.fill = m_options->checked(QStringLiteral("opt-shape-fill"));
        s.stroke = m_options->value(QStringLiteral("opt-shape-stroke"));
        return s;
    }
    void apply(ToolContext& ctx, QPointF from, QPointF to) override { drawShape(ctx.state, from, to, style()); }
    void paintPreview(QPainter& painter, const QTransform& docToView, QPointF from, QPointF to) override
    {
        const Rgb c = m_state ? hexToRgb(m_state->fgColor) : Rgb{255, 255, 255};
        drawShapePreview(painter, docToView, from, to, style(), QColor(c.r, c.g, c.b));
    }
    // The margin is half the outline plus 2, with the outline taken as at least 1. Stroke 0 gives
    // 2.5, and stroke 10 gives 7.
    double previewMargin() const override { return std::max(1, style().stroke) / 2.0 + 2; }

private:
    EditorState* m_state;
};

// --- eyedropper ------------------------------------------------------------------------

class EyedropperTool : public Tool {
public:
    QString id() const override { return QStringLiteral("eyedropper"); }
    PressResult press(ToolContext& ctx, const ToolEvent& event) override
    {
        // The press point is passed to pickColor, which ignores points outside the document.
        pickColor(ctx.state, event.doc.x(), event.doc.y());
        return PressResult::Done;
    }
};

// The shape's path in `ctx`'s user space, from corner a to corner b.
void traceShape(Context2D& ctx, QPointF a, QPointF b, const QString& type)
{
    const QRectF r = spanRect(a, b);
    ctx.beginPath();
    if (type == QLatin1String("line")) {
        ctx.moveTo(a.x(), a.y());
        ctx.lineTo(b.x(), b.y());
    } else if (type == QLatin1String("ellipse")) {
        // A full turn is traced, centred in the dragged box, with radii of half its width and
        // height.
        ctx.ellipse(r.center().x(), r.center().y(), r.width() / 2, r.height() / 2, 0, 0, 2 * std::numbers::pi);
    } else {
        ctx.rect(r.x(), r.y(), r.width(), r.height());
    }
}

bool strokesOutline(const ShapeStyle& style)
{
    // A line is always stroked. A shape with fill off is stroked as well, so it stays visible;
    // with fill on, it gets an outline only when stroke is above 0.
    return style.type == QLatin1String("line") || style.stroke > 0 || !style.fill;
}

// A line has no inside, so it is never filled whatever the fill setting.
bool fillsInside(const ShapeStyle& style) { return style.type != QLatin1String("line") && style.fill; }

} // namespace

// --- operations --------------------------------------------------------------------------

void bucketFill(EditorState& state, double x, double y)
{
    Layer* layer = paintTarget(state);
    if (!layer || layer->canvas.isNull() || !std::isfinite(x) || !std::isfinite(y))
        return;
    // The document point is mapped into the layer's own pixels through layerMapping before it is
    // tested against the canvas.
    const QPointF lp = layerMapping(*layer).toLayer(QPointF(x, y));
    const int cw = layer->canvas.width(), ch = layer->canvas.height();
    // The check is written as a negation, so any point left of, above or beyond the canvas
    // returns.
    if (!(lp.x() >= 0 && lp.y() >= 0 && lp.x() < cw && lp.y() < ch))
        return;
    const int sx = int(std::floor(lp.x())), sy = int(std::floor(lp.y()));
    if (layer->canvas.format() != QImage::Format_ARGB32_Premultiplied)
        layer->canvas.convertTo(QImage::Format_ARGB32_Premultiplied);

    uint8_t seed[4];
    // The seed is read unpremultiplied, so it is compared with the foreground colour in straight
    // colour.
    unpremultiplyPixel(reinterpret_cast<const uint32_t*>(layer->canvas.constScanLine(sy))[sx], seed);
    const Rgb fg = hexToRgb(state.fgColor);
    // Already the opaque foreground colour: nothing would change. A
    // transparent pixel of the same RGB still takes the fill.
    if (seed[0] == fg.r && seed[1] == fg.g && seed[2] == fg.b && seed[3] == 255)
        return;

    // The cells that match the seed come from the whole canvas. floodCells then paints only the
    // region connected to (sx, sy).
    std::vector<uint8_t> cells = matchCellsNear(layer->canvas, seed, kBucketTolerance, /*withAlpha=*/false);
    const uint32_t paint = 0xff000000u | uint32_t(fg.r) << 16 | uint32_t(fg.g) << 8 | uint32_t(fg.b);
    uchar* bits = layer->canvas.bits(); // one detach, before the spans are written
    const qsizetype stride = layer->canvas.bytesPerLine();
    floodCells(cells, cw, ch, sx, sy, [&](int row, int x0, int x1) {
        auto* out = reinterpret_cast<uint32_t*>(bits + row * stride);
        // Each span from x0 to x1 is inclusive, hence the + 1.
        std::fill(out + x0, out + x1 + 1, paint);
    });
    composite(state);
    pushHistory(state, QStringLiteral("Fill Bucket"));
}

void drawGradient(EditorState& state, QPointF p0, QPointF p1, const QString& type, double opacity)
{
    Layer* layer = paintTarget(state);
    if (!layer || !finite(p0) || !finite(p1))
        return;
    const LayerMapping map = layerMapping(*layer);
    const QPointF a = map.toLayer(p0), b = map.toLayer(p1);
    // A radial gradient is centred at the first point, and its radius is the distance to the
    // second point. For example, a = (0, 0) and b = (30, 40) give a radius of 50.
    CanvasGradient gradient = type == QLatin1String("radial")
        ? Context2D::createRadialGradient(a.x(), a.y(), 0, a.x(), a.y(), std::hypot(b.x() - a.x(), b.y() - a.y()))
        : Context2D::createLinearGradient(a.x(), a.y(), b.x(), b.y());
    // The foreground colour sits at the start and the background colour at the end.
    gradient.addColorStop(0, state.fgColor);
    gradient.addColorStop(1, state.bgColor);
    // The selection's bounding box is mapped into layer pixels. The gradient fills that whole box,
    // not the selection's shape.
    const QRectF area = state.selection ? map.toLayer(state.selection->bounds())
                                        : QRectF(0, 0, layer->canvas.width(), layer->canvas.height());
    {
        Context2D ctx(layer->canvas);
        // Opacity is clamped to 0..1 before it becomes the global alpha for the fill.
        ctx.setGlobalAlpha(std::clamp(opacity, 0.0, 1.0));
        ctx.setFillStyle(gradient);
        ctx.fillRect(area.x(), area.y(), area.width(), area.height());
    }
    composite(state);
    pushHistory(state, QStringLiteral("Gradient"));
}

void drawShape(EditorState& state, QPointF a, QPointF b, const ShapeStyle& style)
{
    Layer* layer = paintTarget(state);
    if (!layer || !finite(a) || !finite(b))
        return;
    const LayerMapping map = layerMapping(*layer);
    const QPointF la = map.toLayer(a), lb = map.toLayer(b);
    const Rgb fg = hexToRgb(state.fgColor);
    const QColor color(fg.r, fg.g, fg.b);
    {
        Context2D ctx(layer->canvas);
        ctx.setFillStyle(color);
        ctx.setStrokeStyle(color);
        // A positive stroke is divided by the mapping's s. Stroke 0 draws outlines 1 unit wide.
        ctx.setLineWidth(style.stroke > 0 ? style.stroke / map.s : 1);
        traceShape(ctx, la, lb, style.type);
        // The fill comes first, so the outline is drawn on top of it.
        if (fillsInside(style))
            ctx.fill();
        if (strokesOutline(style))
            ctx.stroke();
    }
    composite(state);
    pushHistory(state, QStringLiteral("Shape"));
}

void drawShapePreview(QPainter& painter, const QTransform& docToView, QPointF a, QPointF b, const ShapeStyle& style,
                      const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The transform is combined with the painter's own, so the path stays in document coordinates
    // and the pen width scales with the zoom.
    painter.setTransform(docToView, true);
    QPainterPath path;
    const QRectF r = spanRect(a, b);
    if (style.type == QLatin1String("line")) {
        path.moveTo(a);
        path.lineTo(b);
    } else if (style.type == QLatin1String("ellipse")) {
        path.addEllipse(r);
    } else {
        path.addRect(r);
    }
    if (fillsInside(style))
        painter.fillPath(path, color);
    if (strokesOutline(style)) {
        // The preview outline is at least 1 unit wide, even when stroke is 0.
        QPen pen(color, std::max(1, style.stroke));
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(path, pen);
    }
    painter.restore();
}

void pickColor(EditorState& state, double x, double y)
{
    // The negated test also turns away NaN coordinates, and it does so before flooring.
    if (!(x >= 0 && y >= 0 && x < state.docW && y < state.docH))
        return;
    // The point is floored to a whole pixel. Only the first three channels become the new
    // foreground colour.
    const auto px = readMainPixel(state, std::floor(x), std::floor(y));
    setFgColor(state, rgbToHex(px[0], px[1], px[2]));
}

std::unique_ptr<Tool> makeFillBucketTool() { return std::make_unique<FillBucketTool>(); }
std::unique_ptr<Tool> makeGradientTool() { return std::make_unique<GradientTool>(); }
std::unique_ptr<Tool> makeShapeTool() { return std::make_unique<ShapeTool>(); }
std::unique_ptr<Tool> makeEyedropperTool() { return std::make_unique<EyedropperTool>(); }

} // namespace vl
