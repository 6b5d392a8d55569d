// The ruler strips beside the view (painted by the viewport's ruler code)
// and the guide drags and clicks that start on them.
#include "editor/ui/ruler_widget.h"

#include "editor/core/editor_state.h"
#include "editor/tools/guides.h"
#include "editor/tools/viewport.h"
#include "editor/ui/document_view.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace vl {

namespace {

// A press that moves less than this is a click, not a drag.
constexpr int kDragThreshold = 3;
// Labels start this far after their tick and keep at least this much
// space before the next one.
constexpr double kLabelInset = 2;
constexpr double kLabelGap = 6;

// The next step of 1, 2, 5, 10, 20, 50... above `step`.
int nextNiceStep(int step)
{
    int scale = 1;
    while (step >= scale * 10)
        scale *= 10;
    for (int m : {1, 2, 5, 10})
        if (m * scale > step)
            return m * scale;
    return step * 2;
}

} // namespace

QFont rulerFont()
{
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(8);
    return font;
}

int rulerLabelStep(double zoom, int extent, const QFontMetricsF& metrics)
{
    int step = rulerStep(zoom);
    if (!(zoom > 0) || !std::isfinite(zoom))
        return step;
    while (step < extent) {
        const int widest = ((extent - 1) / step) * step;
        if (step * zoom >= kLabelInset + metrics.horizontalAdvance(QString::number(widest)) + kLabelGap)
            break;
        step = nextNiceStep(step);
    }
    return step;
}

std::vector<RulerLabel> rulerLabels(const EditorState& state, Qt::Orientation ruler, double length,
                                    const QFontMetricsF& metrics)
{
    const bool horizontal = ruler == Qt::Horizontal;
    const QPointF origin = documentOrigin(state);
    const double edge = horizontal ? origin.x() : origin.y();
    const int extent = horizontal ? state.docW : state.docH;
    std::vector<RulerLabel> out;
    if (!(state.zoom > 0) || extent <= 0)
        return out;
    const int step = rulerLabelStep(state.zoom, extent, metrics);
    const double ascent = metrics.ascent(), height = metrics.ascent() + metrics.descent();
    for (long long v = 0; v < extent; v += step) {
        const double at = double(v) * state.zoom + edge;
        if (at < 0 || at > length)
            continue;
        const double w = metrics.horizontalAdvance(QString::number(v));
        // Across the top: baseline 12, from 2 after the tick. Down the side:
        // turned a quarter anticlockwise, its baseline 10 from the outer edge,
        // ending 2 before the tick.
        const QRectF box = horizontal ? QRectF(at + kLabelInset, 12 - ascent, w, height)
                                      : QRectF(10 - ascent, at - kLabelInset - w, height, w);
        out.push_back({int(v), at, box});
    }
    return out;
}

RulerWidget::RulerWidget(EditorState& state, DocumentView& view, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_view(view)
    , m_orientation(orientation)
{
    const bool horizontal = orientation == Qt::Horizontal;
    setObjectName(horizontal ? QStringLiteral("ruler-h") : QStringLiteral("ruler-v"));
    setAccessibleName(horizontal ? tr("Horizontal ruler") : tr("Vertical ruler"));
    setToolTip(horizontal ? tr("Drag into the document to add a horizontal guide")
                          : tr("Drag into the document to add a vertical guide"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (horizontal)
        setFixedHeight(kRulerThickness);
    else
        setFixedWidth(kRulerThickness);
    setCursor(horizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
}

void RulerWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x2a, 0x2a, 0x2e));
    const QColor ink(0x7a, 0x7a, 0x82);
    const QFont font = rulerFont();
    p.setFont(font);
    p.setPen(ink);
    const bool horizontal = m_orientation == Qt::Horizontal;
    // The strip runs alongside the view, so its offsets are the view's.
    for (const RulerLabel& l : rulerLabels(m_state, m_orientation, horizontal ? width() : height(), QFontMetricsF(font))) {
        const QString text = QString::number(l.value);
        if (horizontal) {
            p.fillRect(QRectF(l.offset, 14, 1, 6), ink);
            p.drawText(QPointF(l.box.left(), 12), text);
        } else {
            p.fillRect(QRectF(14, l.offset, 6, 1), ink);
            p.save();
            p.translate(10, l.box.bottom());
            p.rotate(-90);
            p.drawText(QPointF(0, 0), text);
            p.restore();
        }
    }
}

QPointF RulerWidget::documentPoint(const QPointF& local) const
{
    return m_view.viewToDocument(m_view.mapFromGlobal(mapToGlobal(local)));
}

bool RulerWidget::overView(const QPointF& local) const
{
    return m_view.rect().contains(m_view.mapFromGlobal(mapToGlobal(local)).toPoint());
}

void RulerWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_dragged = false;
    m_pressPos = event->position();
}

void RulerWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    if (!m_dragged && (event->position() - m_pressPos).manhattanLength() < kDragThreshold)
        return;
    m_dragged = true;
    const QPointF doc = documentPoint(event->position());
    // The top ruler hands out horizontal guides (a y position), the left
    // ruler vertical ones (an x position).
    if (overView(event->position()))
        m_pending = m_orientation == Qt::Horizontal ? doc.y() : doc.x();
    else
        m_pending.reset();
    m_view.update();
    Q_EMIT guidePreviewChanged();
}

void RulerWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_dragged) {
        // Dropped on the view: a guide where it was let go; dropped anywhere
        // else, nothing.
        if (overView(event->position())) {
            const QPointF doc = documentPoint(event->position());
            const bool horizontal = m_orientation == Qt::Horizontal;
            addGuide(m_state, horizontal ? QStringLiteral("h") : QStringLiteral("v"), horizontal ? doc.y() : doc.x());
        }
    } else {
        rulerClick(m_state, m_orientation, m_view.mapFromGlobal(mapToGlobal(event->position())));
    }
    m_pending.reset();
    m_dragged = false;
    m_view.update();
    Q_EMIT guidePreviewChanged();
}

} // namespace vl
