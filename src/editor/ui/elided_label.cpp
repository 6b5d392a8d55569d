/*
 * Draws the label's text cut at the right with an ellipsis so it fits the contents rectangle.
 * shownText recomputes the cut text on each call, so painting and the hover tooltip always use the
 * same result. sizeHint caps the width at the preferred maximum when one is set. minimumSizeHint
 * lets layouts shrink the label down to one letter plus the ellipsis.
 */
#include "editor/ui/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

namespace vl {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    // Elision measures the raw text with font metrics, so rich-text markup would be counted as
    // visible characters.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setPreferredMaximum(int width)
{
    m_preferredMaximum = width;
    updateGeometry();
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize ElidedLabel::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    if (m_preferredMaximum > 0)
        hint.setWidth(std::min(hint.width(), m_preferredMaximum));
    return hint;
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for a letter and the ellipsis at the least.
    const QMargins m = contentsMargins();
    // For an empty text, left(1) is empty and this is just the ellipsis width plus one pixel.
    const int least = fontMetrics().horizontalAdvance(text().left(1) + QStringLiteral("\u2026")) + 1;
    const QSize hint = sizeHint();
    // Capped at sizeHint's width, so a text narrower than letter-plus-ellipsis keeps its natural
    // width.
    return QSize(std::min(least + m.left() + m.right(), hint.width()), hint.height());
}

bool ElidedLabel::event(QEvent* event)
{
    // No tooltip of its own: a cut text shows whole on hover.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shownText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    style()->drawItemText(&p, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

} // namespace vl
