/*
 * A floating frame that names the running work, shows an indeterminate bar and offers Cancel,
 * whose click is forwarded as cancelRequested. It starts hidden. showWork sets the text, sizes the
 * panel and centres it 56 pixels below its parent's top, then shows and raises it. While visible,
 * it re-centres on every resize of the parent, which it watches through an event filter.
 */
#include "editor/ui/busy_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace vl {

BusyPanel::BusyPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("busy-panel"));
    setAccessibleName(QStringLiteral("Background work"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "QFrame#busy-panel { background: rgba(30,30,36,235); border: 1px solid #3a3a44; border-radius: 8px; }"
        "QLabel { color: #f0f0f4; font-size: 13px; }"
        "QProgressBar { background: #26262c; border: none; border-radius: 3px; max-height: 6px; }"
        "QProgressBar::chunk { background: #6c63ff; border-radius: 3px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 10, 8);
    row->setSpacing(12);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("busy-text"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("busy-bar"));
    m_bar->setAccessibleName(QStringLiteral("Progress"));
    m_bar->setRange(0, 0); // how far it is cannot be told: a moving bar
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(120);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("busy-cancel"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    // Reached by Tab; a click leaves the focus where it was, not on the
    // next widget once the panel hides.
    m_cancel->setFocusPolicy(Qt::TabFocus);
    row->addWidget(m_label);
    row->addWidget(m_bar);
    row->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &BusyPanel::cancelRequested);
    hide();
    // Without a parent there is nothing to watch, and place returns early too.
    if (parent)
        parent->installEventFilter(this);
}

void BusyPanel::showWork(const QString& what)
{
    m_label->setText(what);
    place();
    show();
    // Lifts the panel above its sibling widgets so the screens under it cannot cover it.
    raise();
}

QString BusyPanel::text() const
{
    return m_label->text();
}

void BusyPanel::place()
{
    if (!parentWidget())
        return;
    // adjustSize comes first so that width() is the fitted width used for centring. For example, a
    // 1000-pixel parent and a 300-pixel panel give x = 350.
    adjustSize();
    move((parentWidget()->width() - width()) / 2, 56);
}

bool BusyPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only parent resizes re-centre, and only while shown; a hidden panel is placed again by
    // showWork.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QFrame::eventFilter(watched, event);
}

} // namespace vl
