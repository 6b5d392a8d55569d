// The move tool's arrangement buttons through the real option bar: align,
// distribute, and the Distribute & Align pop-over.
#include "editor/core/document_lifecycle.h"
#include "editor/core/layer_ops.h"
#include "editor/tools/viewport.h"
#include "editor/ui/distribute_align_popover.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/main_window.h"
#include "editor/ui/app_config.h"
#include "editor/ui/option_bar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vl;

namespace {

// Each test starts with four opaque red layers, L0 to L3. They are 100, 120, 140 and 160 px wide
// and 60 px high, placed at (0,0), (30,15), (60,30) and (90,45). All four are selected in order
// and the move tool is active.
class ArrangeButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<MainWindow>(buildAppConfig());
        editor = std::make_unique<EditorController>(*window);
        launchEditor(editor->state());
        EditorState& s = editor->state();
        // The layers from the launch are removed, so indexes 0 to 3 are exactly these four.
        s.layers.clear();
        for (int i = 0; i < 4; ++i) {
            Layer l(QStringLiteral("L%1").arg(i), 100 + 20 * i, 60);
            l.canvas.fill(qRgba(200, 50, 50, 255));
            l.x = 30 * i;
            l.y = 15 * i;
            s.layers.push_back(std::move(l));
        }
        s.activeLayerIdx = 0;
        s.selectedLayerIdxs = {0, 1, 2, 3};
        // The selection order is set together with the selected set.
        s.selectionOrder = {0, 1, 2, 3};
        setTool(s, editor->toolOptions(), QStringLiteral("move"));
        window->show();
    }
    void TearDown() override
    {
        editor.reset();
        window.reset();
    }
    QAbstractButton* optionButton(const char* name)
    {
        // Finds the button by its object name in the option bar, or returns null when there is
        // none.
        return editor->editorScreen()->optionBar()->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<EditorController> editor;
};

TEST_F(ArrangeButtons, AlignAndDistributeButtonsRunTheirOperations)
{
    EditorState& s = editor->state();
    ASSERT_NE(optionButton("opt-align-left"), nullptr);
    // Align left puts every layer at x = 0, the smallest left edge, which is L0's.
    optionButton("opt-align-left")->click();
    for (const Layer& l : s.layers)
        EXPECT_EQ(l.x, 0) << l.name.toStdString();
    // The history entry at historyIdx is the newest step.
    EXPECT_EQ(s.history[size_t(s.historyIdx)].label, QStringLiteral("Align left"));
    optionButton("opt-distribute-grid")->click();
    EXPECT_EQ(s.history[size_t(s.historyIdx)].label, QStringLiteral("Distribute grid"));
}

TEST_F(ArrangeButtons, PopoverAppliesItsChoicesAndClosesOnlyOnSuccess)
{
    EditorState& s = editor->state();
    DistributeAlignPopover* pop = editor->distributeAlignPopover();
    optionButton("opt-distribute-align")->click();
    ASSERT_TRUE(pop->isVisible());
    QTest::mouseClick(pop->findChild<QPushButton*>(QStringLiteral("da-axis-v")), Qt::LeftButton);
    QTest::mouseClick(pop->findChild<QPushButton*>(QStringLiteral("da-cross-center")), Qt::LeftButton);
    // The spacing choice was left untouched and reads "gaps".
    const DistributeAlignOptions o = pop->options();
    EXPECT_EQ(o.axis, QStringLiteral("v"));
    EXPECT_EQ(o.cross, QStringLiteral("center"));
    EXPECT_EQ(o.spacing, QStringLiteral("gaps"));

    // Two layers are too few: the toast, and the pop-over stays.
    s.selectedLayerIdxs = {0, 1};
    s.selectionOrder = {0, 1};
    // An unchanged historyIdx shows that the refused apply pushed no step.
    const int before = s.historyIdx;
    QTest::mouseClick(pop->applyButton(), Qt::LeftButton);
    EXPECT_TRUE(pop->isVisible());
    EXPECT_EQ(s.historyIdx, before);

    s.selectedLayerIdxs = {0, 1, 2, 3};
    s.selectionOrder = {0, 1, 2, 3};
    QTest::mouseClick(pop->applyButton(), Qt::LeftButton);
    EXPECT_FALSE(pop->isVisible());
    EXPECT_EQ(s.history[size_t(s.historyIdx)].label, QStringLiteral("Distribute+Align"));
    // Vertical, centred across: every layer's centre (scaling turns about it)
    // on one vertical line.
    const double centre = s.layers[0].x + s.layers[0].width() / 2.0;
    for (const Layer& l : s.layers)
        EXPECT_NEAR(l.x + l.width() / 2.0, centre, 1.0) << l.name.toStdString();
}

} // namespace
