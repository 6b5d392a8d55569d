// The welcome screen's layout: a centred card on the dark ground.
#include "editor/ui/welcome_screen.h"

#include "editor/ui/link_interception.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vl {

namespace {

QPushButton* entryButton(const QString& text, const QString& objectName, const QString& description, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAccessibleName(text);
    b->setAccessibleDescription(description);
    b->setToolTip(description);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumSize(240, 40);
    return b;
}

} // namespace

WelcomeScreen::WelcomeScreen(const QString& productName, const QString& version, Platform& platform, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("welcome-screen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "QWidget#welcome-screen { background: #111114; }"
        "QWidget#welcome-card { background: #1b1b20; border: 1px solid #2a2a32; border-radius: 12px; }"
        "QLabel { color: #c8c8d0; background: transparent; }"
        "QLabel#welcome-title { color: #f0f0f6; font-size: 30px; font-weight: 600; }"
        "QLabel#welcome-version { color: #8a8a96; font-size: 12px; }"
        "QPushButton { background: #26262e; color: #e8e8f0; border: 1px solid #34343e; border-radius: 8px;"
        " padding: 8px 18px; font-size: 14px; }"
        "QPushButton:hover { background: #30303a; }"
        "QPushButton:focus { border-color: #6b8cff; }"
        "QPushButton#welcome-new { background: #3d5afe; border-color: #4d68ff; color: #ffffff; font-weight: 600; }"
        "QPushButton#welcome-new:hover { background: #536dfe; }"));

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("welcome-card"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(48, 40, 48, 32);
    cardLayout->setSpacing(12);

    auto* title = new QLabel(productName, card);
    title->setObjectName(QStringLiteral("welcome-title"));
    title->setAlignment(Qt::AlignHCenter);
    m_version = new QLabel(QStringLiteral("v") + version, card);
    m_version->setObjectName(QStringLiteral("welcome-version"));
    m_version->setAlignment(Qt::AlignHCenter);

    m_newProject = entryButton(QStringLiteral("New Project"), QStringLiteral("welcome-new"),
                               QStringLiteral("Start a 1200 \u00d7 800 document with a white background"), card);
    m_newDocument = entryButton(QStringLiteral("New Document\u2026"), QStringLiteral("welcome-new-doc"),
                                QStringLiteral("Choose the size and background of a new document"), card);

    m_help = new QLabel(card);
    m_help->setObjectName(QStringLiteral("welcome-help"));
    m_help->setAlignment(Qt::AlignHCenter);
    m_help->setText(QStringLiteral("<a href=\"%1\" style=\"color:#8fa4ff; text-decoration:none;\">Help &amp; guides</a>")
                        .arg(QLatin1String(kHelpAddress)));
    m_help->setAccessibleName(QStringLiteral("Help and guides"));
    interceptLinks(m_help, platform);

    cardLayout->addWidget(title);
    cardLayout->addWidget(m_version);
    cardLayout->addSpacing(20);
    cardLayout->addWidget(m_newProject);
    cardLayout->addWidget(m_newDocument);
    cardLayout->addSpacing(12);
    cardLayout->addWidget(m_help);

    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(2);

    connect(m_newProject, &QPushButton::clicked, this, &WelcomeScreen::newProjectRequested);
    connect(m_newDocument, &QPushButton::clicked, this, &WelcomeScreen::newDocumentRequested);
}

} // namespace vl
