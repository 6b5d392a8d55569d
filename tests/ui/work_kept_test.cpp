// Work is never lost across the document's life in the running shell: paint
// after reopening from the welcome screen, auto-saves completed when the
// document is left, failures of the store reported, and the bars, swatches
// and picker in step with the state after Home and back.
#include "editor/core/autosave.h"
#include "editor/core/colors.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/kv_store.h"
#include "editor/core/project_db.h"
#include "editor/core/project_tabs.h"
#include "editor/core/recent_projects.h"
#include "editor/core/history.h"
#include "editor/io/project_file.h"
#include "editor/io/project_layer_codec.h"
#include "editor/io/raster_import.h"
#include "editor/io/record_surface_lifting.h"
#include "editor/tools/tool.h"
#include "editor/tools/viewport.h"
#include "editor/ui/app_config.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/color_panel.h"
#include "editor/ui/main_window.h"
#include "editor/ui/qt_platform.h"
#include "editor/ui/tool_bar.h"
#include "editor/ui/welcome_screen.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QSlider>
#include <QWheelEvent>
#include <QBuffer>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test gets a freshly shown main window and its controller. The fake platform stands in for
// the window's own platform while the test runs, so its toasts and saved lists can be checked. The
// destructor puts the window's platform back before any member is destroyed.
class WorkKept : public ::testing::Test {
protected:
    WorkKept()
    {
        // The window is given a fixed size and the constructor waits until it is exposed, so the
        // view has real geometry before the helpers call grab() and mapToGlobal on it.
        window.resize(1400, 900);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // This is set after the window is shown. From here on, platform calls made through the
        // state reach the fake instead of the window's platform.
        state().platform = &platform;
    }
    ~WorkKept() override { state().platform = &window.platform(); }

    vl::EditorState& state() { return controller.state(); }
    vl::DocumentView* view() { return controller.documentView(); }
    vl::EditorScreen* screen() { return controller.editorScreen(); }

    // Press and release report LeftButton as the button that changed, while a move reports
    // NoButton, as Qt expects. `buttons` carries the buttons held down. The event is delivered
    // synchronously to the view.
    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, pos, view()->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(view(), &e);
    }
    // A short brush stroke through the document point `doc`, with the tool
    // picked on the tool bar as a user would.
    void brushStroke(QPointF doc)
    {
        QTest::mouseClick(screen()->toolBar()->toolButton(QStringLiteral("brush")), Qt::LeftButton);
        // Mapping through docToScreen keeps the stroke on the chosen document point whatever the
        // zoom and pan. The drag runs 6 screen pixels to the right; at zoom 1 it covers document x
        // to x+6 on row y, which is why the tests sample at x+3.
        const QPointF at = vl::docToScreen(state(), doc);
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseMove, at + QPointF(6, 0), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at + QPointF(6, 0), Qt::NoButton);
        // Lets queued updates run, so the composite and the view reflect the stroke before
        // anything reads them.
        QApplication::processEvents();
    }
    // The colour at a document point: in the composite, and as the view
    // paints it on screen (they must agree).
    vltest::Rgba shown(QPointF doc)
    {
        // The view's grab is opaque, so both sides of the comparison force alpha to 255. The value
        // returned still carries the composite's real alpha in p[3].
        const auto p = vl::readMainPixel(state(), doc.x(), doc.y());
        const QImage screen = view()->grab().toImage();
        const QPoint at = vl::docToScreen(state(), doc).toPoint();
        const QColor onScreen = screen.pixelColor(at);
        EXPECT_EQ((vltest::Rgba{onScreen.red(), onScreen.green(), onScreen.blue(), 255}),
                  (vltest::Rgba{p[0], p[1], p[2], 255}))
            << "view and composite disagree at " << doc.x() << "," << doc.y();
        return {p[0], p[1], p[2], p[3]};
    }
    void home()
    {
        QTest::mouseClick(screen()->homeButton(), Qt::LeftButton);
        // A fatal assertion in a void helper only leaves the helper, not the test, so the calling
        // test keeps running after a failure here.
        ASSERT_EQ(state().screen, vl::Screen::Welcome);
    }
    void settle()
    {
        // Pending auto-saves are waited out first, so the grid is rebuilt from what the store
        // holds, including a save that was still in flight.
        controller.autoSaver().waitForIdle();
        controller.refreshRecentGrid();
    }
    void reopenCard(int index)
    {
        settle();
        // The card index must be below the card count, or the double-click below would have no
        // card to target.
        ASSERT_GT(controller.welcomeScreen()->cardCount(), index);
        // The card is double-clicked, as a user reopens a project from the welcome screen. The
        // assertion after it checks that this lands in the editor.
        QTest::mouseDClick(controller.welcomeScreen()->card(index), Qt::LeftButton);
        ASSERT_EQ(state().screen, vl::Screen::Editor);
        QApplication::processEvents();
    }

    // The data directory is declared first, so it is made before the window and controller and
    // destroyed after them.
    vltest::DataDir data;
    vltest::FakePlatform platform;
    vl::MainWindow window{vl::buildAppConfig()};
    // The controller is declared after the window it is built on, so it is destroyed before the
    // window.
    vl::EditorController controller{window};
};

TEST_F(WorkKept, BrushPaintsAfterAReopenFromTheWelcomeScreenAndInLaterTabs)
{
    controller.createProject(400, 300, QStringLiteral("Sketch"));
    // The colour is typed into the colour panel, as a user picks it.
    QLineEdit* hex = screen()->colorPanel()->hexField();
    // setText does not emit editingFinished, so the signal is emitted by hand to run the panel's
    // commit, the same path as pressing Enter.
    hex->setText(QStringLiteral("#ff0000"));
    Q_EMIT hex->editingFinished();
    ASSERT_EQ(state().fgColor, QStringLiteral("#ff0000"));
    brushStroke({100, 100});
    EXPECT_EQ(shown({103, 100}), (vltest::Rgba{255, 0, 0, 255}));

    // Back from the welcome screen the brush paints what the swatch shows,
    // not white on the white background.
    home();
    reopenCard(0);
    // Reopening records "Restore Project" as the newest history step. The red paint from before
    // leaving must still be shown afterwards.
    EXPECT_EQ(state().history.back().label, QStringLiteral("Restore Project"));
    EXPECT_EQ(shown({103, 100}), (vltest::Rgba{255, 0, 0, 255}));
    brushStroke({200, 150});
    EXPECT_EQ(state().history.back().label, QStringLiteral("Brush"));
    EXPECT_EQ(shown({203, 150}), (vltest::Rgba{255, 0, 0, 255}));

    // A new tab must keep painting in the red foreground colour.
    vl::newTab(state(), &controller.toolOptions());
    brushStroke({50, 50});
    EXPECT_EQ(shown({53, 50}), (vltest::Rgba{255, 0, 0, 255}));
}

TEST_F(WorkKept, AChangeJustBeforeLeavingIsInTheReopenedProject)
{
    controller.createProject(400, 300, QStringLiteral("Quick"));
    vl::setFgColor(state(), QStringLiteral("#ff0000"));
    brushStroke({100, 100});
    // The stroke has scheduled an auto-save that has not run yet.
    ASSERT_TRUE(controller.autoSaver().isScheduled());
    home(); // well within the auto-save's delay
    // Leaving the document clears the pending save. The reopened pixel below shows that the save
    // was written, not dropped.
    EXPECT_FALSE(controller.autoSaver().isScheduled());
    reopenCard(0);
    EXPECT_EQ(shown({103, 100}), (vltest::Rgba{255, 0, 0, 255}));

    // Switching tabs and closing one complete the save of the tab left.
    vl::newTab(state(), &controller.toolOptions());
    vl::setFgColor(state(), QStringLiteral("#0000ff"));
    brushStroke({10, 10});
    const QString secondId = vl::activeProjectId(state());
    // Leaving the second tab must complete its save. Once settled, its record must exist in the
    // store.
    vl::switchTab(state(), 0, &controller.toolOptions());
    settle();
    ASSERT_TRUE(vl::loadProjectData(secondId, controller.projectDatabasePath()));
}

TEST_F(WorkKept, QuittingWritesTheSaveStillWaiting)
{
    QString id;
    {
        vl::MainWindow other{vl::buildAppConfig()};
        vl::EditorController editor{other};
        editor.createProject(300, 200, QStringLiteral("Last minute"));
        // The save from creating the project finishes here, so the only save left pending is the
        // one for the fill.
        editor.autoSaver().waitForIdle();
        // The canvas is filled directly, and pushHistory records the step, which schedules a save.
        editor.state().layers[0].canvas.fill(QColor(Qt::blue));
        vl::pushHistory(editor.state(), QStringLiteral("Brush"));
        ASSERT_TRUE(editor.autoSaver().isScheduled());
        id = vl::activeProjectId(editor.state());
    } // the window closes well within the auto-save's delay
    const auto record = vl::loadProjectData(id, vl::ProjectDatabase::defaultPath());
    ASSERT_TRUE(record);
    vl::EditorState reopened;
    ASSERT_TRUE(vl::openProjectRecord(reopened, *record));
    EXPECT_EQ(reopened.layers[0].canvas.pixel(10, 10), QColor(Qt::blue).rgba());

    // The saver is made a moment after the first step: a window closed
    // before then still writes that step.
    QString first;
    {
        vl::MainWindow other{vl::buildAppConfig()};
        vl::EditorController editor{other};
        // The document is opened straight after the controller is built.
        vl::openImageDocument(editor.state(), vltest::solid(300, 200, {255, 0, 0, 255}), QStringLiteral("red.png"),
                              QStringLiteral("red"), QStringLiteral("Open Image"));
        first = vl::activeProjectId(editor.state());
    }
    const auto firstRecord = vl::loadProjectData(first, vl::ProjectDatabase::defaultPath());
    ASSERT_TRUE(firstRecord);
    vl::EditorState firstReopened;
    ASSERT_TRUE(vl::openProjectRecord(firstReopened, *firstRecord));
    EXPECT_EQ(firstReopened.layers[0].canvas.pixel(10, 10), QColor(Qt::red).rgba());
}

TEST_F(WorkKept, TheFirstStepIsAutoSavedAfterTheSaverIsMade)
{
    vl::openImageDocument(state(), vltest::solid(200, 100, {0, 255, 0, 255}), QStringLiteral("green.png"),
                          QStringLiteral("green"), QStringLiteral("Open Image"));
    const QString id = vl::activeProjectId(state());
    // Nobody asks for the saver: its own start and delay write the step.
    QTRY_VERIFY_WITH_TIMEOUT(vl::loadProjectData(id, controller.projectDatabasePath()).has_value(), 10000);
}

TEST_F(WorkKept, PlacedImageShowsItsOwnEffectsInThePanel)
{
    controller.createProject(400, 300, QStringLiteral("Place"));
    // The panel only follows the change once the notification is sent.
    state().layers[0].fx.scale = 50;
    state().notify().layerEffectsChanged();
    auto* scale = window.findChild<QSlider*>(QStringLiteral("fx-scale"));
    ASSERT_NE(scale, nullptr);
    ASSERT_EQ(scale->value(), 50);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    vltest::solid(30, 20, {0, 128, 0, 255}).save(&buffer, "PNG");
    // After placing, the slider goes from the first layer's 50 to 100, the value that belongs to
    // the placed image.
    ASSERT_TRUE(vl::placeImageFile(state(), {QStringLiteral("leaf.png"), QStringLiteral("image/png"), png}));
    EXPECT_EQ(scale->value(), 100);
}

TEST_F(WorkKept, ATransparentDocumentsCardShowsTheCheckerboardNotBlack)
{
    controller.createProject(300, 200, QStringLiteral("Clear"));
    // Fill value 0 makes every pixel transparent black.
    state().layers[0].canvas.fill(0);
    vl::pushHistory(state(), QStringLiteral("Erase"));
    home();
    settle();
    const std::vector<vl::RecentProject> recent = controller.recentProjects();
    ASSERT_EQ(recent.size(), 1u);
    QImage thumb;
    // The thumbnail is a data URL; its payload is base64-decoded before loading.
    ASSERT_TRUE(thumb.loadFromData(QByteArray::fromBase64(vl::dataUrlPayload(recent[0].thumb))));
    int dark = 0;
    // Every seventh pixel in each direction is sampled, and any gray below 60 counts as dark.
    // Transparency drawn as black would fail; a light checkerboard passes.
    for (int y = 0; y < thumb.height(); y += 7)
        for (int x = 0; x < thumb.width(); x += 7)
            dark += qGray(thumb.pixel(x, y)) < 60;
    EXPECT_EQ(dark, 0);
}

TEST_F(WorkKept, AnImageOpenedAndClosedAtOnceReachesTheRecentGrid)
{
    controller.createProject(400, 300, QStringLiteral("First"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    vltest::solid(30, 20, {0, 128, 0, 255}).save(&buffer, "PNG");
    ASSERT_TRUE(vl::openImageFile(state(), {QStringLiteral("leaf.png"), QStringLiteral("image/png"), png}));
    // Opening the image added a second tab, which is closed immediately after.
    ASSERT_EQ(state().projects.size(), 2u);
    vl::closeTab(state(), state().activeTabIdx);
    settle();
    QStringList names;
    for (const vl::RecentProject& p : controller.recentProjects())
        names << p.name;
    // The card takes its name from the file name without its extension.
    EXPECT_TRUE(names.contains(QStringLiteral("leaf"))) << names.join(u',').toStdString();
}

TEST_F(WorkKept, AFailedAutoSaveIsReportedAndMakesNoCard)
{
    // A folder where the database file should be: nothing can be stored.
    ASSERT_TRUE(QDir().mkpath(controller.projectDatabasePath()));
    controller.createProject(400, 300, QStringLiteral("Lost"));
    settle();
    ASSERT_FALSE(platform.toasts.isEmpty());
    EXPECT_TRUE(platform.toasts.last().startsWith(QStringLiteral("Auto-save failed"))) << platform.toasts.last().toStdString();
    // A failed save must not leave a card in the recent grid.
    EXPECT_TRUE(controller.recentProjects().empty());
}

TEST_F(WorkKept, TheLargestDocumentSavesAutoSavesAndReopens)
{
    controller.createProject(vl::kMaxDocSide, vl::kMaxDocSide, QStringLiteral("Huge"));
    ASSERT_EQ(state().docW, vl::kMaxDocSide);
    ASSERT_EQ(state().docH, vl::kMaxDocSide);
    const QString id = vl::activeProjectId(state());

    controller.saveProject(); // built on a worker at this size
    // Saving finishes asynchronously, so the test waits up to 60000 ms for the fake platform to
    // receive exactly one file.
    QTRY_COMPARE_WITH_TIMEOUT(platform.saved.size(), size_t(1), 60000);
    home();
    settle();
    // The file is the auto-saved record: the same record around its
    // surfaces (PNG in the file, the database's own form in the database).
    const auto stored = vl::loadProjectData(id, controller.projectDatabasePath());
    ASSERT_TRUE(stored.has_value());
    const auto withoutSurfaces = [](const QByteArray& record) {
        // Each surface string is replaced by the same placeholder, so the two records are compared
        // only on everything outside their surfaces, whose encodings differ.
        return vl::rewriteSurfaceStrings(record, [](QByteArrayView) { return std::optional<QByteArray>("surface"); });
    };
    EXPECT_EQ(withoutSurfaces(*stored), withoutSurfaces(platform.saved[0].bytes));
    reopenCard(0);
    EXPECT_EQ(state().history.back().label, QStringLiteral("Restore Project"));
    ASSERT_EQ(state().layers[0].canvas.size(), QSize(vl::kMaxDocSide, vl::kMaxDocSide));
    // 0xffffffff is opaque white. Checking the bottom-right pixel shows that the full-size canvas
    // was restored.
    EXPECT_EQ(state().layers[0].canvas.pixel(vl::kMaxDocSide - 1, vl::kMaxDocSide - 1), 0xffffffffu);
}

TEST_F(WorkKept, BarsSwatchesAndPickerFollowTheStateAfterHomeAndBack)
{
    // At start the picker shows the foreground colour, white.
    EXPECT_EQ(state().fgColor, QStringLiteral("#ffffff"));
    // White has saturation 0 and brightness 1.
    EXPECT_DOUBLE_EQ(state().sat, 0);
    EXPECT_DOUBLE_EQ(state().bright, 1);

    controller.createProject(400, 300, QStringLiteral("Pixels"));
    QTest::mouseClick(screen()->toolBar()->toolButton(QStringLiteral("pencil")), Qt::LeftButton);
    // Picking the pencil turns pixel-art mode on. The reopen must turn it off again.
    ASSERT_TRUE(state().pixelArtMode);
    vl::setFgColor(state(), QStringLiteral("#0000ff"));
    home();
    reopenCard(0);

    // The launch selected the move tool the way the tool bar does.
    EXPECT_EQ(state().tool, QStringLiteral("move"));
    ASSERT_TRUE(state().activeTool);
    EXPECT_EQ(state().activeTool->id(), QStringLiteral("move"));
    EXPECT_FALSE(state().pixelArtMode);
    EXPECT_FALSE(state().brushOutlineVisible);
    EXPECT_EQ(state().optionGroup, QStringLiteral("move"));
    EXPECT_FALSE(screen()->toolBar()->toolButton(QStringLiteral("pencil"))->isChecked());
    // The paint colour, shown by the swatch, the hex field and the picker.
    EXPECT_EQ(state().fgColor, QStringLiteral("#0000ff"));
    EXPECT_DOUBLE_EQ(state().sat, 1);
    // Pure blue sits at hue 240 degrees, held as the fraction 240/360 ≈ 0.667.
    EXPECT_NEAR(state().hue, 240.0 / 360, 1e-9);
    EXPECT_EQ(screen()->colorPanel()->hexField()->text().toLower().remove(u'#'), QStringLiteral("0000ff"));
    const QImage swatch = screen()->toolBar()->foregroundSwatch()->grab().toImage();
    // The swatch is read at its centre pixel, away from any border.
    EXPECT_EQ(QColor(swatch.pixel(swatch.width() / 2, swatch.height() / 2)), QColor(Qt::blue));

    // Switching tabs shows the tab's own colours.
    vl::newTab(state(), &controller.toolOptions());
    vl::setFgColor(state(), QStringLiteral("#00ff00"));
    // Going back to tab 0 must show its blue, not the green set in the second tab.
    vl::switchTab(state(), 0, &controller.toolOptions());
    EXPECT_EQ(screen()->colorPanel()->hexField()->text().toLower().remove(u'#'), QStringLiteral("0000ff"));
}

TEST_F(WorkKept, WheelOverAPanelSliderScrollsUnlessTheSliderHasFocus)
{
    controller.createProject(400, 300, QStringLiteral("Wheel"));
    auto* slider = window.findChild<QSlider*>(QStringLiteral("fx-scale"));
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(slider->isVisible());
    const int before = slider->value();
    const double scale = state().layers[0].fx.scale;
    auto wheel = [&] {
        const QPointF at = slider->rect().center();
        // A delta of -120 is one downward notch of a standard mouse wheel.
        QWheelEvent e(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &e);
    };
    window.activateWindow();
    // Focus is on the view, not the slider, so the wheel must change neither the slider nor the
    // layer's scale.
    view()->setFocus();
    wheel();
    EXPECT_EQ(slider->value(), before);
    EXPECT_EQ(state().layers[0].fx.scale, scale);
    EXPECT_FALSE(slider->hasFocus());

    // Once the slider has focus, the same notch changes its value.
    slider->setFocus();
    wheel();
    EXPECT_NE(slider->value(), before);
}

} // namespace
