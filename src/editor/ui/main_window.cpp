/*
 * Builds the main window from the app config: a centred name-and-version placeholder, a toast
 * label and a QtPlatform, with the placeholder swapped for the editor's widget when setContent is
 * called. The platform's file choosers remember their last folder in the default key-value
 * settings file. Closing asks for confirmation only when an unsaved-changes callback is set and
 * reports changes. Resizes below the minimum size are pushed back up.
 */
#include "editor/ui/main_window.h"

#include "editor/core/kv_store.h"
#include "editor/ui/qt_platform.h"
#include "editor/ui/toast_label.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace vl {

namespace {

// The settings key of the folder the file choosers last opened in.
constexpr char kLastFolderKey[] = "vl_last_folder";

} // namespace

MainWindow::MainWindow(const AppConfig& config, QWidget* parent)
    : QMainWindow(parent)
    , m_config(config)
{
    setObjectName(config.windowLabel);
    setWindowTitle(config.windowTitle);
    QIcon icon(config.iconPath);
    // Both icon files go into one QIcon, which picks the size it needs.
    icon.addFile(config.iconPath2x);
    setWindowIcon(icon);
    setMinimumSize(config.minimumSize);
    resize(config.initialSize);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("screen"));
    central->setStyleSheet(QStringLiteral("QWidget#screen { background: #111114; } QLabel { color: #c8c8d0; }"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    m_placeholder = new QWidget(central);
    auto* placeholderLayout = new QVBoxLayout(m_placeholder);
    auto* title = new QLabel(config.productName, m_placeholder);
    title->setObjectName(QStringLiteral("welcome-title"));
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 600; color: #e8e8f0;"));
    auto* version = new QLabel(QStringLiteral("v") + config.version, m_placeholder);
    version->setObjectName(QStringLiteral("welcome-version"));
    placeholderLayout->addStretch();
    placeholderLayout->addWidget(title, 0, Qt::AlignHCenter);
    placeholderLayout->addWidget(version, 0, Qt::AlignHCenter);
    placeholderLayout->addStretch();
    layout->addWidget(m_placeholder);
    setCentralWidget(central);

    // The toast is a child of the central widget so it paints over it; setContent raises it again
    // above new content.
    m_toast = new ToastLabel(central);
    m_platform = std::make_unique<QtPlatform>(this, m_toast);
    // The choosers' last folder outlives the run in the settings file; a
    // missing file is not created just to find it empty.
    m_platform->setFolderMemory({
        [] {
            const QString path = KeyValueStore::defaultPath();
            if (!QFileInfo::exists(path))
                return QString();
            return KeyValueStore(path).get(QString::fromLatin1(kLastFolderKey)).value_or(QString());
        },
        [](const QString& folder) {
            // Each remembered folder is written straight to the settings file under
            // kLastFolderKey.
            KeyValueStore(KeyValueStore::defaultPath()).set(QString::fromLatin1(kLastFolderKey), folder);
        },
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::setContent(QWidget* content)
{
    QWidget* central = centralWidget();
    // Only the first call has a placeholder to delete; later calls add content below what is
    // already there.
    if (m_placeholder) {
        delete m_placeholder;
        m_placeholder = nullptr;
    }
    content->setParent(central);
    central->layout()->addWidget(content);
    content->show();
    m_toast->raise();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_hasUnsavedChanges && m_hasUnsavedChanges()) {
        // Cancel is the default button, and any answer but Discard, including closing the box,
        // keeps the window open.
        const auto answer = QMessageBox::question(
            this, m_config.productName,
            QStringLiteral("Leave Vellumine? Changes you made may not be saved."),
            QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Discard) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Without a window manager (e.g. under Xvfb) nothing enforces the minimum
    // size hint, so the window holds it itself.
    const QSize min = minimumSize();
    // Each dimension is raised only as far as needed: 500 by 300 against a 640 by 400 minimum
    // becomes 640 by 400, while 800 by 300 becomes 800 by 400.
    if (width() < min.width() || height() < min.height())
        resize(qMax(width(), min.width()), qMax(height(), min.height()));
}

} // namespace vl
