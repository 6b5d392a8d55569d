// See wheel_guard.h.
#include "editor/ui/wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollArea>

namespace vl {

namespace {

bool isValueControl(const QObject* o)
{
    return qobject_cast<const QAbstractSlider*>(o) || qobject_cast<const QAbstractSpinBox*>(o)
        || qobject_cast<const QComboBox*>(o);
}

// Inside a scroll area, below its viewport (not the area's own scroll bars).
bool insideScrollArea(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QScrollArea*>(p))
            return area->widget() && area->widget()->isAncestorOf(w);
    return false;
}

} // namespace

void WheelGuard::install()
{
    static WheelGuard* guard = nullptr;
    if (!guard && qApp) {
        guard = new WheelGuard(qApp);
        qApp->installEventFilter(guard);
        for (QWidget* w : QApplication::allWidgets())
            if (isValueControl(w) && w->focusPolicy() == Qt::WheelFocus)
                w->setFocusPolicy(Qt::StrongFocus);
    }
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Polish)
        return false;
    if (!watched->isWidgetType() || !isValueControl(watched))
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (type == QEvent::Polish) {
        // A wheel turn must not give these the focus on its own.
        if (w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (w->hasFocus() || !insideScrollArea(w))
        return false;
    // Not for this control: the event goes on to its parents, up to the
    // scroll area.
    event->ignore();
    return true;
}

} // namespace vl
