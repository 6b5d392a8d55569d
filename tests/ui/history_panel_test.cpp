// The History panel over the real history: rows, highlight of the current
// step, the dimmed redo branch, restoring by click, and the undo/redo keys.
#include "editor/core/document_lifecycle.h"
#include "editor/core/history.h"
#include "editor/ui/app_config.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/history_panel.h"
#include "editor/ui/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class HistoryPanelTest : public ::testing::Test {
protected:
    HistoryPanelTest()
    {
        window.resize(1400, 900);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        vl::launchEditor(state());
    }

    vl::EditorState& state() { return controller.state(); }
    // Reaches the panel through the controller's editor screen, so the rows checked are the ones
    // the window actually shows.
    vl::HistoryPanel* panel() { return controller.editorScreen()->historyPanel(); }
    QListWidget* list() { return panel()->list(); }

    // One recorded step that paints the whole background `color`.
    void paintStep(const QString& label, QColor color)
    {
        // Filling layer 0 with a distinct colour before each push lets a test tell which entry is
        // restored by reading one pixel.
        state().layers[0].canvas.fill(color);
        vl::pushHistory(state(), label);
    }
    QColor background() { return controller.state().layers[0].canvas.pixelColor(5, 5); }

    vl::MainWindow window{vl::buildAppConfig()};
    vl::EditorController controller{window};
};

// After three steps and two undos the current entry is index 1 ("Brush"); row 0 is the "New
// Document" entry created at launch. Only the current row gets a background brush.
TEST_F(HistoryPanelTest, RowsFollowTheHistoryWithCurrentHighlightedAndRedoDimmed)
{
    paintStep(QStringLiteral("Brush"), Qt::red);
    paintStep(QStringLiteral("Erase"), Qt::green);
    paintStep(QStringLiteral("Shape"), Qt::blue);
    vl::undo(state());
    vl::undo(state());

    ASSERT_EQ(list()->count(), 4);
    const QStringList labels{"New Document", "Brush", "Erase", "Shape"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QListWidgetItem* row = list()->item(i);
        EXPECT_EQ(row->text(), labels[i]);
        const bool current = i == 1;
        EXPECT_EQ(row->background().style() != Qt::NoBrush, current);
        // The redo branch (after the current entry) at 35 %, the rest opaque.
        EXPECT_NEAR(row->foreground().color().alphaF(), i > 1 ? 0.35 : 1.0, 0.01);
    }

    // A new step drops the redo branch from the panel.
    paintStep(QStringLiteral("Fill"), Qt::yellow);
    // Pushing after two undos drops "Erase" and "Shape", leaving New Document, Brush and Fill; the
    // highlight moves from Brush to Fill.
    ASSERT_EQ(list()->count(), 3);
    EXPECT_EQ(list()->item(2)->text(), QStringLiteral("Fill"));
    EXPECT_NE(list()->item(2)->background().style(), Qt::NoBrush);
    EXPECT_EQ(list()->item(1)->background().style(), Qt::NoBrush);
}

// Twenty-five steps plus "New Document" make 26 entries; the panel keeps the last 20, so the six
// oldest go (New Document and Steps 1–5) and row 0 reads "Step 6".
TEST_F(HistoryPanelTest, KeepsTheLastTwentyAndScrollsToTheEnd)
{
    // Short enough that twenty rows need scrolling.
    panel()->setFixedHeight(200);
    // Lets the height change be processed before the rows are added.
    QApplication::processEvents();
    for (int i = 1; i <= 25; ++i)
        paintStep(QStringLiteral("Step %1").arg(i), QColor(i, i, i));
    ASSERT_EQ(list()->count(), 20);
    EXPECT_EQ(list()->item(0)->text(), QStringLiteral("Step 6"));
    EXPECT_EQ(list()->item(19)->text(), QStringLiteral("Step 25"));
    QScrollBar* bar = list()->verticalScrollBar();
    // A positive maximum proves the rows overflow; the value at the maximum then shows the panel
    // scrolled to the newest row.
    ASSERT_GT(bar->maximum(), 0) << "the panel should be too short for 20 rows";
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(HistoryPanelTest, ClickingARowRestoresItsEntry)
{
    paintStep(QStringLiteral("Brush"), Qt::red);
    paintStep(QStringLiteral("Erase"), Qt::green);

    // Restoring rebuilds the very list that delivers the click.
    for (auto [row, color] : {std::pair{1, QColor(Qt::red)}, std::pair{0, QColor(Qt::white)}, std::pair{2, QColor(Qt::green)}}) {
        SCOPED_TRACE(row);
        // The list and its item rectangles are looked up again on each round because the click
        // rebuilds them; the click lands on the centre of the row in the viewport.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(list()->item(row)).center());
        // Rows map one to one to history indices, and restoring moves only the index, so rows 1, 0
        // and 2 give red, the launch document's white, then green, with three rows kept.
        EXPECT_EQ(state().historyIdx, row);
        EXPECT_EQ(background(), color);
        EXPECT_NE(list()->item(row)->background().style(), Qt::NoBrush);
        EXPECT_EQ(list()->count(), 3);
    }
}

TEST_F(HistoryPanelTest, UndoAndRedoKeysAndButtons)
{
    paintStep(QStringLiteral("Brush"), Qt::red);
    paintStep(QStringLiteral("Erase"), Qt::green);
    QWidget* view = controller.documentView();
    // Gives the document view focus before the key clicks are sent to it.
    view->setFocus();

    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state().historyIdx, 1);
    EXPECT_EQ(background(), QColor(Qt::red));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state().historyIdx, 0);
    // Ctrl+Shift+Z and Ctrl+Y both redo, moving the index from 0 to 1 and then to 2.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state().historyIdx, 1);
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(state().historyIdx, 2);
    EXPECT_EQ(background(), QColor(Qt::green));
    // Redo at the last entry is silent.
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(state().historyIdx, 2);

    // The toolbar buttons are found by object name, and their tooltip and accessible name must
    // show the shortcut text.
    auto* undoButton = window.findChild<QAbstractButton*>(QStringLiteral("tool-undo"));
    auto* redoButton = window.findChild<QAbstractButton*>(QStringLiteral("tool-redo"));
    ASSERT_TRUE(undoButton && redoButton);
    EXPECT_EQ(undoButton->toolTip(), QStringLiteral("Undo (Ctrl+Z)"));
    EXPECT_EQ(redoButton->accessibleName(), QStringLiteral("Redo (Ctrl+Shift+Z)"));
    QTest::mouseClick(undoButton, Qt::LeftButton);
    EXPECT_EQ(state().historyIdx, 1);
    QTest::mouseClick(redoButton, Qt::LeftButton);
    EXPECT_EQ(state().historyIdx, 2);
}

} // namespace
