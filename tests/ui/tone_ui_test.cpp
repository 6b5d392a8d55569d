// The tone tools in the window: Curves dragged on its editor, Levels, the
// looks browser (before box, Original, import), the FX sheet and its
// intensity bar, the Histogram panel, and the compare key.
#include "editor/core/command_registry.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/project_tabs.h"
#include "editor/imaging/before_after.h"
#include "editor/imaging/fx_presets.h"
#include "editor/imaging/live_preview.h"
#include "editor/imaging/look_library.h"
#include "editor/imaging/looks.h"
#include "editor/ui/app_config.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/fx_sheet.h"
#include "editor/ui/looks_browser.h"
#include "editor/ui/main_window.h"
#include "editor/ui/tone_dialogs.h"
#include "editor/ui/tone_ui.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace vl;

// Tests the tone tools in the real window against direct runs of the same operations. The fixture
// makes LivePreview synchronous, so previews reach the canvas before assertions. It gives
// LookLibrary a fresh store in the test's data directory, launches the editor and replaces the
// first layer with a 300x200 crop of this gradient, saved as original. Tests open tools through
// ToneUi, drive their widgets, and compare the canvas with original or with a direct run, counting
// history steps. The gradient raises red from 0 at x = 0 to 255 at x = w - 1 and green likewise
// along y, with blue 128 and full alpha; it needs w and h above 1.
QImage gradientPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba(x * 255 / (w - 1), y * 255 / (h - 1), 128, 255));
    return img;
}

class ToneUiTest : public ::testing::Test {
protected:
    ToneUiTest()
    {
        // A process-wide switch, turned back off in the destructor so later tests get the normal
        // behaviour.
        LivePreview::setSynchronous(true);
        // Each test gets its own look store file, so imported looks from one test never show in
        // another.
        LookLibrary::resetInstance(std::make_unique<LookStore>(data.dir.filePath(QStringLiteral("settings.sqlite"))));
        window.resize(1400, 900);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        launchEditor(state());
        // The gradient is drawn at the launched document size, then its top-left 300x200 is kept
        // and the document size is set to match.
        state().layers[0].canvas = gradientPicture(state().docW, state().docH);
        state().layers[0].canvas = state().layers[0].canvas.copy(0, 0, 300, 200);
        state().docW = 300;
        state().docH = 200;
        // Every test compares against this copy of the untouched picture.
        original = state().layers[0].canvas;
        QTest::qWait(20);
    }
    ~ToneUiTest() override { LivePreview::setSynchronous(false); }
    EditorState& state() { return controller.state(); }
    ToneUi* tone() { return ToneUi::of(controller); }
    const QImage& canvas() { return state().layers[0].canvas; }
    // The launched document already holds one history entry, so a test that records nothing
    // expects 1.
    size_t steps() { return state().history.size(); }

    vltest::DataDir data;
    MainWindow window{buildAppConfig()};
    EditorController controller{window};
    QImage original;
};

TEST_F(ToneUiTest, CurvesDragPreviewsAndApplyEqualsTheDirectRun)
{
    CurvesDialog* d = tone()->showCurves();
    ASSERT_TRUE(d);
    CurveEditor* editor = d->editor();
    EXPECT_EQ(editor->objectName(), QStringLiteral("curves-canvas"));
    // Drag from (128, 128) in curve units up to (128, 190).
    QTest::mousePress(editor, Qt::LeftButton, {}, QPoint(128, 127));
    QTest::mouseMove(editor, QPoint(128, 65));
    QTest::mouseRelease(editor, Qt::LeftButton, {}, QPoint(128, 65));
    // The drag adds a third point to the RGB curve, stored at index 2.
    ASSERT_EQ(d->curves()[CurveChannel::Rgb].size(), 3u);
    EXPECT_EQ(d->curves()[CurveChannel::Rgb][2], (CurvePoint{128, 190}));
    EXPECT_NE(canvas(), original); // previewing
    // Previewing changes the canvas but adds no history step.
    EXPECT_EQ(steps(), 1u);

    // Double-click an end point: it stays.
    QTest::mouseDClick(editor, Qt::LeftButton, {}, QPoint(1, 254));
    EXPECT_EQ(d->curves()[CurveChannel::Rgb].size(), 3u);

    // Copied before Apply so the direct run below uses the same settings.
    const CurvesSettings curves = d->curves();
    d->findChild<QPushButton*>(QStringLiteral("apply"))->click();
    ASSERT_EQ(steps(), 2u);
    EXPECT_EQ(state().history.back().label, QStringLiteral("Curves"));
    QImage direct = original;
    // Applying the same curve tables to the original over the whole 300x200 must give exactly the
    // applied canvas.
    applyTables(direct, QRect(0, 0, 300, 200), curvesTables(curves));
    EXPECT_EQ(canvas(), direct);
}

TEST_F(ToneUiTest, LevelsCancelRestoresAndRecordsNothing)
{
    LevelsDialog* d = tone()->showLevels();
    ASSERT_TRUE(d);
    ASSERT_FALSE(d->histogram()->pixmap().isNull());
    d->slider("levels-mid")->setValue(200);
    // A mid slider value of 200 is shown as 2.00, the value divided by 100.
    EXPECT_EQ(d->valueLabel("levels-mid")->text(), QStringLiteral("2.00"));
    EXPECT_NE(canvas(), original);
    // Rejecting undoes the preview and records no step.
    d->reject();
    EXPECT_EQ(canvas(), original);
    EXPECT_EQ(steps(), 1u);
    // Every slider has a label naming it.
    for (QSlider* s : d->findChildren<QSlider*>())
        EXPECT_FALSE(s->accessibleName().isEmpty());
}

TEST_F(ToneUiTest, LookWithBeforeTickedRecordsNoStep)
{
    LooksBrowser* b = tone()->showLooks();
    ASSERT_TRUE(b);
    b->pick(QStringLiteral("noir"));
    EXPECT_NE(canvas(), original);
    // Ticking the before box shows the original even while a look is picked.
    b->beforeBox()->setChecked(true);
    EXPECT_EQ(canvas(), original);
    // Accepting with the before box ticked leaves the picture as it was and records nothing.
    b->accept();
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(canvas(), original);
}

TEST_F(ToneUiTest, LookAtHalfIntensityApplied)
{
    LooksBrowser* b = tone()->showLooks();
    ASSERT_TRUE(b);
    // The search keeps only looks matching "film", in the order listed here.
    b->searchField()->setText(QStringLiteral("film"));
    QStringList shown;
    for (QToolButton* t : b->tiles())
        shown << t->accessibleName();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Moody Film"), QStringLiteral("Film Noir")}));
    // The look with id "mood" is the one shown as Moody Film.
    b->pick(QStringLiteral("mood"));
    b->setIntensity(50);
    b->accept();
    EXPECT_EQ(state().history.back().label, QStringLiteral("LUT: Moody Film"));
    QImage direct = original;
    // The same lattice applied directly at strength 0.5 must match the committed canvas.
    applyLattice(direct, direct.rect(), *LookLibrary::instance().lattice(QStringLiteral("mood")), 0.5);
    EXPECT_EQ(canvas(), direct);
}

TEST_F(ToneUiTest, LookImportSwitchesToMineAndBadFileChangesNothing)
{
    LooksBrowser* b = tone()->showLooks();
    ASSERT_TRUE(b);
    // A size of 2 needs 2 * 2 * 2 = 8 rows, and this file has one, so the import fails, the tab
    // stays on All and nothing is stored.
    b->importText(QStringLiteral("Broken.cube"), QStringLiteral("LUT_3D_SIZE 2\n0 0 0\n"));
    EXPECT_EQ(b->tab(), LookTab::All);
    EXPECT_TRUE(LookLibrary::instance().imported().empty());
    // Eight rows for a size of 2: the import succeeds, the browser switches to Mine and the tile
    // is named after the file without its extension.
    b->importText(QStringLiteral("Swap.cube"), QStringLiteral("LUT_3D_SIZE 2\n0 0 0\n0 1 0\n1 0 0\n1 1 0\n0 0 1\n0 1 1\n1 0 1\n1 1 1\n"));
    EXPECT_EQ(b->tab(), LookTab::Mine);
    ASSERT_EQ(b->tiles().size(), 1);
    EXPECT_EQ(b->tiles().front()->accessibleName(), QStringLiteral("Swap"));
    b->reject();
    EXPECT_EQ(canvas(), original);
}

TEST_F(ToneUiTest, FxPresetPreviewSurvivesUndoAndTabSwitch)
{
    FxSheet* sheet = tone()->openFxSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->presetTile(QStringLiteral("warm")));
    // Clicking a preset tile hides the sheet and starts a preview on the intensity bar.
    sheet->presetTile(QStringLiteral("warm"))->click();
    FxIntensityBar* bar = tone()->intensityBar();
    ASSERT_TRUE(bar->previewing());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_NE(canvas(), original);

    // An undo replaces the layer: the preview's layer is gone.
    pushHistory(state(), QStringLiteral("Marker"));
    undo(state());
    const QImage afterUndo = canvas();
    bar->slider()->setValue(40);
    // Committing after that leaves the canvas as the undo left it and adds no Warm step at the
    // current history position.
    bar->commit();
    EXPECT_FALSE(bar->previewing());
    EXPECT_EQ(canvas(), afterUndo);
    EXPECT_NE(state().history[size_t(state().historyIdx)].label, QStringLiteral("Preset: Warm"));

    // A tab switch during a preview, then Cancel: nothing reaches the other tab.
    bar->start(QStringLiteral("cool"));
    ASSERT_TRUE(bar->previewing());
    newTab(state());
    const QImage other = canvas();
    // Cancelling must not write into the tab that is now current.
    bar->cancel();
    EXPECT_EQ(canvas(), other);
}

TEST_F(ToneUiTest, FxPresetApplyAndStacking)
{
    FxIntensityBar* bar = tone()->intensityBar();
    ASSERT_TRUE(bar->start(QStringLiteral("cool")));
    // Starting Warm replaces the Cool preview instead of layering Warm over it.
    ASSERT_TRUE(bar->start(QStringLiteral("warm"))); // never stacked on Cool
    bar->slider()->setValue(50);
    EXPECT_EQ(bar->valueLabel()->text(), QStringLiteral("50"));
    bar->commit();
    EXPECT_EQ(state().history.back().label, QStringLiteral("Preset: Warm"));
    // The expectation is the original's pixels run through the Warm preset at 50, written into a
    // fresh 300x200 image that they fully cover.
    PixelBlock expect = readPixels(original, 0, 0, 300, 200);
    applyFxPreset(expect, *findFxPreset(QStringLiteral("warm")), 50);
    QImage direct(300, 200, QImage::Format_ARGB32_Premultiplied);
    writePixels(direct, expect, 0, 0);
    EXPECT_EQ(canvas(), direct);
}

TEST_F(ToneUiTest, FxSheetTabsAndLists)
{
    FxSheet* sheet = tone()->openFxSheet();
    sheet->setTab(FxSheet::Tab::Adjust);
    ASSERT_TRUE(sheet->listEntry(QStringLiteral("curves")));
    // Choosing the Curves entry hides the sheet and opens the Curves dialog.
    sheet->listEntry(QStringLiteral("curves"))->click();
    EXPECT_FALSE(sheet->isVisible());
    auto* curves = window.findChild<CurvesDialog*>();
    ASSERT_TRUE(curves);
    EXPECT_TRUE(curves->isVisible());
    curves->reject();
    // The tab is kept for the next opening.
    tone()->openFxSheet();
    EXPECT_EQ(sheet->tab(), FxSheet::Tab::Adjust);
    sheet->reject();
}

TEST_F(ToneUiTest, BackslashShowsTheBeforeImageWhileHeld)
{
    // The snapshot is taken before the canvas turns black, so the before image differs from the
    // current one.
    saveBeforeSnapshot(state());
    state().layers[0].canvas.fill(Qt::black);
    // Holding Backslash shows the before image, and releasing it returns to the current one.
    QTest::keyPress(controller.documentView(), Qt::Key_Backslash);
    EXPECT_TRUE(state().showingBefore);
    QTest::keyRelease(controller.documentView(), Qt::Key_Backslash);
    EXPECT_FALSE(state().showingBefore);
    // The compare button does the same while pressed.
    QTest::mousePress(tone()->compareButton(), Qt::LeftButton);
    EXPECT_TRUE(state().showingBefore);
    QTest::mouseRelease(tone()->compareButton(), Qt::LeftButton);
    EXPECT_FALSE(state().showingBefore);
}

TEST_F(ToneUiTest, HistogramPanelFollowsTheDocument)
{
    ASSERT_TRUE(tone()->histogramView());
    state().layers[0].canvas.fill(qRgba(255, 0, 0, 255));
    // The canvas was filled directly, so the panel is told to recount.
    tone()->updateHistogram();
    const ViewHistogram& h = tone()->histogramView()->histogram();
    // The whole picture is pure red, so channel 0's bin 255 is expected to hold 300 * 200 / 4 =
    // 15000.
    EXPECT_EQ(h.counts[0][255], 300u * 200 / 4);
    EXPECT_EQ(tone()->histogramView()->accessibleName(), QStringLiteral("Histogram"));
}

} // namespace
