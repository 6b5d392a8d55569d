// The ruler strips beside the view (painted by the viewport's ruler code)
// and the guide drags and clicks that start on them.
#include "editor/ui/ruler_widget.h"

#include "editor/core/editor_state.h"
#include "editor/tools/guides.h"
#include "editor/ui/document_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace vl {

namespace {

// A press that moves less than this is a click, not a drag.
constexpr int kDragThreshold = 3;

} // namespace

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
    // The strip runs alongside the view, so its offsets are the view's.
    paintRuler(p, m_state, m_orientation, m_orientation == Qt::Horizontal ? width() : height());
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
