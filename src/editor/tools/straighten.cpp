// The straighten tool; see straighten.h.
#include "editor/tools/straighten.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/image_transforms.h"
#include "editor/core/size_limits.h"
#include "editor/tools/viewport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace vl {

namespace {

// Lean below this many degrees in absolute value counts as already level: a lean of 0.4 leaves the
// document as it is, while 0.5 turns it.
constexpr double kLevelEnough = 0.5; // degrees

double degrees(double radians) { return radians * 180 / std::numbers::pi; }

QString oneDecimal(double v)
{
    // No "-0.0".
    const double r = std::round(v * 10) / 10;
    return QString::number(r == 0 ? 0.0 : r, 'f', 1);
}

// Keeps the line dragged between press and release, paints it with its lean while the gesture is
// live, and hands both ends to applyStraighten on release.
class StraightenTool : public Tool {
public:
    QString id() const override { return QStringLiteral("straighten"); }
    PressResult press(ToolContext&, const ToolEvent& event) override
    {
        m_from = m_to = event.doc;
        // A press at a non-finite document position leaves the tool inactive, so drag, release and
        // paintOverlay all do nothing until the next press.
        m_active = std::isfinite(event.doc.x()) && std::isfinite(event.doc.y());
        return PressResult::Drag;
    }
    void drag(ToolContext& ctx, const ToolEvent& event) override
    {
        if (!m_active)
            return;
        m_to = event.doc;
        // Signals a change on the interaction level so the preview line and readout can follow the
        // pointer.
        ctx.state.notify().interactionChanged(QRectF());
    }
    void release(ToolContext& ctx, const ToolEvent& event) override
    {
        if (!m_active)
            return;
        // Cleared before the document turns, so the overlay stops drawing the line at the same
        // time; the notification asks for the old preview to be dropped.
        m_active = false;
        m_to = event.doc;
        ctx.state.notify().interactionChanged(QRectF());
        applyStraighten(ctx.state, m_from, m_to);
    }
    void cancel(ToolContext& ctx) override
    {
        m_active = false;
        ctx.state.notify().interactionChanged(QRectF());
    }
    void paintOverlay(QPainter& painter, const QTransform& docToView) override
    {
        if (!m_active)
            return;
        const QPointF a = docToView.map(m_from), b = docToView.map(m_to);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(0x4f, 0x46, 0xe5), 2));
        painter.drawLine(a, b);
        // Placed in view pixels beside the line's end, 10 px to the right and from 12 px above to
        // 6 px below it, so the readout keeps its size at every zoom.
        const QRectF box(b.x() + 10, b.y() - 12, 60, 18);
        painter.fillRect(box, QColor(0, 0, 0, 178));
        QFont font(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // Recomputed from the current ends on each paint, so it shows the lean a release here
        // would correct.
        painter.drawText(box, Qt::AlignCenter, oneDecimal(straightenLean(m_from, m_to)) + QStringLiteral("°"));
        painter.restore();
    }

private:
    QPointF m_from, m_to;
    bool m_active = false;
};

} // namespace

// Screen y grows downward, so atan2 is positive for clockwise. Example: a=(0,0), b=(100,10) gives
// 5.71°; drawn back as b=(-100,-10), atan2 gives -174.29°, and adding 180 gives 5.71° again;
// b=(10,100) gives 84.29°, which is nearer upright, so 90 is taken off and the result is -5.71°.
double straightenLean(QPointF a, QPointF b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    // Coincident or non-finite ends have no direction; 0 makes applyStraighten report "Already
    // straight".
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0))
        return 0;
    double angle = degrees(std::atan2(dy, dx)); // (-180, 180]
    // Drawn right to left: the same line.
    if (angle > 90)
        angle -= 180;
    else if (angle <= -90)
        angle += 180;
    // Nearer upright than level: the lean from the vertical.
    if (angle > 45)
        angle -= 90;
    else if (angle <= -45)
        angle += 90;
    return angle;
}

bool applyStraighten(EditorState& state, QPointF a, QPointF b)
{
    const double lean = straightenLean(a, b);
    // A document without layers also lands here, so there is never a size change with nothing on
    // the canvas.
    if (std::abs(lean) < kLevelEnough || state.layers.empty()) {
        state.toast(QStringLiteral("Already straight"));
        selectTool(state, QStringLiteral("move"));
        return false;
    }
    // Unlike the "Already straight" case, a refusal over locked layers keeps the straighten tool
    // selected.
    if (!refuseLocked(state, allLayerIndices(state)))
        return false;
    // The opposite of the lean, in radians: a line leaning 5.71° clockwise turns the document
    // 5.71° counter-clockwise.
    const double turn = -lean * std::numbers::pi / 180;
    const double c = std::abs(std::cos(turn)), s = std::abs(std::sin(turn));
    const double W = state.docW, H = state.docH;
    // The bounding box of the turned document. Example: 1000×500 at 10° gives ceil(984.8 + 86.8) =
    // 1072 by ceil(173.6 + 492.4) = 667. The 1e-9 keeps a size that is whole up to rounding error
    // from growing by one pixel, and qint64 lets the size check see an oversized result before it
    // is narrowed to int.
    const qint64 newW = qint64(std::ceil(W * c + H * s - 1e-9)), newH = qint64(std::ceil(W * s + H * c - 1e-9));
    if (!documentSizeAllowed(newW, newH)) {
        state.toast(documentSizeRefusal(newW, newH));
        return false;
    }
    // About the document's centre, into the centre of the grown document.
    QTransform map = QTransform::fromTranslate(-W / 2, -H / 2);
    // Qt's *= appends a step that runs after the ones before it: move the centre to the origin,
    // rotate, then move the origin to the centre of the new size.
    map *= QTransform(std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), 0, 0);
    map *= QTransform::fromTranslate(newW / 2.0, newH / 2.0);
    // Every layer is placed and checked before any is changed, so an oversized layer stops the
    // turn with every layer and the document size untouched.
    std::vector<LayerPlacement> placements;
    for (const Layer& layer : state.layers) {
        placements.push_back(placeLayer(layer, map));
        const QRect r = placements.back().rect;
        if (!documentSizeAllowed(r.width(), r.height())) {
            state.toast(documentSizeRefusal(r.width(), r.height()));
            return false;
        }
    }
    // placements[i] was built from layers[i] in the loop above, so the indices line up.
    for (size_t i = 0; i < placements.size(); ++i)
        applyPlacement(state.layers[i], placements[i], ResampleQuality::High);
    // The int narrowing follows the documentSizeAllowed check on these values.
    state.docW = int(newW);
    state.docH = int(newH);
    documentGeometryChanged(state);
    const QString shown = oneDecimal(lean) + QStringLiteral("°");
    // Recorded only after the layers and the document size are final.
    pushHistory(state, QStringLiteral("Straighten ") + shown);
    state.toast(QStringLiteral("Straightened by ") + shown);
    selectTool(state, QStringLiteral("move"));
    return true;
}

std::unique_ptr<Tool> makeStraightenTool() { return std::make_unique<StraightenTool>(); }

} // namespace vl
