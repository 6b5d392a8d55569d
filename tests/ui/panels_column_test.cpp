// The panel column on the real editor screen: table order whatever the
// registration order, collapsing, showing with its toasts, detaching by a head
// drag and docking, and the workspace menu driving all of it with a real
// settings file.
#include "editor/core/document_lifecycle.h"
#include "editor/core/kv_store.h"
#include "editor/ui/app_config.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/main_window.h"
#include "editor/ui/qt_platform.h"
#include "editor/ui/welcome_screen.h"
#include "editor/ui/panel_column.h"
#include "editor/ui/workspace_menu.h"
#include "support/fake_platform.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Shows a full-size window, routes toasts and prompts to the fake, and attaches a workspace store
// in a temporary settings file before launching, so workspaces are read from and written to a real
// file.
class PanelsColumn : public ::testing::Test {
protected:
    PanelsColumn()
    {
        window.resize(1400, 900);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        state().platform = &platform;
        // The store is set before launchEditor, so launching already uses it.
        controller.setWorkspaceStore(std::make_unique<vl::KeyValueStore>(storePath()));
        vl::launchEditor(state());
    }
    ~PanelsColumn() override { state().platform = &window.platform(); }

    vl::EditorState& state() { return controller.state(); }
    vl::PanelColumn* column() { return controller.editorScreen()->panelColumn(); }
    vl::Panel* panel(const char* id) { return column()->panel(QString::fromLatin1(id)); }
    // The file lives in a per-test temporary folder, so every test starts without saved
    // workspaces.
    QString storePath() const { return dir.filePath(QStringLiteral("settings.sqlite")); }
    QStringList dockedIds()
    {
        QStringList ids;
        for (vl::Panel* p : column()->dockedPanels())
            ids << p->id();
        return ids;
    }
    // Press on the head's title, move by `delta` in steps, release there.
    void dragHead(vl::Panel* p, QPoint delta)
    {
        QWidget* head = p->head();
        // Presses 20 px into the head at mid-height.
        const QPoint start(20, head->height() / 2);
        const QPoint globalStart = head->mapToGlobal(start);
        QTest::mousePress(head, Qt::LeftButton, {}, start);
        QPoint last = start;
        for (int step = 1; step <= 4; ++step) {
            // Moves along delta in four equal steps, a quarter each. For (-16, 0) these are -4,
            // -8, -12 and -16.
            const QPoint global = globalStart + delta * step / 4;
            // Once detached, the head moves with the panel: aim in global terms.
            last = head->mapFromGlobal(global);
            // Each move is sent with the left button held so that the head sees a drag.
            QMouseEvent move(QEvent::MouseMove, last, head->mapToGlobal(last), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(head, &move);
        }
        // Releases at the last position so that the drag ends where it was aimed.
        QTest::mouseRelease(head, Qt::LeftButton, {}, last);
    }

    // Declared first so that it is destroyed last, after the window and controller that use the
    // settings file inside it.
    QTemporaryDir dir;
    vltest::FakePlatform platform;
    vl::MainWindow window{vl::buildAppConfig()};
    vl::EditorController controller{window};
};

TEST_F(PanelsColumn, PanelsTakeTheirTablePlaceWhateverTheCallOrder)
{
    EXPECT_EQ(dockedIds(), (QStringList{"panel-nav", "panel-histogram", "panel-color", "panel-layers", "panel-fx",
                                        "panel-history", "panel-channels"}));
    // Navigator and Histogram start hidden and collapsed. Color starts shown and expanded.
    for (const char* id : {"panel-nav", "panel-histogram"}) {
        EXPECT_FALSE(panel(id)->isShown()) << id;
        EXPECT_TRUE(panel(id)->isCollapsed()) << id;
    }
    EXPECT_TRUE(panel("panel-color")->isVisible());
    EXPECT_FALSE(panel("panel-color")->isCollapsed());
    EXPECT_EQ(panel("panel-color")->findChild<QLabel*>(QStringLiteral("panel-title"))->text(), QStringLiteral("Color"));
    EXPECT_EQ(panel("panel-color")->toggleButton()->text(), QStringLiteral("\u25be"));

    // Later features register in any order.
    column()->addPanel(QStringLiteral("panel-ndfilters"), QStringLiteral("Smart Filters"), new QWidget, true, false);
    column()->addPanel(QStringLiteral("panel-extra"), QStringLiteral("Extra"), new QWidget, false, false);
    column()->addPanel(QStringLiteral("panel-comps"), QStringLiteral("Layer Comps"), new QWidget, true, false);
    EXPECT_EQ(dockedIds(), (QStringList{"panel-nav", "panel-histogram", "panel-color", "panel-layers", "panel-fx",
                                        "panel-history", "panel-channels", "panel-comps", "panel-ndfilters",
                                        "panel-extra"}));
}

TEST_F(PanelsColumn, HeadAndToggleCollapseAndVisibilityToasts)
{
    vl::Panel* color = panel("panel-color");
    // A click on the head collapses the panel and hides its body. The toggle button expands it
    // again.
    QTest::mouseClick(color->head(), Qt::LeftButton, {}, QPoint(20, 8));
    EXPECT_TRUE(color->isCollapsed());
    EXPECT_FALSE(color->body()->isVisible());
    QTest::mouseClick(color->toggleButton(), Qt::LeftButton);
    EXPECT_FALSE(color->isCollapsed());
    EXPECT_TRUE(color->body()->isVisible());
    EXPECT_EQ(color->toggleButton()->accessibleName(), color->toggleButton()->toolTip());

    // Showing a collapsed panel also expands it.
    controller.togglePanelVisible(QStringLiteral("panel-nav"));
    EXPECT_TRUE(panel("panel-nav")->isVisible());
    EXPECT_FALSE(panel("panel-nav")->isCollapsed()); // showing expands
    controller.togglePanelVisible(QStringLiteral("panel-nav"));
    EXPECT_FALSE(panel("panel-nav")->isVisible());
    controller.togglePanelVisible(QStringLiteral("panel-histogram"));
    controller.togglePanelVisible(QStringLiteral("panel-color"));
    EXPECT_FALSE(color->isVisible());
    // Each visibility change adds one toast through the fake platform, in order.
    EXPECT_EQ(platform.toasts, (QStringList{"Showing Navigator", "Hiding Navigator", "Showing Histogram",
                                            "Hiding panel-color"}));
}

TEST_F(PanelsColumn, AHeadDragOfTenIsAClickAndSixteenDetaches)
{
    vl::Panel* history = panel("panel-history");
    // A move of (10, -10) stays a click: the panel is not detached and the head collapses it.
    dragHead(history, QPoint(10, -10));
    EXPECT_FALSE(history->isDetached());
    EXPECT_TRUE(history->isCollapsed()); // a plain click on the head
    // Expands it again so the detach below can be checked against an expanded panel.
    history->setCollapsed(false);

    const QPoint before = history->mapTo(controller.editorScreen(), QPoint(0, 0));
    // A move of 16 px detaches the panel. It is moved onto the editor screen, keeps its on-screen
    // offset from the press, and leaves the docked list.
    dragHead(history, QPoint(-16, 0));
    ASSERT_TRUE(history->isDetached());
    EXPECT_FALSE(history->isCollapsed());
    EXPECT_EQ(history->parentWidget(), controller.editorScreen());
    EXPECT_EQ(history->pos(), before + QPoint(-16, 0));
    EXPECT_FALSE(dockedIds().contains(QStringLiteral("panel-history")));
    QToolButton* dock = history->dockButton();
    ASSERT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->text(), QStringLiteral("\u22a1"));
    EXPECT_EQ(dock->toolTip(), QStringLiteral("Dock panel"));
    EXPECT_EQ(dock->accessibleName(), QStringLiteral("Dock panel"));

    // It keeps following its head while floating.
    dragHead(history, QPoint(-100, 60));
    // The two drags add up to -16 - 100 = -116 horizontally and 60 vertically.
    EXPECT_EQ(history->pos(), before + QPoint(-116, 60));
    // The stored state keeps the detached flag and a left position written as "<x>px".
    const vl::PanelState stored = column()->panelStates().at(QStringLiteral("panel-history"));
    EXPECT_TRUE(stored.detached);
    EXPECT_EQ(stored.left, QStringLiteral("%1px").arg(before.x() - 116));

    // Docking puts the panel back in its table place after panel-fx and clears the stored left
    // position.
    QTest::mouseClick(dock, Qt::LeftButton);
    EXPECT_FALSE(history->isDetached());
    EXPECT_FALSE(dock->isVisible());
    EXPECT_EQ(dockedIds().value(dockedIds().indexOf(QStringLiteral("panel-fx")) + 1), QStringLiteral("panel-history"));
    EXPECT_TRUE(column()->panelStates().at(QStringLiteral("panel-history")).left.isEmpty());
}

TEST_F(PanelsColumn, WorkspaceMenuLoadsSavesAndResets)
{
    column()->addPanel(QStringLiteral("panel-layers"), QStringLiteral("Layers"), new QWidget, false, false);
    vl::EditorScreen* screen = controller.editorScreen();
    vl::WorkspaceMenu* menu = screen->workspaceMenu();
    // The workspace button opens the menu with four built-in workspaces and the save and reset
    // buttons.
    QTest::mouseClick(screen->workspaceButton(), Qt::LeftButton);
    ASSERT_TRUE(menu->isVisible());
    for (const char* name : {"photography", "design", "retouching", "minimal"})
        ASSERT_NE(menu->builtInButton(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(menu->builtInButton(QStringLiteral("minimal"))->text(), QStringLiteral("Minimal"));
    EXPECT_EQ(menu->saveButton()->text(), QStringLiteral("+ Save Current Workspace"));
    EXPECT_EQ(menu->resetButton()->text(), QStringLiteral("Reset to Default"));

    // Sets another tool first so the test can see that the workspace changes it.
    state().tool = QStringLiteral("brush");
    // Minimal collapses every docked panel except Layers, switches to the move tool, closes the
    // menu and reports the change in a toast.
    QTest::mouseClick(menu->builtInButton(QStringLiteral("minimal")), Qt::LeftButton);
    EXPECT_FALSE(menu->isVisible());
    for (vl::Panel* p : column()->dockedPanels())
        EXPECT_EQ(p->isCollapsed(), p->id() != QStringLiteral("panel-layers")) << p->id().toStdString();
    EXPECT_EQ(state().tool, QStringLiteral("move"));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Workspace: minimal"));

    // Save with a floating panel, reset, then load it back from a fresh read.
    column()->detachPanel(QStringLiteral("panel-color"), QPoint(300, 120));
    platform.promptReplies = {QStringLiteral("Mine")};
    QTest::mouseClick(screen->workspaceButton(), Qt::LeftButton);
    QTest::mouseClick(menu->saveButton(), Qt::LeftButton);
    EXPECT_EQ(platform.prompts.last(), QStringLiteral("Workspace name:"));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Workspace saved: Mine"));
    ASSERT_NE(menu->customButton(QStringLiteral("Mine")), nullptr);
    EXPECT_NE(menu->findChild<QLabel*>(QStringLiteral("ws-custom")), nullptr);

    // Reset docks Color, expands Navigator and makes "default" the active workspace.
    QTest::mouseClick(menu->resetButton(), Qt::LeftButton);
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Workspace reset"));
    EXPECT_FALSE(panel("panel-color")->isDetached());
    EXPECT_FALSE(panel("panel-nav")->isCollapsed());
    EXPECT_EQ(state().activeWorkspace, QStringLiteral("default"));

    // Drops the in-memory workspaces and reopens the same file, so "Mine" can only come from disk.
    state().workspaces.clear();
    controller.setWorkspaceStore(std::make_unique<vl::KeyValueStore>(storePath()));
    controller.loadWorkspace(QStringLiteral("Mine"));
    EXPECT_TRUE(panel("panel-color")->isDetached());
    // The saved position is restored exactly, and History stays collapsed as Minimal left it.
    EXPECT_EQ(panel("panel-color")->pos(), QPoint(300, 120));
    EXPECT_TRUE(panel("panel-history")->isCollapsed());

    controller.loadWorkspace(QStringLiteral("Nope"));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Workspace not found"));

    // The "×" of a row deletes it and rewrites the stored map.
    QTest::mouseClick(screen->workspaceButton(), Qt::LeftButton);
    // The delete button must exist and use its tooltip as its accessible name.
    QPushButton* del = menu->deleteButton(QStringLiteral("Mine"));
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->accessibleName(), del->toolTip());
    QTest::mouseClick(del, Qt::LeftButton);
    // Polled, because the row is gone only after later event processing. A fresh store then shows
    // the saved map as empty.
    QTRY_COMPARE(menu->customButton(QStringLiteral("Mine")), nullptr);
    EXPECT_EQ(vl::KeyValueStore(storePath()).get(QStringLiteral("vl_workspaces")), QStringLiteral("{}"));
}

TEST_F(PanelsColumn, AClickOutsideClosesTheMenuButNotTheOpener)
{
    vl::EditorScreen* screen = controller.editorScreen();
    controller.toggleWorkspaceMenu();
    ASSERT_TRUE(screen->workspaceMenu()->isVisible());
    // A click inside the menu leaves it open.
    QTest::mouseClick(screen->workspaceMenu(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(screen->workspaceMenu()->isVisible());
    // The opener's own click toggles it shut instead of closing and reopening.
    QTest::mouseClick(screen->workspaceButton(), Qt::LeftButton);
    EXPECT_FALSE(screen->workspaceMenu()->isVisible());
    controller.toggleWorkspaceMenu();
    // A click elsewhere on the screen, here the size label, closes the menu.
    QTest::mouseClick(screen->sizeLabel(), Qt::LeftButton);
    EXPECT_FALSE(screen->workspaceMenu()->isVisible());
}

} // namespace
