// Panel heads, collapsing, showing, detaching and docking.
#include "editor/ui/panel_column.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vl {

namespace {

// Flat head button that is reachable with Tab but takes no focus from a click, so a click in the
// head leaves keyboard focus where it was.
QToolButton* headButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Sort key for a panel's place in the column: its index in the panel table when panelOrder knows
// the id, otherwise 1000 plus its registration index. For example, the third registered panel
// (registration 2) with an unlisted id gets 1002, so unlisted panels follow the listed ones in
// call order.
int orderKey(const QString& id, int registration)
{
    const int order = panelOrder(id);
    return order >= 0 ? order : 1000 + registration;
}

} // namespace

QString positionText(int px)
{
    return QStringLiteral("%1px").arg(px);
}

// Accepts surrounding spaces and an optional "px" suffix, rounding to the nearest pixel: "
// 120.6px" gives 121. Text that is not a number, infinities and magnitudes above a million give
// nullopt.
std::optional<int> parsePositionText(const QString& text)
{
    QString t = text.trimmed();
    if (t.endsWith(QStringLiteral("px")))
        t.chop(2);
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::abs(v) > 1e6)
        return std::nullopt;
    return int(std::lround(v));
}

// The frame starts without a parent; placeInColumn, called from addPanel, reparents it into the
// column's stack.
Panel::Panel(PanelColumn& column, const QString& id, const QString& title, QWidget* body)
    : QFrame(nullptr)
    , m_column(column)
    , m_id(id)
    , m_title(title)
    , m_body(body)
{
    setObjectName(id);
    setAccessibleName(title);
    setAttribute(Qt::WA_StyledBackground);
    setProperty("panel", true);

    m_head = new QWidget(this);
    m_head->setObjectName(QStringLiteral("panel-head"));
    m_head->setAttribute(Qt::WA_StyledBackground);
    m_head->setCursor(Qt::OpenHandCursor);
    m_titleLabel = new QLabel(title, m_head);
    m_titleLabel->setObjectName(QStringLiteral("panel-title"));
    m_dock = headButton(QStringLiteral("\u22a1"), QStringLiteral("panel-dock"), m_head);
    m_dock->setToolTip(tr("Dock panel"));
    m_dock->setAccessibleName(tr("Dock panel"));
    m_dock->hide();
    m_toggle = headButton(QStringLiteral("\u25be"), QStringLiteral("panel-toggle"), m_head);
    auto* headLayout = new QHBoxLayout(m_head);
    headLayout->setContentsMargins(10, 3, 4, 3);
    headLayout->setSpacing(2);
    headLayout->addWidget(m_titleLabel, 1);
    headLayout->addWidget(m_dock);
    headLayout->addWidget(m_toggle);
    // Presses on the head and its title go through eventFilter, which decides between click and
    // drag. The toggle and dock buttons are not filtered, so they keep their own clicks.
    m_head->installEventFilter(this);
    m_titleLabel->installEventFilter(this);

    // The panel becomes the body's parent, so the body lives as long as the panel.
    body->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_head);
    layout->addWidget(body);

    connect(m_toggle, &QToolButton::clicked, this, [this] { m_column.togglePanel(m_id); });
    connect(m_dock, &QToolButton::clicked, this, [this] { m_column.dockPanel(m_id); });
    refreshHead();
}

// updateStretch does nothing for a floating panel. A floating panel has no layout sizing it, so
// adjustSize shrinks it to just the head, or grows it back to head and body.
void Panel::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    m_body->setVisible(!collapsed);
    refreshHead();
    m_column.updateStretch(this);
    if (m_detached)
        adjustSize();
}

void Panel::refreshHead()
{
    const QString tip = (m_collapsed ? tr("Expand ") : tr("Collapse ")) + m_title;
    m_toggle->setToolTip(tip);
    m_toggle->setAccessibleName(tip);
    m_toggle->setProperty("collapsed", m_collapsed);
    // The dock button exists only while floating.
    m_dock->setVisible(m_detached);
    setProperty("detached", m_detached);
    // Dynamic properties drive the style sheet; it must look again.
    style()->unpolish(this);
    style()->polish(this);
}

// Left press records the start, and movement past kDetachDistance on either axis turns the press
// into a drag. A docked panel is detached once at that moment, and the panel then follows the
// pointer. Release without a drag toggles collapse. Handled events return true so the head and
// label never see them.
bool Panel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_head && watched != m_titleLabel)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        m_pressed = true;
        m_dragging = false;
        m_pressGlobal = e->globalPosition().toPoint();
        QWidget* area = m_column.floatArea();
        // A floating panel is already in float-area coordinates. A docked one has its top-left
        // mapped into the float area, so detaching leaves it where it was on screen.
        m_pressPanelPos = m_detached ? pos() : area->mapFromGlobal(mapToGlobal(QPoint(0, 0)));
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!m_pressed)
            break;
        const QPoint delta = e->globalPosition().toPoint() - m_pressGlobal;
        // A press moved 10 right and 16 down exceeds 15 in y and becomes a drag. Moving 15 in both
        // stays a click.
        if (!m_dragging && (std::abs(delta.x()) > kDetachDistance || std::abs(delta.y()) > kDetachDistance)) {
            m_dragging = true;
            if (!m_detached)
                m_column.detachPanel(m_id, m_pressPanelPos);
        }
        if (m_dragging)
            move(m_pressPanelPos + delta);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || !m_pressed)
            break;
        m_pressed = false;
        const bool wasDrag = m_dragging;
        m_dragging = false;
        // Only a release with no drag counts as a click on the head.
        if (!wasDrag)
            m_column.togglePanel(m_id);
        return true;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

// Fixed-width column: a scroll area with no horizontal bar holds the stack widget, whose vertical
// layout carries the docked panels.
PanelColumn::PanelColumn(QWidget* floatArea, QWidget* parent)
    : QWidget(parent)
    , m_floatArea(floatArea)
{
    setObjectName(QStringLiteral("panel-column"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(kWidth);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("panel-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes to the panels' controls, not to the column itself.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_stack = new QWidget(m_scroll);
    m_stack->setObjectName(QStringLiteral("panel-stack"));
    m_stackLayout = new QVBoxLayout(m_stack);
    m_stackLayout->setContentsMargins(0, 0, 0, 0);
    m_stackLayout->setSpacing(0);
    // Takes what is left when no open panel stretches.
    m_stackLayout->addStretch(0);
    m_scroll->setWidget(m_stack);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
}

// The registration index is kept as a dynamic property for orderKey. setCollapsed runs before the
// panel is in the layout, so its updateStretch returns early; placeInColumn applies both stretch
// and hidden state.
Panel* PanelColumn::addPanel(const QString& id, const QString& title, QWidget* body, bool collapsed, bool hidden)
{
    auto* p = new Panel(*this, id, title, body);
    p->setProperty("registration", int(m_panels.size()));
    m_panels.push_back(p);
    p->setCollapsed(collapsed);
    p->m_hidden = hidden;
    placeInColumn(p);
    return p;
}

Panel* PanelColumn::panel(const QString& id) const
{
    for (Panel* p : m_panels)
        if (p->id() == id)
            return p;
    return nullptr;
}

std::vector<Panel*> PanelColumn::dockedPanels() const
{
    std::vector<Panel*> out;
    // Only Panel widgets are collected; the stretch item has no widget and is skipped.
    for (int i = 0; i < m_stackLayout->count(); ++i)
        if (auto* p = qobject_cast<Panel*>(m_stackLayout->itemAt(i)->widget()))
            out.push_back(p);
    return out;
}

// The insertion index counts docked panels whose key is not greater than this one. For example,
// docked keys 0, 2, 1003 and a new key 1 give index 1. Equal keys go after existing ones.
void PanelColumn::placeInColumn(Panel* panel)
{
    const int key = orderKey(panel->id(), panel->property("registration").toInt());
    int index = 0;
    for (Panel* docked : dockedPanels()) {
        if (orderKey(docked->id(), docked->property("registration").toInt()) > key)
            break;
        ++index;
    }
    panel->setParent(m_stack);
    // Clears the fixed width detachPanel set, so the column's layout sizes the panel again.
    panel->setMinimumWidth(0);
    panel->setMaximumWidth(QWIDGETSIZE_MAX);
    m_stackLayout->insertWidget(index, panel);
    panel->setVisible(!panel->m_hidden);
    updateStretch(panel);
}

void PanelColumn::updateStretch(Panel* panel)
{
    // Floating panels, and panels not yet placed in the layout, take no part in stretching.
    if (panel->isDetached() || m_stackLayout->indexOf(panel) < 0)
        return;
    const bool open = panel->isShown() && !panel->isCollapsed();
    // An open panel shares spare height by its body's vertical stretch; collapsed or hidden panels
    // get 0.
    m_stackLayout->setStretchFactor(panel, open ? panel->body()->sizePolicy().verticalStretch() : 0);
}

void PanelColumn::togglePanel(const QString& id)
{
    Panel* p = panel(id);
    if (!p)
        return;
    p->setCollapsed(!p->isCollapsed());
    Q_EMIT panelChanged(id);
}

// An unknown id changes nothing but still emits "Showing " with the id as name. Only two ids get
// readable names; the others are announced by their id.
void PanelColumn::togglePanelVisible(const QString& id)
{
    Panel* p = panel(id);
    const bool show = !p || !p->isShown();
    QString name = id;
    if (id == QStringLiteral("panel-nav"))
        name = QStringLiteral("Navigator");
    else if (id == QStringLiteral("panel-histogram"))
        name = QStringLiteral("Histogram");
    if (p)
        setPanelShown(id, show);
    Q_EMIT toastRequested((show ? QStringLiteral("Showing ") : QStringLiteral("Hiding ")) + name);
}

// Unknown ids are ignored. A floating panel being shown is raised above the others in the float
// area.
void PanelColumn::setPanelShown(const QString& id, bool shown)
{
    Panel* p = panel(id);
    if (!p)
        return;
    p->m_hidden = !shown;
    if (shown)
        p->setCollapsed(false);
    p->setVisible(shown);
    updateStretch(p);
    if (shown && p->isDetached())
        p->raise();
    Q_EMIT panelChanged(id);
}

// On the first detach the panel keeps its current width, or kWidth if it was never laid out. It is
// reparented to the float area, its head is refreshed to show the dock button, and its height is
// fitted. An already floating panel is only moved.
void PanelColumn::detachPanel(const QString& id, QPoint pos)
{
    Panel* p = panel(id);
    if (!p)
        return;
    if (!p->m_detached) {
        const int width = p->width() > 0 ? p->width() : kWidth;
        m_stackLayout->removeWidget(p);
        p->setParent(m_floatArea);
        p->m_detached = true;
        p->setFixedWidth(width);
        p->refreshHead();
        p->adjustSize();
    }
    p->move(pos);
    // Changing the parent hides a widget, so visibility is set again from the hidden flag.
    p->setVisible(!p->m_hidden);
    p->raise();
}

// Does nothing for a docked or unknown panel. The flag is cleared before placeInColumn, so
// updateStretch treats the panel as docked.
void PanelColumn::dockPanel(const QString& id)
{
    Panel* p = panel(id);
    if (!p || !p->m_detached)
        return;
    p->m_detached = false;
    p->refreshHead();
    placeInColumn(p);
}

// Positions are written only for floating panels; docked ones leave left and top unset.
PanelStates PanelColumn::panelStates() const
{
    PanelStates out;
    for (const Panel* p : m_panels) {
        PanelState s;
        s.collapsed = p->isCollapsed();
        s.detached = p->isDetached();
        if (s.detached) {
            s.left = positionText(p->x());
            s.top = positionText(p->y());
        }
        out[p->id()] = s;
    }
    return out;
}

// Unknown ids are skipped. A panel floats only when both positions parse: left "40px" with top
// "abc" docks it. Collapse is applied before placement.
void PanelColumn::applyPanelStates(const PanelStates& states)
{
    for (const auto& [id, s] : states) {
        Panel* p = panel(id);
        if (!p)
            continue;
        p->setCollapsed(s.collapsed);
        const auto left = parsePositionText(s.left);
        const auto top = parsePositionText(s.top);
        if (s.detached && left && top)
            detachPanel(id, QPoint(*left, *top));
        else
            dockPanel(id);
        Q_EMIT panelChanged(id);
    }
}

} // namespace vl
