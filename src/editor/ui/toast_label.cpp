/*
 * A mouse-transparent notification label kept at the bottom centre of its parent. Each showMessage
 * replaces the text, re-places the label and restarts the single-shot hide timer. The filter on
 * the parent re-places a visible label whenever the parent is resized.
 */
#include "editor/ui/toast_label.h"

#include <QEvent>

namespace vl {

ToastLabel::ToastLabel(QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("toast"));
    setAccessibleName(QStringLiteral("Notification"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setStyleSheet(QStringLiteral(
        "QLabel#toast { background: rgba(30,30,36,230); color: #f0f0f4; border: 1px solid #3a3a44;"
        " border-radius: 8px; padding: 8px 16px; font-size: 13px; }"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    if (parent)
        parent->installEventFilter(this);
}

void ToastLabel::showMessage(const QString& message)
{
    setText(message);
    resizeToParent();
    show();
    raise();
    m_hideTimer.start(kVisibleMs);
}

void ToastLabel::resizeToParent()
{
    if (!parentWidget())
        return;
    // The width cap is 520 or the parent's width less 40, whichever is smaller, but never under
    // 120; for a 300-wide parent the cap is 260.
    const int maxW = qMin(520, parentWidget()->width() - 40);
    setMaximumWidth(qMax(120, maxW));
    adjustSize();
    const QSize s = size();
    // Centred horizontally with its bottom 48 px above the parent's bottom edge.
    move((parentWidget()->width() - s.width()) / 2, parentWidget()->height() - s.height() - 48);
}

bool ToastLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        resizeToParent();
    return QLabel::eventFilter(watched, event);
}

} // namespace vl
