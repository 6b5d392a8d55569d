// Rectangle, ellipse, lasso, polygon, magic wand and quick selection.
#include "editor/selection/selection_tools.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/imaging/kernels/flood_fill.h"
#include "editor/selection/selection.h"
#include "editor/tools/layer_point.h"
#include "editor/tools/tool_options.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vl {

namespace {

// The Feather box of the selection bar softens every selection these tools make.
int featherOption(const ToolContext& ctx)
{
    // A negative option value counts as 0.
    return std::max(0, ctx.options.value(QStringLiteral("opt-sel-feather")));
}

// Corner order does not matter: a = (30,40), b = (10,5) give x 10, y 5, w 20, h 35.
Selection boxSelection(const QString& type, QPointF a, QPointF b, int feather)
{
    Selection s;
    s.type = type;
    s.x = std::min(a.x(), b.x());
    s.y = std::min(a.y(), b.y());
    s.w = std::abs(b.x() - a.x());
    s.h = std::abs(b.y() - a.y());
    s.feather = feather;
    return s;
}

// `points` must not be empty, as front() is read; the box is the points' bounding rectangle and
// the path keeps every point.
Selection polygonSelection(const std::vector<QPointF>& points, int feather)
{
    Selection s;
    s.type = QStringLiteral("lasso");
    s.path = points;
    double minX = points.front().x(), maxX = minX, minY = points.front().y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    s.x = minX;
    s.y = minY;
    s.w = maxX - minX;
    s.h = maxY - minY;
    s.feather = feather;
    return s;
}

// Lets the tools drop events whose document position is NaN or infinite before they reach a
// selection.
bool finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// --- rectangle and ellipse ---------------------------------------------------------

class BoxSelectTool : public Tool {
public:
    // The factories pass "rect" or "ellipse"; any type other than "ellipse" reports the rectangle
    // tool's id.
    explicit BoxSelectTool(QString type) : m_type(std::move(type)) {}
    QString id() const override
    {
        return m_type == QLatin1String("ellipse") ? QStringLiteral("select-ellipse") : QStringLiteral("select-rect");
    }
    // The press only marks the start (the dispatch keeps it); a click without
    // movement leaves the selection as it was.
    void drag(ToolContext& ctx, const ToolEvent& event) override
    {
        // The start comes from the state's draw start, so each drag event rebuilds the whole box
        // from the start to the current point.
        const QPointF start(ctx.state.drawStartX, ctx.state.drawStartY);
        if (!finite(start) || !finite(event.doc))
            return;
        // The selection is replaced on every drag event, not once at release.
        setSelection(ctx.state, boxSelection(m_type, start, event.doc, featherOption(ctx)));
    }

private:
    QString m_type;
};

// --- freehand and polygonal lasso ---------------------------------------------------

class LassoToolBase : public Tool {
public:
    // The state is kept so paintOverlay, which gets no context, can reach lassoPoints.
    void activate(ToolContext& ctx) override { m_state = &ctx.state; }
    void paintOverlay(QPainter& painter, const QTransform& docToView) override
    {
        // Before the first activate or press m_state is null and nothing is drawn.
        if (m_state)
            drawLassoPreview(painter, docToView, m_state->lassoPoints, polygon());
    }

protected:
    virtual bool polygon() const = 0;
    // Draws the preview again where it changed.
    static void previewChanged(EditorState& state, const QRectF& area) { state.notify().interactionChanged(area); }
    // Forgets the points and takes their preview away.
    static void clearPoints(EditorState& state)
    {
        // The area is taken before clearing so the repaint covers the old preview; no points give
        // a null rect and no repaint.
        const QRectF area = lassoPreviewArea(state.lassoPoints);
        state.lassoPoints.clear();
        if (!area.isNull())
            previewChanged(state, area);
    }
    // Makes the selection from the points and clears the preview.
    void finish(ToolContext& ctx)
    {
        EditorState& s = ctx.state;
        const QRectF area = lassoPreviewArea(s.lassoPoints);
        std::vector<QPointF> points;
        // The swap empties state.lassoPoints and takes the points out in one step, so the preview
        // is already gone when the selection is set.
        points.swap(s.lassoPoints);
        previewChanged(s, area);
        setSelection(s, polygonSelection(points, featherOption(ctx)));
    }

    EditorState* m_state = nullptr;
};

class LassoTool : public LassoToolBase {
public:
    QString id() const override { return QStringLiteral("lasso"); }
    PressResult press(ToolContext& ctx, const ToolEvent& event) override
    {
        // The state is remembered on press as well as on activate.
        m_state = &ctx.state;
        // A new press first discards any points left from before.
        clearPoints(ctx.state);
        if (finite(event.doc))
            ctx.state.lassoPoints.push_back(event.doc);
        return PressResult::Drag;
    }
    void drag(ToolContext& ctx, const ToolEvent& event) override
    {
        auto& pts = ctx.state.lassoPoints;
        if (!finite(event.doc))
            return;
        pts.push_back(event.doc);
        // Only the newest segment's area is repainted, not the whole path.
        if (pts.size() >= 2)
            previewChanged(ctx.state, lassoPreviewArea({pts[pts.size() - 2], pts.back()}));
    }
    void release(ToolContext& ctx, const ToolEvent&) override
    {
        // Fewer than three points cannot enclose an area, so a click or a tiny drag just clears
        // the preview.
        if (ctx.state.lassoPoints.size() > 2)
            finish(ctx);
        else
            clearPoints(ctx.state);
    }
    void cancel(ToolContext& ctx) override { clearPoints(ctx.state); }

protected:
    bool polygon() const override { return false; }
};

class PolygonLassoTool : public LassoToolBase {
public:
    QString id() const override { return QStringLiteral("lasso-poly"); }
    PressResult press(ToolContext& ctx, const ToolEvent& event) override
    {
        m_state = &ctx.state;
        auto& pts = ctx.state.lassoPoints;
        // A non-finite click is ignored and leaves the points as they were.
        if (!finite(event.doc))
            return PressResult::Done;
        if (pts.empty()) {
            pts.push_back(event.doc);
        } else if (pts.size() > 2 && std::hypot(event.doc.x() - pts.front().x(), event.doc.y() - pts.front().y())
                                         < kPolygonCloseDistance) {
            finish(ctx);
            return PressResult::Done;
        } else {
            pts.push_back(event.doc);
        }
        const size_t n = pts.size();
        // The repaint covers the newest segment, or just the start disc for the first point.
        previewChanged(ctx.state, lassoPreviewArea(n >= 2 ? std::vector<QPointF>{pts[n - 2], pts[n - 1]} : pts));
        return PressResult::Done;
    }

protected:
    bool polygon() const override { return true; }
};

// --- magic wand ------------------------------------------------------------------------

class MagicWandTool : public Tool {
public:
    QString id() const override { return QStringLiteral("magic-wand"); }
    PressResult press(ToolContext& ctx, const ToolEvent& event) override
    {
        // The revision tells afterwards whether the wand changed the selection; only then is the
        // feather applied, by a second setSelection.
        const quint64 before = ctx.state.selectionRevision;
        magicWandSelect(ctx.state, event.doc.x(), event.doc.y(),
                        ctx.options.value(QStringLiteral("opt-wand-tolerance")));
        if (ctx.state.selectionRevision != before && ctx.state.selection && featherOption(ctx) > 0) {
            Selection s = *ctx.state.selection;
            s.feather = featherOption(ctx);
            setSelection(ctx.state, s);
        }
        return PressResult::Done;
    }
};

// --- quick selection ------------------------------------------------------------------

class QuickSelectTool : public Tool {
public:
    QString id() const override { return QStringLiteral("quick-select"); }
    PressResult press(ToolContext& ctx, const ToolEvent& event) override
    {
        // Other buttons take the drag without setting qsDrawing or selecting anything.
        if (event.button != Qt::LeftButton)
            return PressResult::Drag;
        ctx.state.qsDrawing = true;
        step(ctx, event);
        return PressResult::Drag;
    }
    void drag(ToolContext& ctx, const ToolEvent& event) override
    {
        if (ctx.state.qsDrawing)
            step(ctx, event);
    }
    void release(ToolContext& ctx, const ToolEvent&) override { end(ctx); }
    void cancel(ToolContext& ctx) override { end(ctx); }
    void deactivate(ToolContext& ctx) override { ctx.state.qsDrawing = false; }

private:
    static void step(ToolContext& ctx, const ToolEvent& event)
    {
        // Any choice other than "Subtract" adds.
        const QString mode = ctx.options.choice(QStringLiteral("opt-qs-mode")) == QLatin1String("Subtract")
            ? QStringLiteral("sub")
            : QStringLiteral("add");
        quickSelectAt(ctx.state, event.doc.x(), event.doc.y(), ctx.options.value(QStringLiteral("opt-qs-size")),
                      ctx.options.value(QStringLiteral("opt-qs-edge")), mode);
    }
    static void end(ToolContext& ctx)
    {
        // The check keeps a release after a cancel, or the end of a non-left press, from recording
        // a second step.
        if (!ctx.state.qsDrawing)
            return;
        ctx.state.qsDrawing = false;
        // One history step per stroke, and only if a selection exists at the end of it.
        if (ctx.state.selection)
            pushHistory(ctx.state, QStringLiteral("Quick Select"));
    }
};

// Shrinks `box` (inclusive bounds) to the set bytes of `mask` inside it; an
// empty rectangle when none is left.
QRect tightBox(const std::vector<uint8_t>& mask, int w, QRect box)
{
    // Whether row y has a set byte in columns x0..x1, both inclusive.
    const auto rowHas = [&](int y, int x0, int x1) {
        const uint8_t* r = mask.data() + size_t(y) * size_t(w);
        return std::find_if(r + x0, r + x1 + 1, [](uint8_t v) { return v != 0; }) != r + x1 + 1;
    };
    int top = box.top(), bottom = box.bottom();
    while (top <= bottom && !rowHas(top, box.left(), box.right()))
        ++top;
    if (top > bottom)
        return {};
    // No bound is needed: row `top` has a set byte, so the scan stops there at the latest.
    while (!rowHas(bottom, box.left(), box.right()))
        --bottom;
    // left and right start at the opposite edges; each row only searches beyond the best found so
    // far, so the scans shorten as the bounds widen.
    int left = box.right(), right = box.left();
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* r = mask.data() + size_t(y) * size_t(w);
        for (int x = box.left(); x < left; ++x)
            if (r[x]) {
                left = x;
                break;
            }
        for (int x = box.right(); x > right; --x)
            if (r[x]) {
                right = x;
                break;
            }
    }
    // E.g. set bytes at (3,2) and (7,5) inside box (0,0)-(9,9) give (3,2)-(7,5).
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

// --- operations --------------------------------------------------------------------------

void magicWandSelect(EditorState& state, double x, double y, int tolerance)
{
    const Layer* layer = state.activeLayer();
    if (!layer || layer->canvas.isNull() || !std::isfinite(x) || !std::isfinite(y))
        return;
    const LayerMapping map = layerMapping(*layer);
    // The flood runs on the layer's own canvas, so the click is mapped into layer coordinates.
    const QPointF lp = map.toLayer(QPointF(x, y));
    const int cw = layer->canvas.width(), ch = layer->canvas.height();
    // A point beside the layer (left or right of it included) is outside its
    // pixels, not the neighbouring row's edge.
    if (!(lp.x() >= 0 && lp.y() >= 0 && lp.x() < cw && lp.y() < ch))
        return;
    const int sx = int(std::floor(lp.x())), sy = int(std::floor(lp.y()));

    uint8_t seed[4];
    // The seed colour is unpremultiplied before it is handed to matchCellsNear.
    unpremultiplyPixel(reinterpret_cast<const uint32_t*>(layer->canvas.constScanLine(sy))[sx], seed);
    // Tolerance 0..255 times 3 becomes a limit on the summed channel differences, e.g. 32 gives
    // 96.
    const int limit = 3 * std::clamp(tolerance, 0, 255);
    std::vector<uint8_t> cells = matchCellsNear(layer->canvas, seed, limit, /*withAlpha=*/true);
    // The callback does nothing; only the count and extent of the connected region around the seed
    // are used.
    const FloodExtent e = floodCells(cells, cw, ch, sx, sy, [](int, int, int) {});
    if (e.count == 0)
        return;
    // The extent's corners are mapped back to the document; floor, ceil and +1 include the far
    // pixel, e.g. an extent of 10..19 at offset 0 gives x 10, w 10.
    const QPointF lo = map.toDoc(QPointF(e.minX, e.minY));
    const QPointF hi = map.toDoc(QPointF(e.maxX, e.maxY));
    Selection s;
    s.type = QStringLiteral("rect");
    s.x = std::floor(lo.x());
    s.y = std::floor(lo.y());
    s.w = std::ceil(hi.x() - lo.x()) + 1;
    s.h = std::ceil(hi.y() - lo.y()) + 1;
    setSelection(state, s);
}

void quickSelectAt(EditorState& state, double x, double y, int size, int edge, const QString& mode)
{
    const int W = state.docW, H = state.docH;
    if (W <= 0 || H <= 0 || !std::isfinite(x) || !std::isfinite(y))
        return;
    // The mask belongs to one document size: another width or height (even
    // with the same pixel count) starts it afresh.
    if (state.qsMaskW != W || state.qsMaskH != H || state.qsSelectionMask.size() != size_t(W) * size_t(H)) {
        // One byte per document pixel, 255 selected and 0 not; resetting also empties the box.
        state.qsSelectionMask.assign(size_t(W) * size_t(H), 0);
        state.qsMaskW = W;
        state.qsMaskH = H;
        state.qsMaskBox = QRect();
    }
    // The click is clamped into the document, so a stroke off the edge acts on the nearest pixel.
    const int ix = int(std::floor(std::clamp(x, 0.0, double(W - 1))));
    const int iy = int(std::floor(std::clamp(y, 0.0, double(H - 1))));
    // Size 0 or less means 20; edge times 8 is the summed-difference tolerance, e.g. edge 5 gives
    // 40.
    const int radius = size > 0 ? size : 20;
    const int tolerance = 8 * edge;
    const bool add = mode != QLatin1String("sub");

    // Only the pixels within the radius can join: read just that square.
    const int x0 = std::max(0, ix - radius), y0 = std::max(0, iy - radius);
    const int x1 = std::min(W - 1, ix + radius), y1 = std::min(H - 1, iy + radius);
    const int aw = x1 - x0 + 1, ah = y1 - y0 + 1;
    const PixelBlock area = readMainArea(state, x0, y0, aw, ah);
    // A read of another size would put area.at out of range, so the step is abandoned.
    if (area.width != aw || area.height != ah)
        return;
    const uint8_t* seed = area.at(ix - x0, iy - y0);
    const int sr = seed[0], sg = seed[1], sb = seed[2];
    const double r2 = double(radius) * radius;
    // Pixels beyond 0.8 of the radius can be set but don't spread further; e.g. radius 20 gives r2
    // 400 and grow2 256, so spreading stops 16 px out.
    const double grow2 = 0.64 * r2; // (0.8 radius)^2

    std::vector<uint8_t> seen(size_t(aw) * size_t(ah), 0);
    std::vector<int> queue;
    queue.reserve(size_t(aw) * size_t(ah));
    // Queue entries are indices into the read square, ly * aw + lx.
    queue.push_back((iy - y0) * aw + (ix - x0));
    seen[size_t(queue.back())] = 1;
    const uint8_t value = add ? 255 : 0;
    int cMinX = W, cMinY = H, cMaxX = -1, cMaxY = -1; // pixels that changed
    // Breadth-first: head walks the vector instead of popping, and `seen` keeps each pixel from
    // being queued twice.
    for (size_t head = 0; head < queue.size(); ++head) {
        const int i = queue[head];
        const int lx = i % aw, ly = i / aw;
        const int dx = lx + x0 - ix, dy = ly + y0 - iy;
        const double d2 = double(dx) * dx + double(dy) * dy;
        if (d2 > r2)
            continue;
        const uint8_t* p = area.at(lx, ly);
        // Each pixel is compared with the seed, not with its neighbour, so the region cannot drift
        // in colour; alpha is ignored.
        if (std::abs(p[0] - sr) + std::abs(p[1] - sg) + std::abs(p[2] - sb) > tolerance)
            continue;
        uint8_t& m = state.qsSelectionMask[size_t(ly + y0) * size_t(W) + size_t(lx + x0)];
        // Only real changes widen the changed box, so going over already-set pixels leaves it
        // empty.
        if (m != value) {
            m = value;
            cMinX = std::min(cMinX, lx + x0);
            cMaxX = std::max(cMaxX, lx + x0);
            cMinY = std::min(cMinY, ly + y0);
            cMaxY = std::max(cMaxY, ly + y0);
        }
        if (d2 >= grow2)
            continue;
        const auto push = [&](int nx, int ny) {
            if (nx < 0 || ny < 0 || nx >= aw || ny >= ah)
                return;
            const int j = ny * aw + nx;
            if (!seen[size_t(j)]) {
                seen[size_t(j)] = 1;
                queue.push_back(j);
            }
        };
        push(lx - 1, ly);
        push(lx + 1, ly);
        push(lx, ly - 1);
        push(lx, ly + 1);
    }

    // The set pixels' bounds, kept up to date instead of scanning the mask:
    // additions widen them; removals on their edge shrink them.
    QRect& box = state.qsMaskBox;
    if (cMaxX >= 0) {
        const QRect changed(QPoint(cMinX, cMinY), QPoint(cMaxX, cMaxY));
        if (add) {
            // Adding just unites; subtracting rescans with tightBox only when the changed area
            // reaches an edge of the box, since removals strictly inside cannot move the bounds.
            box = box.isEmpty() ? changed : box.united(changed);
        } else if (!box.isEmpty() && changed.intersects(box)
                   && (changed.left() <= box.left() || changed.right() >= box.right()
                       || changed.top() <= box.top() || changed.bottom() >= box.bottom())) {
            box = tightBox(state.qsSelectionMask, W, box);
        }
    }
    // An empty box or one a single row or column wide makes no selection and leaves the current
    // one as it is.
    if (box.isEmpty() || box.right() <= box.left() || box.bottom() <= box.top())
        return;
    Selection s;
    s.type = QStringLiteral("rect");
    s.x = box.left();
    s.y = box.top();
    // QRect's width is right - left + 1, so a box from 10 to 19 gives w 10.
    s.w = box.width();
    s.h = box.height();
    // setSelection is skipped when the rectangle is unchanged, so a stroke that adds nothing new
    // changes nothing.
    if (!state.selection || *state.selection != s)
        setSelection(state, s);
}

void drawLassoPreview(QPainter& painter, const QTransform& docToView, const std::vector<QPointF>& points,
                      bool polygon)
{
    // Fewer than two points give no line to draw.
    if (points.size() < 2)
        return;
    // save and restore keep the caller's pen, brush and render hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF line;
    line.reserve(qsizetype(points.size()));
    for (const QPointF& p : points)
        line << docToView.map(p);
    QPen pen(Qt::white, 1);
    pen.setDashPattern({4, 4});
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
    if (polygon) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(QString::fromLatin1(kAccentColor)));
        // The disc's radius follows the view's scale: a 2x zoom has determinant 4, whose square
        // root doubles kPolygonStartRadius.
        const double r = kPolygonStartRadius * std::sqrt(std::abs(docToView.determinant()));
        painter.drawEllipse(line.front(), r, r);
    }
    painter.restore();
}

QRectF lassoPreviewArea(const std::vector<QPointF>& points)
{
    if (points.empty())
        return {};
    double minX = points.front().x(), maxX = minX, minY = points.front().y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // The start disc and the line's width around the points.
    const double m = kPolygonStartRadius + 2;
    // The margin is kPolygonStartRadius + 2, in the same units as the points.
    return QRectF(QPointF(minX - m, minY - m), QPointF(maxX + m, maxY + m));
}

// Each factory returns a new tool that the caller owns; the box tool's type string picks rectangle
// or ellipse.
std::unique_ptr<Tool> makeRectSelectTool() { return std::make_unique<BoxSelectTool>(QStringLiteral("rect")); }
std::unique_ptr<Tool> makeEllipseSelectTool() { return std::make_unique<BoxSelectTool>(QStringLiteral("ellipse")); }
std::unique_ptr<Tool> makeLassoTool() { return std::make_unique<LassoTool>(); }
std::unique_ptr<Tool> makePolygonLassoTool() { return std::make_unique<PolygonLassoTool>(); }
std::unique_ptr<Tool> makeMagicWandTool() { return std::make_unique<MagicWandTool>(); }
std::unique_ptr<Tool> makeQuickSelectTool() { return std::make_unique<QuickSelectTool>(); }

} // namespace vl
