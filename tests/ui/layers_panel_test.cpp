// The Layers panel through its real widgets: row clicks with modifiers, the
// in-place rename, drag reordering through the drop handler, the context
// request, visibility, the blend and opacity controls and thumbnail reuse.
#include "support/fake_platform.h"

#include "editor/core/editor_state.h"
#include "editor/core/layer_ops.h"
#include "editor/ui/layers_panel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Rebuilds the panel when the state says the layers changed, as the
// controller does in the application.
class PanelListener : public vl::EditorListener {
public:
    vl::LayersPanel* panel = nullptr;
    void layersChanged() override
    {
        if (panel)
            panel->rebuild();
    }
};

// Makes a 60x40 document of four layers A to D, each filled so its thumbnail has content, with
// only A selected.
class LayersPanelTest : public ::testing::Test {
protected:
    LayersPanelTest()
    {
        state.platform = &platform;
        state.listener = &listener;
        state.docW = 60;
        state.docH = 40;
        for (const char* name : {"A", "B", "C", "D"}) {
            vl::Layer layer(QString::fromLatin1(name), 60, 40);
            layer.canvas.fill(0xff336699u);
            state.layers.push_back(std::move(layer));
        }
        vl::selectOnlyLayer(state, 0);
        // The listener gets the panel so that layersChanged rebuilds it the way the application
        // does.
        panel = new vl::LayersPanel(state);
        listener.panel = panel;
        panel->resize(320, 400);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel));
    }
    ~LayersPanelTest() override
    {
        listener.panel = nullptr;
        delete panel;
    }

    vl::LayerRow* row(int i) { return panel->row(i); }
    // Left-clicks the row 20 px in from its right edge at mid-height, with optional modifiers.
    void click(int i, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(row(i), Qt::LeftButton, mods, QPoint(row(i)->width() - 20, row(i)->height() / 2));
    }
    // The label's geometry is in its parent's coordinates, so the double-click lands on the name
    // only while the label is a direct child of the row.
    void doubleClickName(int i)
    {
        QLabel* name = row(i)->nameLabel();
        QTest::mouseDClick(row(i), Qt::LeftButton, Qt::NoModifier, name->geometry().center());
    }
    // Layer names in stack order, used to check reordering.
    QStringList names() const
    {
        QStringList out;
        for (const vl::Layer& l : state.layers)
            out << l.name;
        return out;
    }

    vl::EditorState state;
    vltest::FakePlatform platform;
    PanelListener listener;
    vl::LayersPanel* panel = nullptr;
};

TEST_F(LayersPanelTest, ClicksWithModifiersSelectAndMarkRows)
{
    ASSERT_EQ(panel->rowCount(), 4);
    // A plain click makes 2 the only selected layer and the active one.
    click(2);
    EXPECT_EQ(state.activeLayerIdx, 2);
    EXPECT_TRUE(row(2)->isActiveRow());
    EXPECT_FALSE(row(0)->isActiveRow());

    // Ctrl adds 0 to the selection and makes it active. Only the active row shows the count badge,
    // here 2.
    click(0, Qt::ControlModifier);
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(state.selectedLayerIdxs, (std::set<int>{0, 2}));
    EXPECT_TRUE(row(2)->isSelectedRow());
    // The active row carries the count of selected layers.
    EXPECT_TRUE(row(0)->countBadge()->isVisible());
    EXPECT_EQ(row(0)->countBadge()->text(), QStringLiteral("2"));
    EXPECT_FALSE(row(2)->countBadge()->isVisible());

    // Shift selects the range from the active row 0 to 3 and moves active to 3, so the badge moves
    // to row 3 and shows 4.
    click(3, Qt::ShiftModifier);
    EXPECT_EQ(state.selectedLayerIdxs, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(row(3)->countBadge()->text(), QStringLiteral("4"));

    // A plain click collapses the selection to one layer. None of these clicks record history.
    click(1);
    EXPECT_EQ(state.selectedLayerIdxs, std::set<int>{1});
    EXPECT_FALSE(row(3)->isSelectedRow());
    EXPECT_TRUE(state.history.empty());
}

TEST_F(LayersPanelTest, RenameInPlaceCommitsOnEnterAndKeepsKeysFromShortcuts)
{
    // A window shortcut on a letter must not fire while the name is typed.
    auto* shortcut = new QAction(panel);
    shortcut->setShortcut(QKeySequence(Qt::Key_B));
    shortcut->setShortcutContext(Qt::WindowShortcut);
    panel->addAction(shortcut);
    QSignalSpy fired(shortcut, &QAction::triggered);

    doubleClickName(0);
    QLineEdit* editor = row(0)->nameEditor();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("A"));
    // The whole name starts selected, so typing replaces it instead of appending.
    EXPECT_EQ(editor->selectedText(), QStringLiteral("A"));

    // The leading and trailing spaces are dropped from the stored name, which becomes "Sky B".
    QTest::keyClicks(editor, QStringLiteral(" Sky B "));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(fired.count(), 0);
    EXPECT_EQ(state.layers[0].name, QStringLiteral("Sky B"));
    EXPECT_FALSE(row(0)->nameEditor()->isVisible());
    EXPECT_EQ(row(0)->nameLabel()->text(), QStringLiteral("Sky B"));
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history.back().label, QStringLiteral("Rename Layer"));
}

TEST_F(LayersPanelTest, RenameInPlaceEscapeRestoresTheName)
{
    doubleClickName(0);
    QLineEdit* editor = row(0)->nameEditor();
    ASSERT_TRUE(editor->isVisible());
    // With the name selected, "Other" replaces it. Escape must then discard it, restore "A" and
    // record nothing.
    QTest::keyClicks(editor, QStringLiteral("Other"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(state.layers[0].name, QStringLiteral("A"));
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(row(0)->nameLabel()->text(), QStringLiteral("A"));
    EXPECT_TRUE(state.history.empty());
}

TEST_F(LayersPanelTest, DroppingARowReordersAndKeepsTheActiveLayer)
{
    // Makes B active so the test can check it stays active through the move.
    click(1);
    const uint64_t activeId = state.layers[1].id();
    QMimeData mime;
    // The payload "0" names the dragged row, A.
    mime.setData(QString::fromLatin1(vl::kLayerRowMime), QByteArray("0"));
    // What a drag that ends over the third row delivers to it.
    QDragEnterEvent enter(QPoint(10, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The row has to accept the enter for this mime type before a drop means anything.
    QCoreApplication::sendEvent(row(2), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row(2), &drop);

    // A moves to the index of the row it was dropped on, 2. B, the active layer, slides to 0 and
    // stays active, which is confirmed by its id rather than its index.
    EXPECT_EQ(names(), (QStringList{"B", "C", "A", "D"}));
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(state.layers[0].id(), activeId);
    EXPECT_TRUE(row(0)->isActiveRow());
    EXPECT_EQ(row(2)->nameLabel()->text(), QStringLiteral("A"));
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history.back().label, QStringLiteral("Layer Order"));
}

TEST_F(LayersPanelTest, RightClickSelectsTheRowAndAsksForTheMenu)
{
    click(0);
    // Selects rows 0 to 3 first, so the right-click has to narrow the selection.
    click(3, Qt::ShiftModifier);
    QSignalSpy asked(panel, &vl::LayersPanel::contextMenuRequested);
    // A right-click narrows the selection to the clicked row, makes it active and emits one
    // contextMenuRequested carrying its index, 2.
    QTest::mouseClick(row(2), Qt::RightButton, Qt::NoModifier, QPoint(40, 10));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.front().at(0).toInt(), 2);
    EXPECT_EQ(state.activeLayerIdx, 2);
    EXPECT_EQ(state.selectedLayerIdxs, std::set<int>{2});
}

TEST_F(LayersPanelTest, VisibilityBlendAndOpacityFollowTheSelection)
{
    // The eye button hides B without changing the selection, and its glyph changes.
    QTest::mouseClick(row(1)->visibilityButton(), Qt::LeftButton);
    EXPECT_FALSE(state.layers[1].visible);
    EXPECT_EQ(row(1)->visibilityButton()->text(), QStringLiteral("◌"));

    click(0);
    click(2, Qt::ControlModifier);
    // setValue emits valueChanged, which applies 35 as opacity 0.35 to both selected layers.
    panel->opacityField()->setValue(35);
    panel->blendBox()->setCurrentIndex(1); // no signal: activated is the user's pick
    Q_EMIT panel->blendBox()->activated(1);
    for (int i : {0, 2}) {
        EXPECT_DOUBLE_EQ(state.layers[size_t(i)].opacity, 0.35);
        EXPECT_EQ(state.layers[size_t(i)].blendMode, QStringLiteral("multiply"));
    }
    EXPECT_DOUBLE_EQ(state.layers[1].opacity, 1.0);

    // Selecting one layer loads its values into the shared controls: B shows 100 and Normal, and C
    // shows 35 and Multiply.
    click(1);
    EXPECT_EQ(panel->opacityField()->value(), 100);
    EXPECT_EQ(panel->blendBox()->currentText(), QStringLiteral("Normal"));
    click(2);
    EXPECT_EQ(panel->opacityField()->value(), 35);
    EXPECT_EQ(panel->blendBox()->currentText(), QStringLiteral("Multiply"));
    EXPECT_EQ(panel->blendBox()->count(), 16);
    // Each change is a step of its own; showing another layer's values and
    // toggling visibility record nothing.
    ASSERT_EQ(state.history.size(), 2u);
    EXPECT_EQ(state.history[0].label, QStringLiteral("Opacity"));
    EXPECT_EQ(state.history[1].label, QStringLiteral("Blend Mode"));
}

TEST_F(LayersPanelTest, ToolButtonsAreNamedAndReachTheOperations)
{
    // Each of the twelve tool buttons must exist and have a tooltip, with the tooltip reused as
    // the accessible name.
    for (const char* name : {"layers-add", "layers-group", "layers-duplicate", "layers-mask", "layers-clip",
                             "layers-styles", "layers-up", "layers-down", "layers-delete", "layers-multi",
                             "layers-rename", "layers-export"}) {
        SCOPED_TRACE(name);
        QToolButton* b = panel->toolButton(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->toolTip().isEmpty());
        EXPECT_EQ(b->accessibleName(), b->toolTip());
    }
    // The new layer becomes row 0, named by the new layer count, 5.
    QTest::mouseClick(panel->toolButton("layers-add"), Qt::LeftButton);
    EXPECT_EQ(panel->rowCount(), 5);
    EXPECT_EQ(row(0)->nameLabel()->text(), QStringLiteral("Layer 5"));
    QTest::mouseClick(panel->toolButton("layers-group"), Qt::LeftButton);
    EXPECT_EQ(row(0)->thumbnailLabel()->text(), QStringLiteral("📁"));
    QTest::mouseClick(panel->toolButton("layers-delete"), Qt::LeftButton);
    EXPECT_EQ(panel->rowCount(), 5);
    QTest::mouseClick(panel->toolButton("layers-multi"), Qt::LeftButton);
    EXPECT_TRUE(state.multiSelectMode);
    EXPECT_TRUE(panel->toolButton("layers-multi")->isChecked());
    // Adding a mask shows the mask button on the active row. Clicking that button switches to mask
    // editing, which the name label marks with " [Mask]".
    QTest::mouseClick(panel->toolButton("layers-mask"), Qt::LeftButton);
    EXPECT_TRUE(row(0)->maskButton()->isVisible());
    QTest::mouseClick(row(0)->maskButton(), Qt::LeftButton);
    EXPECT_TRUE(state.editingMask);
    EXPECT_TRUE(row(0)->nameLabel()->text().endsWith(QStringLiteral(" [Mask]")));
}

TEST_F(LayersPanelTest, RebuildRedrawsOnlyChangedThumbnails)
{
    // Records each row's thumbnail redraw counter before the change.
    std::vector<int> before;
    for (int i = 0; i < panel->rowCount(); ++i)
        before.push_back(row(i)->thumbnailUpdates());
    // Only C's pixels change, so after the rebuild only row 2's counter may advance, by exactly
    // one. The other rows' thumbnails must be reused.
    state.layers[2].canvas.fill(0xffff0000u);
    panel->rebuild();
    for (int i = 0; i < panel->rowCount(); ++i)
        EXPECT_EQ(row(i)->thumbnailUpdates(), before[size_t(i)] + (i == 2 ? 1 : 0)) << i;
}

} // namespace
