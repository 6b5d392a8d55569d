// The editor screen's layout and status texts.
#include "editor/ui/editor_screen.h"

#include "editor/ui/document_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vl {

namespace {

QToolButton* barButton(const QString& text, const QString& objectName, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(objectName);
    b->setToolTip(tip);
    b->setAccessibleName(text);
    b->setAccessibleDescription(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

} // namespace

QString documentSizeText(int w, int h)
{
    return QStringLiteral("%1 \u00d7 %2").arg(w).arg(h);
}

QString zoomText(double zoom)
{
    const double pct = std::isfinite(zoom) ? std::round(zoom * 100) : 0;
    return QStringLiteral("%1%").arg(static_cast<long long>(std::clamp(pct, -1e12, 1e12)));
}

EditorScreen::EditorScreen(EditorState& state, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("editor-screen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "QWidget#editor-screen { background: #111114; }"
        "QWidget#editor-topbar, QWidget#editor-statusbar { background: #1b1b20; }"
        "QWidget#editor-topbar { border-bottom: 1px solid #2a2a32; }"
        "QWidget#editor-statusbar { border-top: 1px solid #2a2a32; }"
        "QLabel { color: #a8a8b4; font-size: 12px; background: transparent; }"
        "QLabel#editor-brand { color: #e8e8f0; font-weight: 600; font-size: 13px; }"
        "QToolButton { color: #e0e0e8; background: transparent; border: 1px solid transparent;"
        " border-radius: 6px; padding: 4px 12px; font-size: 13px; }"
        "QToolButton:hover { background: #2a2a32; border-color: #34343e; }"
        "QToolButton:focus { border-color: #6b8cff; }"));

    auto* topBar = new QWidget(this);
    topBar->setObjectName(QStringLiteral("editor-topbar"));
    topBar->setAttribute(Qt::WA_StyledBackground);
    topBar->setFixedHeight(40);
    m_topBar = new QHBoxLayout(topBar);
    m_topBar->setContentsMargins(10, 4, 10, 4);
    m_topBar->setSpacing(4);
    auto* brand = new QLabel(QStringLiteral("Vellumine"), topBar);
    brand->setObjectName(QStringLiteral("editor-brand"));
    m_home = barButton(QStringLiteral("Home"), QStringLiteral("editor-home"),
                       QStringLiteral("Back to the welcome screen"), topBar);
    m_new = barButton(QStringLiteral("New"), QStringLiteral("editor-new"),
                      QStringLiteral("New document (size and background)"), topBar);
    m_topBar->addWidget(brand);
    m_topBar->addSpacing(12);
    m_topBar->addWidget(m_home);
    m_topBar->addWidget(m_new);
    m_topBar->addStretch(1);

    auto* centre = new QWidget(this);
    m_centre = new QHBoxLayout(centre);
    m_centre->setContentsMargins(0, 0, 0, 0);
    m_centre->setSpacing(0);
    m_view = new DocumentView(state, centre);
    m_centre->addWidget(m_view, 1);

    auto* statusBar = new QWidget(this);
    statusBar->setObjectName(QStringLiteral("editor-statusbar"));
    statusBar->setAttribute(Qt::WA_StyledBackground);
    statusBar->setFixedHeight(26);
    auto* status = new QHBoxLayout(statusBar);
    status->setContentsMargins(12, 0, 12, 0);
    status->setSpacing(16);
    m_size = new QLabel(statusBar);
    m_size->setObjectName(QStringLiteral("status-size"));
    m_size->setAccessibleName(QStringLiteral("Document size"));
    m_zoom = new QLabel(statusBar);
    m_zoom->setObjectName(QStringLiteral("status-zoom"));
    m_zoom->setAccessibleName(QStringLiteral("Zoom"));
    status->addWidget(m_size);
    status->addStretch(1);
    status->addWidget(m_zoom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(centre, 1);
    layout->addWidget(statusBar);

    connect(m_new, &QToolButton::clicked, this, &EditorScreen::newRequested);
    connect(m_home, &QToolButton::clicked, this, &EditorScreen::homeRequested);
}

void EditorScreen::showDocumentSize(int w, int h)
{
    m_size->setText(documentSizeText(w, h));
}

void EditorScreen::showZoom(double zoom)
{
    m_zoom->setText(zoomText(zoom));
}

} // namespace vl
