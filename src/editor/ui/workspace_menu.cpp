// Workspace menu rows and its outside-click closing.
#include "editor/ui/workspace_menu.h"

#include "editor/core/editor_state.h"
#include "editor/core/workspaces.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vl {

namespace {

// Flat rows with a pointing hand cursor; the text also serves as the accessible name.
QPushButton* rowButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(text);
    return b;
}

// Walks up from `w` itself, so the ancestor counts as inside itself. A null ancestor never
// matches.
bool isInside(const QWidget* w, const QWidget* ancestor)
{
    for (; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

} // namespace

WorkspaceMenu::WorkspaceMenu(EditorState& state, QWidget* parent)
    : QFrame(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("workspace-menu"));
    setAccessibleName(tr("Workspace presets"));
    setAttribute(Qt::WA_StyledBackground);
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral(
        "QFrame#workspace-menu { background: #202026; border: 1px solid #3a3a44; border-radius: 8px; }"
        "QFrame#workspace-menu QPushButton { color: #e0e0e8; text-align: left; padding: 5px 10px;"
        " border: none; border-radius: 4px; font-size: 12px; }"
        "QFrame#workspace-menu QPushButton:hover { background: #2e2e38; }"
        "QFrame#workspace-menu QPushButton[active=\"true\"] { color: #8fa8ff; font-weight: 600; }"
        "QFrame#workspace-menu QPushButton#ws-delete { padding: 2px 6px; color: #a0a0aa; }"
        "QFrame#workspace-menu QLabel { color: #80808c; font-size: 11px; padding: 6px 10px 2px 10px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(1);
    // Only this host's rows are rebuilt; the Save and Reset buttons below the rule stay for the
    // menu's lifetime.
    m_rowsHost = new QWidget(this);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(1);
    layout->addWidget(m_rowsHost);
    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("ws-rule"));
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: #34343e; border: none;"));
    layout->addSpacing(3);
    layout->addWidget(rule);
    layout->addSpacing(3);
    m_save = rowButton(tr("+ Save Current Workspace"), QStringLiteral("ws-save"), this);
    m_reset = rowButton(tr("Reset to Default"), QStringLiteral("ws-reset"), this);
    layout->addWidget(m_save);
    layout->addWidget(m_reset);
    connect(m_save, &QPushButton::clicked, this, &WorkspaceMenu::saveRequested);
    connect(m_reset, &QPushButton::clicked, this, &WorkspaceMenu::resetRequested);
    hide();
}

void WorkspaceMenu::rebuild()
{
    // Empties the row layout item by item. Row widgets are deleted later, and the layout items are
    // deleted at once.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const BuiltInWorkspace& b : builtInWorkspaces()) {
        // The object name "ws-" + name and the "workspace" property are the pair builtInButton
        // searches for.
        QPushButton* row = rowButton(b.label, QStringLiteral("ws-") + b.name, m_rowsHost);
        row->setProperty("workspace", b.name);
        // Rows are made anew on each rebuild, so "active" is set before the first polish and needs
        // no repolish.
        row->setProperty("active", b.name == m_state.activeWorkspace);
        const QString name = b.name;
        connect(row, &QPushButton::clicked, this, [this, name] { Q_EMIT loadRequested(name); });
        m_rows->addWidget(row);
    }
    // The "Custom" header appears only when there is at least one custom workspace.
    if (!m_state.workspaces.empty()) {
        auto* section = new QLabel(tr("Custom"), m_rowsHost);
        section->setObjectName(QStringLiteral("ws-custom"));
        m_rows->addWidget(section);
    }
    for (const auto& [name, workspace] : m_state.workspaces) {
        auto* line = new QWidget(m_rowsHost);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        const bool active = name == m_state.activeWorkspace;
        // customButton finds rows by their "workspace" property, so the check mark added to the
        // text does not affect the lookup.
        QPushButton* row = rowButton((active ? QStringLiteral("\u2713 ") : QString()) + name,
                                     QStringLiteral("ws-custom-row"), line);
        row->setProperty("workspace", name);
        row->setProperty("active", active);
        QPushButton* del = rowButton(QStringLiteral("\u00d7"), QStringLiteral("ws-delete"), line);
        del->setProperty("workspace", name);
        del->setToolTip(tr("Delete workspace ") + name);
        del->setAccessibleName(del->toolTip());
        h->addWidget(row, 1);
        h->addWidget(del);
        connect(row, &QPushButton::clicked, this, [this, name] { Q_EMIT loadRequested(name); });
        connect(del, &QPushButton::clicked, this, [this, name] { Q_EMIT deleteRequested(name); });
        m_rows->addWidget(line);
    }
    // Resizes the menu to fit the new number of rows.
    adjustSize();
}

namespace {

QPushButton* findRow(const QWidget* host, const QString& objectName, const QString& name)
{
    // Gives the first button matching both the object name and the workspace name, or null.
    for (QPushButton* b : host->findChildren<QPushButton*>())
        if (b->objectName() == objectName && b->property("workspace").toString() == name)
            return b;
    return nullptr;
}

} // namespace

QPushButton* WorkspaceMenu::builtInButton(const QString& name) const
{
    return findRow(m_rowsHost, QStringLiteral("ws-") + name, name);
}

QPushButton* WorkspaceMenu::customButton(const QString& name) const
{
    return findRow(m_rowsHost, QStringLiteral("ws-custom-row"), name);
}

QPushButton* WorkspaceMenu::deleteButton(const QString& name) const
{
    return findRow(m_rowsHost, QStringLiteral("ws-delete"), name);
}

void WorkspaceMenu::toggle(QWidget* opener)
{
    if (isVisible())
        close();
    else
        open(opener);
}

void WorkspaceMenu::open(QWidget* opener)
{
    m_opener = opener;
    rebuild();
    // The menu sits 2 pixels below the opener, with x clamped into the parent. For a parent 800
    // wide and a menu 220 wide, an opener at x 700 gives x 580; a menu wider than its parent goes
    // to 0. width() here is the size set by rebuild.
    if (opener && parentWidget()) {
        const QPoint below = opener->mapTo(parentWidget(), QPoint(0, opener->height() + 2));
        const int x = std::clamp(below.x(), 0, std::max(0, parentWidget()->width() - width()));
        move(x, below.y());
    }
    show();
    raise();
    // The application-wide filter is installed only while the menu is open; close removes it.
    qApp->installEventFilter(this);
}

void WorkspaceMenu::close()
{
    qApp->removeEventFilter(this);
    hide();
}

void WorkspaceMenu::mousePressEvent(QMouseEvent* event)
{
    // Accepting presses inside the menu keeps them from reaching the widgets underneath.
    event->accept();
}

bool WorkspaceMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        const auto* w = qobject_cast<QWidget*>(watched);
        // Presses inside stop at the menu (mousePressEvent), so a press seen
        // by a widget outside the menu and the opener is a click outside.
        if (w && !isInside(w, this) && !isInside(w, m_opener.data()))
            close();
    }
    // The filter never consumes the press, so a click outside both closes the menu and still acts
    // on its target.
    return QFrame::eventFilter(watched, event);
}

} // namespace vl
