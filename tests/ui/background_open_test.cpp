// A large picture opened in the running shell decodes off the interface
// thread: the open document stays as it was and takes input meanwhile, a
// toast says so, and the picture opens with its first step's tiles made on
// the worker. A damaged one gives its message and changes nothing.
#include "editor/core/autosave.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/history_tiles.h"
#include "editor/core/platform.h"
#include "editor/core/project_db.h"
#include "editor/core/project_tabs.h"
#include "editor/io/png_fast_encoder.h"
#include "editor/io/project_file.h"
#include "editor/io/raster_import.h"
#include "editor/ui/app_config.h"
#include "editor/ui/busy_panel.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/main_window.h"
#include "editor/ui/qt_platform.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {

class BackgroundOpen : public ::testing::Test {
protected:
    BackgroundOpen()
    {
        window.resize(1200, 800);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        controller.createProject(300, 200, QStringLiteral("Sketch"));
        state().platform = &platform;
    }
    ~BackgroundOpen() override { state().platform = &window.platform(); }

    vl::EditorState& state() { return controller.state(); }

    vltest::DataDir data;
    vl::MainWindow window{vl::buildAppConfig()};
    vl::EditorController controller{window};
    vltest::FakePlatform platform;
};

// A noisy picture whose PNG is above the background threshold.
QImage noisy(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 rng(5);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xff000000u | (rng() & 0xffffffu);
    }
    return img;
}

} // namespace

TEST_F(BackgroundOpen, ALargePictureOpensWhenDecodedAndTheDocumentTakesInputMeanwhile)
{
    const QImage picture = noisy(1600, 1000);
    const QByteArray png = vl::encodePngFast(picture);
    ASSERT_GE(png.size(), vl::kBackgroundOpenBytes);
    const uint64_t sketchLayer = state().layers.front().id();

    EXPECT_TRUE(vl::openImageFile(state(), vl::ChosenFile{QStringLiteral("big.png"), QStringLiteral("image/png"), png}));
    // Not opened yet: the sketch is still the document.
    EXPECT_EQ(state().docW, 300);
    EXPECT_EQ(state().layers.front().id(), sketchLayer);
    EXPECT_EQ(platform.toasts, QStringList{QStringLiteral("Opening big.png…")});
    // The panel says so until it is done.
    ASSERT_TRUE(controller.busyPanel()->isVisible());
    EXPECT_EQ(controller.busyPanel()->text(), QStringLiteral("Opening big.png…"));

    QTRY_COMPARE_WITH_TIMEOUT(state().docW, 1600, 20000);
    EXPECT_FALSE(controller.busyPanel()->isVisible());
    ASSERT_EQ(state().layers.size(), 1u);
    EXPECT_EQ(state().layers.front().name, QStringLiteral("big.png"));
    EXPECT_EQ(vltest::maxDiff(state().layers.front().canvas, picture), 0);
    ASSERT_EQ(state().history.size(), 1u);
    EXPECT_EQ(state().history.front().label, QStringLiteral("Open Image"));
    // The step took the tiles made on the worker as they were.
    EXPECT_EQ(state().history.front().pixels.front(), state().layers.front().historyTiles);
    EXPECT_EQ(vltest::maxDiff(vl::entryCanvas(state().history.front(), 0), picture), 0);
}

TEST_F(BackgroundOpen, ADamagedLargeFileSaysWhyAndChangesNothing)
{
    QByteArray png = vl::encodePngFast(noisy(1600, 1000));
    png.chop(64 * 1024); // the end of the image data cut off
    ASSERT_GE(png.size(), vl::kBackgroundOpenBytes);
    const uint64_t sketchLayer = state().layers.front().id();
    vl::openImageFile(state(), vl::ChosenFile{QStringLiteral("cut.png"), QStringLiteral("image/png"), png});
    QTRY_COMPARE_WITH_TIMEOUT(platform.toasts.size(), 2, 20000);
    EXPECT_TRUE(platform.toasts.back().startsWith(QStringLiteral("Cannot open cut.png"))) << platform.toasts.back().toStdString();
    EXPECT_EQ(state().layers.front().id(), sketchLayer);
    EXPECT_EQ(state().docW, 300);
}

TEST_F(BackgroundOpen, ALargeProjectReopensFromItsCardWhenReadAndTheHomeScreenWaitsMeanwhile)
{
    const QImage picture = noisy(2000, 1200);
    vl::openImageDocument(state(), picture, QStringLiteral("big.png"), QStringLiteral("big"),
                          QStringLiteral("Open Image"));
    controller.autoSaver().saveNow();
    controller.autoSaver().waitForIdle();
    const QString id = vl::activeProjectId(state());
    ASSERT_GE(vl::storedProjectBytes(id, controller.projectDatabasePath()), vl::kBackgroundOpenBytes);
    EXPECT_EQ(vl::storedProjectBytes(QStringLiteral("no such project"), controller.projectDatabasePath()), 0);

    QTest::mouseClick(controller.editorScreen()->homeButton(), Qt::LeftButton);
    ASSERT_EQ(state().screen, vl::Screen::Welcome);
    const std::vector<vl::RecentProject> recent = controller.recentProjects();
    const auto card = std::find_if(recent.begin(), recent.end(), [&](const auto& r) { return r.id == id; });
    ASSERT_NE(card, recent.end());
    platform.toasts.clear();
    controller.openRecent(int(card - recent.begin()));
    // Still home while it is read.
    EXPECT_EQ(state().screen, vl::Screen::Welcome);
    EXPECT_EQ(platform.toasts, QStringList{QStringLiteral("Opening big…")});

    QTRY_COMPARE_WITH_TIMEOUT(state().screen, vl::Screen::Editor, 20000);
    EXPECT_EQ(vl::activeProjectId(state()), id);
    ASSERT_EQ(state().layers.size(), 1u);
    EXPECT_EQ(vltest::maxDiff(state().layers.front().canvas, picture), 0);
    EXPECT_EQ(state().history.back().label, QStringLiteral("Restore Project"));
}

TEST_F(BackgroundOpen, CancelLeavesTheDocumentAsItWas)
{
    const QByteArray png = vl::encodePngFast(noisy(1600, 1000));
    const uint64_t sketchLayer = state().layers.front().id();
    vl::openImageFile(state(), vl::ChosenFile{QStringLiteral("big.png"), QStringLiteral("image/png"), png});
    ASSERT_TRUE(controller.busyPanel()->isVisible());
    controller.busyPanel()->cancelButton()->click(); // before the event loop can deliver the result
    EXPECT_FALSE(controller.busyPanel()->isVisible());
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Cancelled"));
    // The decode ends on its worker; what it made is dropped.
    QTRY_COMPARE_WITH_TIMEOUT(controller.backgroundJobs(), 0, 20000);
    QApplication::processEvents();
    EXPECT_EQ(state().docW, 300);
    EXPECT_EQ(state().layers.front().id(), sketchLayer);

    // A later open goes through.
    vl::openImageFile(state(), vl::ChosenFile{QStringLiteral("again.png"), QStringLiteral("image/png"), png});
    QTRY_COMPARE_WITH_TIMEOUT(state().docW, 1600, 20000);
}

TEST_F(BackgroundOpen, ALargeProjectIsSavedFromAWorkerAndMarkedCleanOnlyIfUnchanged)
{
    const QImage picture = noisy(6000, 4000); // 96 MB of pixels
    vl::openImageDocument(state(), picture, QStringLiteral("big.png"), QStringLiteral("big"),
                          QStringLiteral("Open Image"));
    ASSERT_TRUE(state().isDirty);
    platform.toasts.clear();
    EXPECT_TRUE(vl::saveProject(state()));
    EXPECT_EQ(platform.toasts, QStringList{QStringLiteral("Saving big.vlp…")});
    EXPECT_TRUE(platform.saved.empty()); // still being built
    QTRY_COMPARE_WITH_TIMEOUT(platform.saved.size(), size_t(1), 30000);
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Project saved: big.vlp"));
    EXPECT_FALSE(state().isDirty);
    vl::EditorState reopened;
    ASSERT_TRUE(vl::openProjectRecord(reopened, platform.saved.front().bytes));
    EXPECT_EQ(vltest::maxDiff(reopened.layers.front().canvas, picture), 0);

    // A step while the record is built: the file holds the document as it
    // was when saving began, and the document stays unsaved.
    vl::saveProject(state());
    state().layers.front().canvas.setPixel(0, 0, 0xff000000u);
    vl::pushHistory(state(), QStringLiteral("Brush"));
    QTRY_COMPARE_WITH_TIMEOUT(platform.saved.size(), size_t(2), 30000);
    EXPECT_TRUE(state().isDirty);
}
