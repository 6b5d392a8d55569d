// The main window's configuration, its minimum size without a window manager,
// the toast area and the shell's platform services.
#include "editor/ui/app_config.h"
#include "editor/ui/main_window.h"
#include "editor/ui/qt_platform.h"
#include "editor/ui/toast_label.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(MainWindow, UsesTheConfiguration)
{
    // The configuration must be valid and carry the title that the window then shows.
    const vl::AppConfig config = vl::buildAppConfig();
    ASSERT_TRUE(config.isValid());
    EXPECT_EQ(config.windowTitle, QStringLiteral("Vellumine \u2014 Image Editor"));
    EXPECT_EQ(config.version, QStringLiteral("1.0.5"));

    vl::MainWindow w(config);
    w.show();
    EXPECT_EQ(w.windowTitle(), config.windowTitle);
    // The window opens at 1400x900 with a non-null icon.
    EXPECT_EQ(w.size(), QSize(1400, 900));
    EXPECT_FALSE(w.windowIcon().isNull());

    // Resizing to 400x300 must leave the window at least 800x600, a minimum kept by the window
    // itself since no window manager enforces one here.
    w.resize(400, 300);
    EXPECT_GE(w.width(), 800);
    EXPECT_GE(w.height(), 600);
}

TEST(MainWindow, ToastShowsTheLastMessageAndHides)
{
    vl::MainWindow w(vl::buildAppConfig());
    w.show();
    // A second toast replaces the first instead of queuing behind it.
    w.platform().toast(QStringLiteral("first"));
    w.platform().toast(QStringLiteral("second"));
    EXPECT_TRUE(w.toastArea()->isVisible());
    EXPECT_EQ(w.toastArea()->text(), QStringLiteral("second"));
    // Waits the toast's visible time plus a 200 ms margin before checking that it is hidden.
    QTest::qWait(vl::ToastLabel::kVisibleMs + 200);
    EXPECT_FALSE(w.toastArea()->isVisible());
}

TEST(QtPlatform, OpensOnlyAcceptedAddresses)
{
    vl::MainWindow w(vl::buildAppConfig());
    QStringList handed;
    // Injects an opener that records each address it receives. Only an accepted address reaches
    // it, so the list must end up with one entry.
    w.platform().setOpener([&](const QString& a) { handed << a; return true; });
    EXPECT_EQ(w.platform().openAddress(QStringLiteral("https://example.org/release")), vl::OpenResult::Opened);
    EXPECT_EQ(w.platform().openAddress(QStringLiteral("file:///etc/passwd")), vl::OpenResult::Refused);
    EXPECT_EQ(w.platform().openAddress(QStringLiteral("javascript:void(0)")), vl::OpenResult::Refused);
    EXPECT_EQ(handed, QStringList{QStringLiteral("https://example.org/release")});

    // An opener that reports failure turns an accepted address into Failed instead of Refused.
    w.platform().setOpener([](const QString&) { return false; });
    EXPECT_EQ(w.platform().openAddress(QStringLiteral("mailto:someone")), vl::OpenResult::Failed);
}

TEST(QtPlatform, WritesFilesAtomicallyAndReportsFailures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    QString error;
    // The write returns true and the read-back must match byte for byte.
    ASSERT_TRUE(vl::QtPlatform::writeFileAtomically(path, QByteArray("abc"), &error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("abc"));

    // A folder that does not exist: a clear message, nothing written.
    const QString bad = dir.filePath(QStringLiteral("missing/dir/out.bin"));
    EXPECT_FALSE(vl::QtPlatform::writeFileAtomically(bad, QByteArray("abc"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Could not save the file")));
    EXPECT_FALSE(QFileInfo::exists(bad));
}

} // namespace
