// Input on the document view: pointer and tablet events to the tool
// dispatch, the wheel to zoom or brush size.
#include "editor/ui/document_view.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/tools/guides.h"
#include "editor/tools/pointer_dispatch.h"
#include "editor/tools/tool.h"
#include "editor/tools/tool_table.h"
#include "editor/tools/viewport.h"
#include "editor/ui/tool_bar.h"
#include "editor/ui/view_cursor.h"

#include <QApplication>

#include <QInputDevice>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWheelEvent>
#include <cmath>

namespace vl {

namespace {

// One wheel notch in eighths of a degree.
constexpr int kNotch = 120;

ToolEvent::PointerType pointerTypeOf(const QPointingDevice* device)
{
    if (!device)
        return ToolEvent::Mouse;
    switch (device->type()) {
    case QInputDevice::DeviceType::TouchScreen:
    case QInputDevice::DeviceType::TouchPad:
        return ToolEvent::Touch;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
    case QInputDevice::DeviceType::Puck:
        return ToolEvent::Pen;
    default:
        return ToolEvent::Mouse;
    }
}

} // namespace

ToolEvent DocumentView::toolEvent(const QMouseEvent& event) const
{
    ToolEvent ev;
    ev.screen = event.position();
    ev.modifiers = event.modifiers();
    ev.button = event.button();
    ev.pointerType = pointerTypeOf(event.pointingDevice());
    ev.pressure = ev.pointerType == ToolEvent::Mouse ? 0 : event.points().isEmpty() ? 0 : event.points().first().pressure();
    return ev;
}

void DocumentView::mousePressEvent(QMouseEvent* event)
{
    if (!m_options)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    pointerPress(m_state, *m_options, toolEvent(*event));
    update();
}

void DocumentView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_options)
        return QWidget::mouseMoveEvent(event);
    pointerMove(m_state, *m_options, toolEvent(*event));
    update();
}

void DocumentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_options)
        return QWidget::mouseReleaseEvent(event);
    pointerRelease(m_state, *m_options, toolEvent(*event));
    update();
}

void DocumentView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_options)
        return QWidget::mouseDoubleClickEvent(event);
    // The second press of the double click has come as a press already.
    pointerDoubleClick(m_state, *m_options, toolEvent(*event));
    update();
}

void DocumentView::tabletEvent(QTabletEvent* event)
{
    if (!m_options)
        return QWidget::tabletEvent(event);
    ToolEvent ev;
    ev.screen = event->position();
    ev.modifiers = event->modifiers();
    ev.button = event->button();
    ev.pointerType = event->pointerType() == QPointingDevice::PointerType::Finger ? ToolEvent::Touch : ToolEvent::Pen;
    ev.pressure = event->pressure();
    switch (event->type()) {
    case QEvent::TabletPress:
        setFocus(Qt::MouseFocusReason);
        pointerPress(m_state, *m_options, ev);
        break;
    case QEvent::TabletMove:
        pointerMove(m_state, *m_options, ev);
        break;
    case QEvent::TabletRelease:
        pointerRelease(m_state, *m_options, ev);
        break;
    default:
        return QWidget::tabletEvent(event);
    }
    // Accepted, so Qt sends no mouse event made up from the same input.
    event->accept();
    update();
}

void DocumentView::wheelEvent(QWheelEvent* event)
{
    if (!m_options)
        return QWidget::wheelEvent(event);
    // With Alt held some platforms report the wheel on the other axis.
    const QPoint delta = event->angleDelta();
    m_wheelRemainder += delta.y() != 0 ? delta.y() : delta.x();
    while (std::abs(m_wheelRemainder) >= kNotch) {
        const bool up = m_wheelRemainder > 0;
        m_wheelRemainder += up ? -kNotch : kNotch;
        wheel(m_state, *m_options, up, event->modifiers());
    }
    // The wheel never scrolls anything around the view.
    event->accept();
    update();
}

void DocumentView::enterEvent(QEnterEvent* event)
{
    // Back over the view: the outline of a tool that has one shows again
    // where the pointer came in (the moves that follow keep it there).
    // The view takes the keys while the pointer is over it, so Space pans
    // rather than pressing whatever button last had the focus; typing in a
    // field is left alone.
    if (m_options && isActiveWindow() && !isTextEntry(QApplication::focusWidget()))
        setFocus(Qt::MouseFocusReason);
    const ToolInfo* info = toolInfo(m_state.tool);
    if (m_options && info && info->hasOutline && !m_state.brushOutlineVisible) {
        m_state.brushOutlineVisible = true;
        m_state.brushOutlinePos = event->position();
        update();
    }
    QWidget::enterEvent(event);
}

void DocumentView::leaveEvent(QEvent* event)
{
    // The outline follows the pointer only while it is over the view.
    if (m_options && m_state.brushOutlineVisible) {
        m_state.brushOutlineVisible = false;
        update();
    }
    QWidget::leaveEvent(event);
}

} // namespace vl
