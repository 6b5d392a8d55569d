// The selection in the window: marching ants repainting only their band,
// the Channels panel, the Feather, Refine Edge and Color Range dialogs, and
// the Escape and Delete keys.
#include "editor/core/command_registry.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/selection/marching_ants.h"
#include "editor/selection/selection_ops.h"
#include "editor/ui/app_config.h"
#include "editor/ui/channels_panel.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/main_window.h"
#include "editor/ui/qt_platform.h"
#include "editor/ui/marching_ants_overlay.h"
#include "editor/ui/selection_dialogs.h"
#include "editor/ui/selection_ui.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the real main window through an EditorController to check selection features end to end.
// Each fixture sizes, shows and exposes the window, launches the editor, lets pending events run
// and repaints the view once, so every test starts from a view that has already painted. Tests
// reach the editor state, document view and selection UI through the controller, and fire menu
// commands by id through the command registry. They then check state, widgets and pixels: the ants
// test ties the overlay's tick to the view's partial repaint, and the rest cover keys, dialogs,
// Color Range picking and the Channels panel.
class SelectionUiTest : public ::testing::Test {
protected:
    SelectionUiTest()
    {
        window.resize(1400, 900);
        window.show();
        // Repaints and synthetic input need an exposed window, so the launch waits for exposure
        // first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        vl::launchEditor(state());
        // Lets events queued during launch run before the first explicit repaint.
        QTest::qWait(20);
        view()->repaint();
    }
    vl::EditorState& state() { return controller.state(); }
    vl::DocumentView* view() { return controller.documentView(); }
    vl::SelectionUi* ui() { return controller.selectionUi(); }
    // Command ids are plain Latin-1 literals; the registry runs the command against this fixture's
    // state.
    void run(const char* id) { vl::CommandRegistry::instance().run(state(), QString::fromLatin1(id)); }

    // Members are built in declaration order, so data exists before window and controller and is
    // destroyed after them.
    vltest::DataDir data;
    vl::MainWindow window{vl::buildAppConfig()};
    // Built after window, so the window it takes by reference is already fully constructed.
    vl::EditorController controller{window};
};

TEST_F(SelectionUiTest, AntsTickRepaintsOnlyTheOutlinesBandOverTheKeptComposite)
{
    // A 400x300 rectangle at (100, 80) in document units.
    vl::Selection s;
    s.x = 100;
    s.y = 80;
    s.w = 400;
    s.h = 300;
    // Setting a selection is what starts the ants; the ASSERT below relies on it.
    vl::setSelection(state(), s);
    view()->repaint();
    vl::MarchingAntsOverlay* ants = ui()->ants();
    ASSERT_TRUE(ants->isRunning());

    // The counter is read before the tick so the partial repaint below can be shown to reuse the
    // kept frame exactly once.
    const int reusedBefore = view()->reusedFrameCount();
    const int offset = ants->dashOffset();
    ants->tick();
    // Each tick advances the dash by one and wraps at kAntsPeriod, so an offset of kAntsPeriod - 1
    // goes back to 0.
    EXPECT_EQ(ants->dashOffset(), (offset + 1) % vl::kAntsPeriod);
    const QRegion band = view()->lastOverlayBand();
    // The band the view recorded must equal antsRegion computed from the same selection, view
    // transform and view rect.
    EXPECT_EQ(band, vl::antsRegion(s, view()->documentToView(), view()->rect()));
    // The band holds the outline's pixels and leaves the inside alone.
    const QRectF outline = view()->documentToView().mapRect(s.bounds());
    // Probes the top-left corner, the bottom and right edge midpoints and the bottom-left corner
    // of the mapped outline.
    EXPECT_TRUE(band.contains(outline.topLeft().toPoint()));
    EXPECT_TRUE(band.contains(QPoint(int(outline.center().x()), int(outline.bottom()))));
    EXPECT_TRUE(band.contains(QPoint(int(outline.right()), int(outline.center().y()))));
    EXPECT_TRUE(band.contains(QPoint(int(outline.left()), int(outline.bottom()))));
    EXPECT_FALSE(band.contains(outline.center().toPoint()));
    // Sums the region's rectangles in 64-bit to get its pixel area.
    qint64 area = 0;
    for (const QRect& r : band)
        area += qint64(r.width()) * r.height();
    const double perimeter = 2 * (outline.width() + outline.height());
    // At a 1:1 mapping the outline is 2 * (400 + 300) = 1400 pixels long, so the band must stay
    // under 11200 pixels, far below the 120000 of the whole rectangle.
    EXPECT_LT(area, perimeter * 8); // a band a few pixels wide
    view()->repaint(band);
    // Repainting only the band counts as one reuse of the kept composite rather than a full
    // redraw.
    EXPECT_EQ(view()->reusedFrameCount(), reusedBefore + 1);

    run("clearSelection");
    EXPECT_FALSE(ants->isRunning());
    // After clearing, the last band still covers the old outline, so that repaint erases the ants
    // that were on screen.
    EXPECT_TRUE(view()->lastOverlayBand().contains(outline.topLeft().toPoint())); // the old ants are wiped
}

TEST_F(SelectionUiTest, SelectMenuCommandsAndTheKeys)
{
    run("selectAll");
    ASSERT_TRUE(state().selection);
    // Select All spans the whole document, from (0, 0) to docW by docH.
    EXPECT_EQ(state().selection->bounds(), QRectF(0, 0, state().docW, state().docH));
    // Key clicks go to the focused widget, so the view must hold focus for Delete and Escape to
    // reach it.
    view()->setFocus();
    // Delete clears the active layer's selected pixels.
    QTest::keyClick(view(), Qt::Key_Delete);
    EXPECT_EQ(state().history.back().label, QStringLiteral("Delete Selection"));
    // The fourth component of the stored pixel at (10, 10), well inside the selection, must read 0
    // after Delete.
    EXPECT_EQ(vltest::storedPixel(state().layers[0].canvas, 10, 10)[3], 0);
    // Escape drops the selection and also stops the ants.
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_FALSE(state().selection);
    EXPECT_FALSE(ui()->ants()->isRunning());
}

TEST_F(SelectionUiTest, FeatherAndRefineDialogsApplyTheirValues)
{
    run("featherSelection");
    // Without a selection the command opens no dialog.
    EXPECT_EQ(ui()->featherDialog(), nullptr); // "No active selection"
    run("selectAll");
    run("featherSelection");
    vl::FeatherDialog* feather = ui()->featherDialog();
    ASSERT_TRUE(feather && feather->isVisible());
    EXPECT_EQ(feather->windowTitle(), QStringLiteral("Feather Selection"));
    // The radius box opens at 5; accepting it with 9 writes 9 into the selection's feather.
    EXPECT_EQ(feather->radiusBox()->value(), 5);
    feather->radiusBox()->setValue(9);
    feather->accept();
    EXPECT_EQ(state().selection->feather, 9);

    run("refineSelectionEdge");
    vl::RefineEdgeDialog* refine = ui()->refineDialog();
    ASSERT_TRUE(refine && refine->isVisible());
    EXPECT_EQ(refine->windowTitle(), QStringLiteral("Refine Selection Edge"));
    refine->slider("refine-contract")->setValue(-10);
    // The contract label follows the slider and shows its value with a px suffix.
    EXPECT_EQ(refine->valueLabel("refine-contract")->text(), QStringLiteral("-10px"));
    // The smooth slider is left alone, so its label shows its starting value of 2.
    EXPECT_EQ(refine->valueLabel("refine-smooth")->text(), QStringLiteral("2"));
    refine->outputBox()->setCurrentText(QStringLiteral("New Layer"));
    const size_t layers = state().layers.size();
    refine->accept();
    // Contracting by 10 moves each edge inward by 10, so a document W wide gives a selection from
    // x = 10 that is W - 20 wide.
    EXPECT_EQ(state().selection->bounds(), QRectF(10, 10, state().docW - 20, state().docH - 20));
    // The Refine result replaces the feather of 9 that the Feather dialog set.
    EXPECT_EQ(state().selection->feather, 1);
    // The New Layer output adds exactly one layer.
    EXPECT_EQ(state().layers.size(), layers + 1);
    // Every control is named for assistive technology.
    for (QWidget* w : refine->findChildren<QWidget*>())
        if (qobject_cast<QSlider*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w))
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
}

TEST_F(SelectionUiTest, ColorRangePicksOnTheCanvasOnceAndSelectsTheMatches)
{
    // A blue canvas with a red 60x50 square covering x 200..259 and y 100..149.
    state().layers[0].canvas.fill(qRgb(0, 0, 255));
    for (int y = 100; y < 150; ++y)
        for (int x = 200; x < 260; ++x)
            state().layers[0].canvas.setPixel(x, y, qRgb(255, 0, 0));
    // Composites now so the view shows the square before picking.
    vl::compositeNow(state());
    run("showColorRange");
    vl::ColorRangeDialog* d = ui()->colorRangeDialog();
    ASSERT_TRUE(d && d->isVisible());
    // Opening Color Range arms a canvas pick.
    EXPECT_TRUE(ui()->colorPickArmed());
    // Maps the centre of pixel (220, 120) into view coordinates, so the click lands inside the red
    // square at any zoom.
    const QPoint at = view()->documentToView().map(QPointF(220.5, 120.5)).toPoint();
    QTest::mouseClick(view(), Qt::LeftButton, {}, at);
    // The click is used up by the pick, so picking is disarmed after one click.
    EXPECT_FALSE(ui()->colorPickArmed());
    ASSERT_TRUE(d->target());
    EXPECT_EQ(*d->target(), (vl::Rgb{255, 0, 0}));
    // The dialog's preview is rendered 200 pixels wide.
    EXPECT_EQ(d->preview()->pixmap().width(), 200);
    d->fuzzinessSlider()->setValue(10);
    d->accept();
    ASSERT_TRUE(state().selection);
    // The composite is read as the view shows it (at its render scale,
    // smoothed down), so the square's edge pixels may be blended.
    const QRectF got = state().selection->bounds();
    // QRectF right and bottom are x + w and y + h, so the square's exclusive ends 260 and 150 are
    // the targets, each with a tolerance of one pixel.
    EXPECT_NEAR(got.left(), 200, 1);
    EXPECT_NEAR(got.top(), 100, 1);
    EXPECT_NEAR(got.right(), 260, 1);
    EXPECT_NEAR(got.bottom(), 150, 1);
}

TEST_F(SelectionUiTest, ChannelsPanelShowsAChannelUntilTheNextRedrawAndListsSavedSelections)
{
    vl::ChannelsPanel* panel = ui()->channelsPanel();
    // The panel shows rows for RGB, the three colour channels and alpha.
    for (const char* id : {"rgb", "red", "green", "blue", "alpha"})
        ASSERT_TRUE(panel->channelRow(QString::fromLatin1(id))) << id;
    EXPECT_TRUE(panel->channelRow("rgb")->isChecked());
    panel->channelRow("red")->click();
    EXPECT_EQ(state().activeChannel, QStringLiteral("red"));
    EXPECT_TRUE(panel->channelRow("red")->isChecked());
    // A repaint alone keeps the chosen channel.
    view()->repaint();
    EXPECT_EQ(state().activeChannel, QStringLiteral("red"));
    // A full composite followed by a repaint is what drops the view back to the RGB channel.
    vl::composite(state());
    view()->repaint();
    EXPECT_EQ(state().activeChannel, QStringLiteral("rgb"));
    // Gives pending events a chance to run before the row's check state is read.
    QTest::qWait(5);
    EXPECT_TRUE(panel->channelRow("rgb")->isChecked());

    run("selectAll");
    // The fake answers the save prompt with "Keep" and records the toasts it is asked to show.
    vltest::FakePlatform fake;
    fake.promptReplies = {QStringLiteral("Keep")};
    state().platform = &fake;
    // Saving creates one row whose accessible name is the name entered at the prompt.
    panel->saveButton()->click();
    ASSERT_EQ(panel->savedRows().size(), 1u);
    EXPECT_EQ(panel->savedRows()[0]->accessibleName(), QStringLiteral("Keep"));
    run("clearSelection");
    // Clicking a saved row restores the selection and reports it by name.
    panel->savedRows()[0]->click();
    EXPECT_TRUE(state().selection);
    EXPECT_EQ(fake.toasts.last(), QStringLiteral("Loaded: Keep"));
    // fake is a local that dies at the end of the test, so the state must point back at the
    // window's platform before teardown.
    state().platform = &window.platform();
}

} // namespace
