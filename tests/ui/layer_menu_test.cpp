// The Layer menu and the Layers panel's row menu run the stack operations.
#include "editor/core/document_lifecycle.h"
#include "editor/ui/app_config.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/layer_menu.h"
#include "editor/ui/layers_panel.h"
#include "editor/ui/main_window.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace vl;

namespace {

// Builds the whole main window and controller and launches the editor, which starts with one
// layer. The window is activated because window-level shortcuts are only delivered to the active
// window.
class LayerMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<MainWindow>(buildAppConfig());
        editor = std::make_unique<EditorController>(*window);
        launchEditor(editor->state());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The controller is released before the window it was constructed with.
    void TearDown() override
    {
        editor.reset();
        window.reset();
    }
    EditorState& state() { return editor->state(); }
    // Reads the step at historyIdx rather than the last entry, so it follows the current position
    // in the history.
    QString lastStep() { return state().history[size_t(state().historyIdx)].label; }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<EditorController> editor;
};

TEST_F(LayerMenus, ItemsAndShortcutsRunTheOperations)
{
    LayerMenu* menu = editor->layerMenu();
    // The layer count goes from 1 to 2 from the menu, then to 3 with Ctrl+J, back to 2 with
    // Ctrl+E, and to 1 with Flatten.
    menu->item(QStringLiteral("New Layer"))->trigger();
    ASSERT_EQ(state().layers.size(), 2u);
    EXPECT_EQ(lastStep(), QStringLiteral("New Layer"));

    // The document view needs focus for the key clicks to resolve as shortcuts.
    editor->documentView()->setFocus();
    QTest::keyClick(editor->documentView(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(state().layers.size(), 3u);
    EXPECT_EQ(lastStep(), QStringLiteral("Duplicate Layer"));

    QTest::keyClick(editor->documentView(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(state().layers.size(), 2u);
    EXPECT_EQ(lastStep(), QStringLiteral("Merge Down"));

    menu->item(QStringLiteral("Flatten Image"))->trigger();
    ASSERT_EQ(state().layers.size(), 1u);
    // Flattening leaves a single layer named "Background".
    EXPECT_EQ(state().layers[0].name, QStringLiteral("Background"));
}

TEST_F(LayerMenus, RowMenuActsOnTheClickedLayer)
{
    LayerMenu* menu = editor->layerMenu();
    menu->item(QStringLiteral("New Layer"))->trigger(); // "Layer 2" on top, Background below
    // Index 1 is Background, under the new layer at 0. The requested position is far outside the
    // window on purpose.
    QMenu* rows = menu->showRowMenu(1, window->mapToGlobal(QPoint(5000, 5000)));
    ASSERT_NE(rows, nullptr);
    // Kept inside the window even when asked for far outside it.
    EXPECT_TRUE(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(rows->geometry().topLeft()));
    // Separators have no text, so they are skipped before the first and last labels are checked.
    QStringList labels;
    for (QAction* a : rows->actions())
        if (!a->isSeparator())
            labels << a->text();
    EXPECT_EQ(labels.first(), QStringLiteral("\u2B07 Export Layer as PNG"));
    EXPECT_EQ(labels.last(), QStringLiteral("\U0001F5D1 Delete Layer"));
    // The active layer and selection are set to the clicked row after the menu opens. Duplicating
    // inserts "Background copy" at index 1, above the original.
    state().activeLayerIdx = 1;
    state().selectedLayerIdxs = {1};
    for (QAction* a : rows->actions())
        if (a->text() == QStringLiteral("\u29C9 Duplicate Layer"))
            a->trigger();
    ASSERT_EQ(state().layers.size(), 3u);
    EXPECT_EQ(state().layers[1].name, QStringLiteral("Background copy"));
}

} // namespace
