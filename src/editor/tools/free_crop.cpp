// The free crop; see free_crop.h.
#include "editor/tools/free_crop.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/command_registry.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/image_transforms.h"
#include "editor/core/layer_placement.h"
#include "editor/core/size_limits.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/tool_registry.h"
#include "editor/tools/viewport.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// Matches the id that the tool-switch hook compares against, so the hook can tell this tool apart
// from any other.
const QString kTool = QStringLiteral("pen-crop");

// The reach in document units: kPenCropCloseReach screen pixels divided by the zoom, so at zoom 2
// it is 9 document units and at zoom 0.5 it is 36. A zoom of zero or less counts as 1.
double closeReach(const EditorState& state)
{
    return kPenCropCloseReach / (state.zoom > 0 ? state.zoom : 1);
}

// True only once there are at least three points, so the first or second press can never close the
// polygon, even on top of the first point.
bool nearFirst(const EditorState& state, QPointF p)
{
    if (state.penCropPoints.size() <= 2)
        return false;
    const QPointF d = p - state.penCropPoints.front();
    return std::hypot(d.x(), d.y()) < closeReach(state);
}

// Refreshes the option bar's count and hint, then asks for the overlay to be redrawn. Each edit of
// the point list ends here.
void changed(EditorState& state)
{
    updatePenCropUi(state);
    state.notify().interactionChanged(QRectF());
}

// The background layer: the bottom one, named "Background".
bool isBackground(const EditorState& state, int index)
{
    // Both tests are needed: the layer must be the bottom one and also be named "Background". A
    // bottom layer with another name counts as an ordinary layer.
    return index == int(state.layers.size()) - 1 && state.layers[size_t(index)].name == QLatin1String("Background");
}

// Keeps the layer's pixels inside `polygon` (document points) within `box`.
void cutLayer(Layer& layer, const QPolygonF& polygon, const QRect& box, QPoint newPos)
{
    // The layer's position, taken off each polygon point so the path is drawn in the layer's own
    // pixels.
    const QPointF at(layer.x, layer.y);
    {
        Context2D ctx(layer.canvas);
        // destination-in keeps existing pixels only where the fill covers them, so everything
        // outside the polygon becomes transparent. The fill colour matters only for its alpha.
        ctx.setGlobalCompositeOperation(QStringLiteral("destination-in"));
        ctx.setFillStyle(QStringLiteral("#000"));
        ctx.beginPath();
        for (int i = 0; i < polygon.size(); ++i) {
            const QPointF p = polygon[i] - at;
            if (i == 0)
                ctx.moveTo(p.x(), p.y());
            else
                ctx.lineTo(p.x(), p.y());
        }
        ctx.closePath();
        ctx.fill();
    }
    // The crop box is moved into layer pixels by the floored layer position. For example, a layer
    // at (10.4, 5) and a box at (20, 30) give (10, 25).
    cutLayerTo(layer, box.translated(-int(std::floor(at.x())), -int(std::floor(at.y()))), newPos);
}

class FreeCropTool : public Tool {
public:
    FreeCropTool()
    {
        // Any other tool ends an unfinished polygon.
        static const int hook = addToolSwitchHook([](ToolContext& ctx, const QString&, const QString& to) {
            if (to != kTool && !ctx.state.penCropPoints.empty())
                cancelPenCrop(ctx.state);
        });
        (void)hook;
    }
    QString id() const override { return kTool; }
    void activate(ToolContext& ctx) override
    {
        // Kept because paintOverlay gets no context and needs the state to draw the polygon.
        m_state = &ctx.state;
        updatePenCropUi(ctx.state);
    }
    PressResult press(ToolContext& ctx, const ToolEvent& event) override
    {
        m_state = &ctx.state;
        addPenCropPoint(ctx.state, event.doc);
        // Each press only places a point; Done means no drag follows.
        return PressResult::Done;
    }
    void hover(ToolContext& ctx, const ToolEvent& event) override
    {
        EditorState& s = ctx.state;
        m_state = &s;
        // No rubber band is drawn before the first point or after closing, so the stored mouse
        // point is left unchanged in those cases.
        if (s.penCropClosed || s.penCropPoints.empty())
            return;
        s.penCropMouse = event.doc;
        setCursor(s, nearFirst(s, event.doc) ? QStringLiteral("pointer") : QStringLiteral("crosshair"));
        s.notify().interactionChanged(QRectF());
    }
    bool key(ToolContext& ctx, int key, Qt::KeyboardModifiers) override
    {
        EditorState& s = ctx.state;
        // Enter needs three points: the first Enter closes the polygon and the second applies it.
        // With fewer points the key is reported as not handled.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (s.penCropPoints.size() < 3)
                return false;
            if (s.penCropClosed)
                applyPenCrop(s);
            else
                closePenCrop(s);
            return true;
        }
        // Escape is taken only while points exist. It drops them and hands control back to the
        // move tool.
        if (key == Qt::Key_Escape && !s.penCropPoints.empty()) {
            cancelPenCrop(s);
            selectTool(s, QStringLiteral("move"));
            return true;
        }
        return false;
    }
    void paintOverlay(QPainter& painter, const QTransform& docToView) override
    {
        if (m_state)
            drawPenCropOverlay(painter, docToView, *m_state);
    }

private:
    EditorState* m_state = nullptr;
};

} // namespace

void addPenCropPoint(EditorState& state, QPointF doc)
{
    // A closed polygon takes no more points until it is reopened by undo or cancel. Non-finite
    // coordinates are dropped.
    if (state.penCropClosed || !std::isfinite(doc.x()) || !std::isfinite(doc.y()))
        return;
    // A press near the first point closes the shape instead of adding a point on top of the first.
    if (nearFirst(state, doc)) {
        closePenCrop(state);
        return;
    }
    state.penCropPoints.push_back(doc);
    changed(state);
}

void undoPenCropPoint(EditorState& state)
{
    // Reopening comes first, so undo on a closed polygon both reopens it and removes its last
    // corner. On an empty list it still refreshes the UI.
    state.penCropClosed = false;
    if (!state.penCropPoints.empty())
        state.penCropPoints.pop_back();
    changed(state);
}

void closePenCrop(EditorState& state)
{
    if (state.penCropPoints.size() < 3) {
        state.toast(QStringLiteral("Need at least 3 points to close the shape"));
        return;
    }
    state.penCropClosed = true;
    changed(state);
    state.toast(QStringLiteral("Shape closed — click Apply to crop"));
}

void cancelPenCrop(EditorState& state)
{
    state.penCropPoints.clear();
    state.penCropClosed = false;
    state.penCropMouse.reset();
    changed(state);
}

bool applyPenCrop(EditorState& state)
{
    // A copy, because every exit path below clears the stored points.
    const std::vector<QPointF> points = state.penCropPoints;
    if (points.size() < 3 || state.layers.empty()) {
        cancelPenCrop(state);
        return false;
    }
    double x0 = points[0].x(), y0 = points[0].y(), x1 = x0, y1 = y0;
    for (const QPointF& p : points) {
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    // The box is snapped outward to whole pixels. For example, x values from 10.3 to 20.7 give x =
    // 10 and width 21 - 10 = 11.
    const QRect box(int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1)) - int(std::floor(x0)),
                    int(std::ceil(y1)) - int(std::floor(y0)));
    if (box.width() < 2 || box.height() < 2) {
        cancelPenCrop(state);
        return false;
    }
    // Unlike the checks above, a refused size keeps the polygon so the user can edit it and try
    // again.
    if (!documentSizeAllowed(box.width(), box.height())) {
        state.toast(documentSizeRefusal(box.width(), box.height()));
        return false;
    }
    // Clamped so a stale active index still picks a real layer.
    const int active = std::clamp(state.activeLayerIdx, 0, int(state.layers.size()) - 1);
    // Document mode cuts every layer and moves each to (0, 0), so the box becomes the new canvas.
    // Layer mode cuts only the active layer and places it at the box's top-left, so it stays where
    // it was in the document.
    const bool document = state.layers.size() == 1 || isBackground(state, active);
    const std::vector<int> targets = document ? allLayerIndices(state) : std::vector<int>{active};
    if (!refuseLocked(state, targets))
        return false;
    const QPolygonF polygon(QList<QPointF>(points.begin(), points.end()));
    for (int i : targets)
        cutLayer(state.layers[size_t(i)], polygon, box, document ? QPoint(0, 0) : box.topLeft());
    // The polygon state is cleared before the geometry change, so any redraw caused by it shows no
    // polygon.
    state.penCropPoints.clear();
    state.penCropClosed = false;
    state.penCropMouse.reset();
    updatePenCropUi(state);
    state.notify().interactionChanged(QRectF());
    if (document) {
        state.docW = box.width();
        state.docH = box.height();
        documentGeometryChanged(state);
    } else {
        composite(state);
        zoomFit(state);
        state.notify().layersChanged();
    }
    // History is recorded after the layers and size have changed, so the entry holds the cropped
    // result.
    pushHistory(state, document ? QStringLiteral("Free Crop Document") : QStringLiteral("Free Crop Layer"));
    selectTool(state, QStringLiteral("move"));
    state.toast(QStringLiteral("Free crop applied"));
    return true;
}

void updatePenCropUi(EditorState& state)
{
    ToolOptions* o = state.toolOptions;
    // Without an option bar there is nothing to update; the crop itself still works.
    if (!o)
        return;
    const int n = int(state.penCropPoints.size());
    o->setText(QStringLiteral("opt-pencrop-count"), QString::number(n) + (n == 1 ? QStringLiteral(" point") : QStringLiteral(" points")));
    QString hint;
    if (state.penCropClosed)
        hint = QStringLiteral("Shape closed — click Apply to crop, or Esc to cancel");
    else if (n >= 3)
        hint = QStringLiteral("Click near the first point (green) to close the shape");
    else if (n >= 1)
        hint = QStringLiteral("Keep clicking to add more points (%1 more needed)").arg(3 - n);
    else
        hint = QStringLiteral("Click to place points around the area you want to keep");
    o->setText(QStringLiteral("opt-pencrop-hint"), hint);
    // Apply shows only once the shape is closed. Close shows only while the shape is open and can
    // be closed, that is with three or more points.
    o->setVisible(QStringLiteral("opt-pencrop-apply"), state.penCropClosed);
    o->setVisible(QStringLiteral("opt-pencrop-close"), !state.penCropClosed && n >= 3);
}

void drawPenCropOverlay(QPainter& painter, const QTransform& docToView, const EditorState& state)
{
    const std::vector<QPointF>& pts = state.penCropPoints;
    if (pts.empty())
        return;
    const QColor accent(0x4f, 0x46, 0xe5);
    QPolygonF view;
    for (const QPointF& p : pts)
        view << docToView.map(p);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The closed look also needs three points, matching the rule in closePenCrop.
    const bool closed = state.penCropClosed && pts.size() >= 3;
    if (closed) {
        QPainterPath outside;
        // The darkened area is the clip bounds, or the whole viewport when there is no clip, minus
        // the polygon, so only the part kept by the crop stays bright.
        outside.addRect(painter.clipBoundingRect().isEmpty() ? QRectF(painter.viewport()) : painter.clipBoundingRect());
        QPainterPath inside;
        inside.addPolygon(view);
        inside.closeSubpath();
        painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 128));
    }
    if (pts.size() >= 2) {
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        if (closed)
            painter.drawPolygon(view);
        else
            painter.drawPolyline(view);
    }
    // The first point's larger marker and halo show that a press here would close the shape.
    const bool hoverClose = state.penCropMouse && !state.penCropClosed && nearFirst(state, *state.penCropMouse);
    if (!state.penCropClosed && state.penCropMouse) {
        const QPointF m = docToView.map(*state.penCropMouse);
        QPen band(QColor(79, 70, 229, 128), 1.5);
        // Qt measures dash lengths in pen widths, so dividing by the 1.5 width gives 6-pixel
        // dashes with 4-pixel gaps.
        band.setDashPattern({6 / 1.5, 4 / 1.5});
        painter.setPen(band);
        painter.drawLine(view.back(), m);
        // With three or more points, a fainter line from the mouse back to the first point
        // previews the edge that closing would add.
        if (pts.size() >= 3) {
            band.setColor(QColor(79, 70, 229, 64));
            painter.setPen(band);
            painter.drawLine(m, view.front());
        }
    }
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    // The label size is 11 / zoom kept within 8..11 pixels. Zoom 1 or less gives 11, and zoom 2
    // gives 5.5, raised to 8.
    font.setPixelSize(int(std::max(8.0, std::min(11.0, 11 / std::max(state.zoom, 1e-3)))));
    painter.setFont(font);
    for (int i = 0; i < view.size(); ++i) {
        const bool first = i == 0;
        // The first point is drawn larger (7, or 9 when hovering within reach) and green. Other
        // points have radius 5.
        const double r = first ? (hoverClose ? 9 : 7) : 5;
        if (first && hoverClose) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(79, 70, 229, 51));
            painter.drawEllipse(view[i], 15, 15);
        }
        painter.setPen(QPen(Qt::white, 2.5));
        painter.setBrush(first ? QColor(0x22, 0xc5, 0x5e) : accent);
        painter.drawEllipse(view[i], r, r);
        // Points are numbered from 1, but only when there is more than one.
        if (view.size() > 1) {
            painter.setPen(Qt::white);
            painter.drawText(QRectF(view[i].x() - 10, view[i].y() - 10, 20, 20), Qt::AlignCenter, QString::number(i + 1));
        }
    }
    painter.restore();
}

void registerFreeCropCommands(CommandRegistry& r)
{
    struct Row {
        const char* id;
        const char* label;
        void (*run)(EditorState&);
    };
    // applyPenCrop returns a bool, so it is wrapped in a lambda with no captures. That lambda
    // converts to the plain function pointer the row needs.
    const Row rows[] = {
        {"undoPenCropPoint", "Undo Free Crop Point", undoPenCropPoint},
        {"closePenCrop", "Close Free Crop Shape", closePenCrop},
        {"applyPenCrop", "Apply Free Crop", [](EditorState& s) { applyPenCrop(s); }},
        {"cancelPenCrop", "Cancel Free Crop", cancelPenCrop},
    };
    for (const Row& row : rows) {
        Command c = makeCommand(row.id, row.label, "Tools", "✂");
        // Every command is enabled whenever the document has layers, whether or not points exist.
        c.enabled = [](const EditorState& s) { return !s.layers.empty(); };
        c.run = [run = row.run](EditorState& s, const CommandArgs&) { run(s); };
        r.add(c);
    }
}

std::unique_ptr<Tool> makeFreeCropTool() { return std::make_unique<FreeCropTool>(); }

} // namespace vl
