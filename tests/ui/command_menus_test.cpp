// The menu bar, the context menus, the window's key handler and the command
// palette on real widgets: every item runs its registry command, nothing
// unbuilt shows, and the keys follow the focus rule.
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer_ops.h"
#include "editor/core/kv_store.h"
#include "editor/core/project_tabs.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/tool_registry.h"
#include "editor/tools/tool_table.h"
#include "editor/tools/viewport.h"
#include "editor/ui/app_config.h"
#include "editor/ui/command_menu.h"
#include "editor/ui/command_palette.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/layers_panel.h"
#include "editor/ui/main_window.h"
#include "editor/ui/new_document_dialog.h"
#include "editor/ui/tool_bar.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace vl;

namespace {

// The letter of a tool that has a shortcut but is not built yet (the text
// tool's, say); Key_unknown when every lettered tool is built.
Qt::Key unbuiltToolKey()
{
    // Walks the tool table in its order and returns the letter of the first tool whose key is a
    // single letter and whose id has no registered tool, so at most one letter is ever tried.
    for (const vl::ToolInfo& t : vl::toolTable())
        if (t.key.size() == 1 && t.key[0].isLetter() && !vl::isToolRegistered(t.id))
            return Qt::Key(Qt::Key_A + (t.key[0].toLower().unicode() - u'a'));
    // With this key the "unbuilt tool" case sends a key that names no letter, and it still expects
    // the tool to be unchanged.
    return Qt::Key_unknown;
}

// Each test gets a fresh window, controller and settings store, with the editor launched and the
// document view holding the focus.
class CommandMenus : public ::testing::Test {
protected:
    // The controller is built over the window, so the window comes first. The test waits for the
    // window to become active before it focuses the view, because the key and focus cases depend
    // on an active window.
    void SetUp() override
    {
        window = std::make_unique<MainWindow>(buildAppConfig());
        editor = std::make_unique<EditorController>(*window);
        // The store's file lies in the test's data directory; the palette test later reads its
        // vl_cmd_recent entry back from it.
        editor->setWorkspaceStore(std::make_unique<KeyValueStore>(data.dir.filePath(QStringLiteral("settings.db"))));
        launchEditor(editor->state());
        window->resize(1400, 900);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        view()->setFocus();
    }
    void TearDown() override
    {
        // The controller is destroyed before the window it was built over.
        editor.reset();
        window.reset();
    }
    EditorState& state() { return editor->state(); }
    DocumentView* view() { return editor->documentView(); }
    // A null result means no menu has that title; the tests check for null before they use one.
    CommandMenu* menu(const char* title) { return editor->menuBar()->menuTitled(QString::fromLatin1(title)); }
    // Keeps only the part of each label before the first tab, so a label followed by a tab and its
    // shortcut gives just "Undo". Separators and actions without text are skipped.
    static QStringList labels(const QMenu* m)
    {
        QStringList out;
        for (const QAction* a : m->actions())
            if (!a->isSeparator() && !a->text().isEmpty())
                out << a->text().section(u'\t', 0, 0);
        return out;
    }

    vltest::DataDir data;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<EditorController> editor;
};

TEST_F(CommandMenus, EveryMenuOpensAndEachRunsAnItem)
{
    EditorMenuBar* bar = editor->menuBar();
    ASSERT_TRUE(bar->isVisible());
    // Each case gives a menu title, a step run before the click, the item to trigger, and a check
    // to run afterwards.
    struct Case {
        const char* title;
        std::function<void()> before;
        const char* item;
        std::function<bool()> done;
    };
    // Both values are taken before any case runs: New Layer must add one to start, and the Undo
    // after it must come back to start.
    const size_t start = state().layers.size();
    const bool rulers = state().showRulers;
    // The cases run in order and build on each other. New Layer adds a layer, Undo removes it,
    // Image adds one more in its own step so that Flatten has several layers to merge into one,
    // and View flips the rulers.
    const Case cases[] = {
        {"File", [] {}, "New", [&] { return editor->newDocumentDialog()->isVisible(); }},
        {"Layer", [] {}, "New Layer", [&] { return state().layers.size() == start + 1; }},
        {"Edit", [] {}, "Undo", [&] { return state().layers.size() == start; }},
        {"Image", [&] { addLayer(state()); }, "Flatten Image", [&] { return state().layers.size() == 1; }},
        {"View", [] {}, "Toggle Rulers", [&] { return state().showRulers != rulers; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CommandMenu* m = menu(c.title);
        ASSERT_NE(m, nullptr);
        // Each title's menu action is named "menu-" plus the lower-cased title, such as
        // "menu-file".
        EXPECT_EQ(m->menuAction()->objectName(), QStringLiteral("menu-") + QString::fromLatin1(c.title).toLower());
        c.before();
        // A click on the title opens its menu.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(m->menuAction()).center());
        // Polls for up to 2 s, handling events meanwhile, until the menu pops up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m->isVisible(); }, 2000));
        QAction* a = m->item(QString::fromUtf8(c.item));
        ASSERT_NE(a, nullptr);
        // Triggering a disabled action would do nothing, so the case first asserts that the item
        // is enabled.
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        EXPECT_FALSE(m->isVisible()) << "running an item closes the menus";
        EXPECT_TRUE(c.done());
        // Closes the dialog that the File case opened, so it cannot cover the bar during the next
        // click.
        editor->newDocumentDialog()->hide();
    }
    // The Filter menu's title shows now that its filters are built; the
    // bar's right end runs undo and redo.
    EXPECT_TRUE(menu("Filter")->menuAction()->isVisible());
    auto* undoButton = editor->editorScreen()->findChild<QToolButton*>(QStringLiteral("menubar-undo"));
    ASSERT_NE(undoButton, nullptr);
    EXPECT_EQ(undoButton->toolTip(), QStringLiteral("Undo (Ctrl+Z)"));
    EXPECT_EQ(editor->editorScreen()->findChild<QToolButton*>(QStringLiteral("menubar-redo"))->toolTip(),
              QStringLiteral("Redo (Ctrl+Shift+Z)"));
    // After Flatten Image there is one layer. Adding one and clicking the bar's undo button must
    // bring the count back to one.
    addLayer(state());
    QTest::mouseClick(undoButton, Qt::LeftButton);
    EXPECT_EQ(state().layers.size(), 1u);

    // F10 opens the first menu; Alt with the underlined letter opens its own.
    QTest::keyClick(view(), Qt::Key_F10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu("File")->isVisible(); }, 2000));
    // Closes the menu through the state, without sending a key.
    state().closeMenus();
    EXPECT_FALSE(menu("File")->isVisible());
}

TEST_F(CommandMenus, ItemsFollowTheRegistryAndTheirRules)
{
    const CommandRegistry& registry = CommandRegistry::instance();
    std::vector<std::pair<const MenuDef*, QMenu*>> menus;
    // Pairs each menu's definition with the widget built from it: the bar's menus first, then the
    // canvas and layer context menus.
    for (CommandMenu* m : editor->menuBar()->menus())
        menus.push_back({&m->definition(), m});
    menus.push_back({&canvasContextMenu(), editor->canvasMenu()});
    menus.push_back({&layerContextMenu(), editor->layerMenu()});
    for (const auto& [def, m] : menus) {
        SCOPED_TRACE(def->title.toStdString());
        // Every shown label must match an item's label or heading in its own definition, and that
        // item's command must be found in the registry. When several items match, it is enough
        // that one of them is registered.
        for (const QString& label : labels(m)) {
            bool registered = false;
            for (const MenuItem& i : def->items)
                if (i.label == label || i.heading == label)
                    registered = registered || registry.find(i.commandId);
            EXPECT_TRUE(registered) << label.toStdString();
        }
    }
    // The navigator and the histogram panels can be shown and hidden.
    const QStringList view = labels(menu("View"));
    EXPECT_TRUE(view.contains(QStringLiteral("Show Navigator")));
    EXPECT_TRUE(view.contains(QStringLiteral("Show Histogram")));

    // Enabled by the command's rule when the menu opens: nothing to redo,
    // then something.
    CommandMenu* edit = menu("Edit");
    // Emitting aboutToShow runs the refresh of enabled states without opening the menu on screen.
    Q_EMIT edit->aboutToShow();
    EXPECT_FALSE(edit->item(QStringLiteral("Redo"))->isEnabled());
    addLayer(state());
    // Adding a layer and undoing it leaves exactly one step to redo.
    undo(state());
    Q_EMIT edit->aboutToShow();
    EXPECT_TRUE(edit->item(QStringLiteral("Redo"))->isEnabled());
}

TEST_F(CommandMenus, LayerRowMenuActsOnTheClickedRowInsideTheWindow)
{
    addLayer(state()); // "Layer 1" on top, Background below
    // The menu is asked for far outside the window, yet its top-left corner must land inside the
    // window, inset by 8 px on each side. Row 1 is the Background.
    CommandMenu* rows = editor->showLayerMenu(1, window->mapToGlobal(QPoint(5000, 5000)));
    ASSERT_TRUE(rows->isVisible());
    const QRect inside = QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).adjusted(8, 8, -8, -8);
    EXPECT_TRUE(inside.contains(rows->geometry().topLeft()));
    const QStringList shown = labels(rows);
    // The labels include their icon characters.
    EXPECT_EQ(shown.first(), QStringLiteral("\u2B07 Export Layer as PNG"));
    EXPECT_EQ(shown.last(), QStringLiteral("\U0001F5D1 Delete Layer"));
    rows->hide();
    state().activeLayerIdx = 1;
    state().selectedLayerIdxs = {1};
    // The copy is placed at index 1, above its original, which moves down to index 2.
    rows->item(QStringLiteral("\u29C9 Duplicate Layer"))->trigger();
    ASSERT_EQ(state().layers.size(), 3u);
    EXPECT_EQ(state().layers[1].name, QStringLiteral("Background copy"));

    // The canvas menu runs the same registry.
    CommandMenu* canvas = editor->canvasMenu();
    // Refreshes the enabled states before the trigger, as opening the menu would.
    Q_EMIT canvas->aboutToShow();
    // All three layers are merged into one.
    canvas->item(QStringLiteral("Flatten Image"))->trigger();
    EXPECT_EQ(state().layers.size(), 1u);
}

TEST_F(CommandMenus, KeysFollowTheFocusRuleTheCtrlTableAndTheSizeSteps)
{
    ToolOptions& options = editor->toolOptions();
    // The spin box lives in the top bar so it can take the focus inside the window. Its parent,
    // the editor screen, owns it.
    auto* field = new QSpinBox(editor->editorScreen());
    field->setObjectName(QStringLiteral("test-number"));
    editor->editorScreen()->topBarLayout()->addWidget(field);
    field->show();
    QToolButton* button = editor->editorScreen()->toolBar()->swapButton();
    struct Case {
        const char* name;
        std::function<void()> setup;
        QWidget* target; // null: the view
        int key;
        Qt::KeyboardModifiers mods;
        std::function<bool()> expect;
    };
    const QString size = QStringLiteral("opt-brush-size");
    // Returns a setup step that selects the brush and sets its size. px is captured by value
    // because the returned lambda outlives this call.
    auto brush = [&](int px) {
        return [&, px] {
            setTool(state(), options, QStringLiteral("brush"));
            options.setNumberBox(size, px);
        };
    };
    // The size keys step by 15 %, at least 1, and clamp to 1..1000: 40 goes to 46, 100 to 85, 3 to
    // 2, 995 to 1000, and 1 stays 1. The cases share state in order. The layer count goes 1 to 2
    // (Ctrl+Shift+N), then 3 (Ctrl+J), 2 (Ctrl+E), 3 (Ctrl+Z) and 2 (Ctrl+Y), and later cases
    // expect it to stay at 2. For the tabs, one tab stays at 0, a new tab is made and Ctrl+Tab
    // wraps to 0, Ctrl+Shift+Tab wraps back to 1, and Ctrl+W leaves one tab.
    const Case cases[] = {
        {"] at 995 stops at 1000", brush(995), nullptr, Qt::Key_BracketRight, {}, [&] { return options.numberBox(size) == 1000; }},
        {"[ at 3 steps 1", brush(3), nullptr, Qt::Key_BracketLeft, {}, [&] { return options.numberBox(size) == 2; }},
        {"[ at 1 stays", brush(1), nullptr, Qt::Key_BracketLeft, {}, [&] { return options.numberBox(size) == 1; }},
        {"] steps 15 % rounded", brush(40), nullptr, Qt::Key_BracketRight, {}, [&] { return options.numberBox(size) == 46; }},
        {"eraser shares the brush size", [&] { brush(100)(); setTool(state(), options, QStringLiteral("eraser")); },
         nullptr, Qt::Key_BracketLeft, {}, [&] { return options.numberBox(size) == 85; }},
        {"b in a number field types", [&] { setTool(state(), options, QStringLiteral("hand")); field->setFocus(); },
         field, Qt::Key_B, {}, [&] { return state().tool == QStringLiteral("hand"); }},
        {"b elsewhere selects the brush", [&] { setTool(state(), options, QStringLiteral("hand")); }, nullptr,
         Qt::Key_B, {}, [&] { return state().tool == QStringLiteral("brush"); }},
        {"an unbuilt tool's letter does nothing", [&] { setTool(state(), options, QStringLiteral("hand")); }, nullptr,
         unbuiltToolKey(), {}, [&] { return state().tool == QStringLiteral("hand"); }},
        {"x swaps colours", [&] { state().fgColor = QStringLiteral("#111111"); state().bgColor = QStringLiteral("#eeeeee"); },
         nullptr, Qt::Key_X, {}, [&] { return state().fgColor == QStringLiteral("#eeeeee"); }},
        {"Ctrl+Shift+N adds a layer", [] {}, nullptr, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier,
         [&] { return state().layers.size() == 2; }},
        {"Ctrl+J duplicates from a button's focus", [&] { button->setFocus(); }, button, Qt::Key_J,
         Qt::ControlModifier, [&] { return state().layers.size() == 3; }},
        {"Ctrl+E merges down", [] {}, nullptr, Qt::Key_E, Qt::ControlModifier, [&] { return state().layers.size() == 2; }},
        {"Ctrl+Z undoes", [] {}, nullptr, Qt::Key_Z, Qt::ControlModifier, [&] { return state().layers.size() == 3; }},
        {"Ctrl+Y redoes", [] {}, nullptr, Qt::Key_Y, Qt::ControlModifier, [&] { return state().layers.size() == 2; }},
        {"Ctrl+Z in a number field is the field's", [&] { field->setFocus(); }, field, Qt::Key_Z, Qt::ControlModifier,
         [&] { return state().layers.size() == 2; }},
        {"Ctrl+= zooms in", [&] { zoom100(state()); }, nullptr, Qt::Key_Equal, Qt::ControlModifier,
         [&] { return state().zoom > 1.0; }},
        {"Ctrl+1 is 100 %", [] {}, nullptr, Qt::Key_1, Qt::ControlModifier, [&] { return state().zoom == 1.0; }},
        {"Ctrl+D without a selection command does nothing", [] {}, nullptr, Qt::Key_D, Qt::ControlModifier,
         [&] { return state().layers.size() == 2; }},
        {"Ctrl+Tab with one tab stays", [] {}, nullptr, Qt::Key_Tab, Qt::ControlModifier,
         [&] { return state().projects.size() == 1 && state().activeTabIdx == 0; }},
        {"Ctrl+Tab wraps round", [&] { newTab(state(), &options); }, nullptr, Qt::Key_Tab, Qt::ControlModifier,
         [&] { return state().projects.size() == 2 && state().activeTabIdx == 0; }},
        {"Ctrl+Shift+Tab goes back, wrapping", [] {}, nullptr, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier,
         [&] { return state().activeTabIdx == 1; }},
        {"Ctrl+W closes the active tab", [] {}, nullptr, Qt::Key_W, Qt::ControlModifier,
         [&] { return state().projects.size() == 1; }},
        {"on the welcome screen keys do nothing", [&] { backToLanding(state()); }, nullptr, Qt::Key_N,
         Qt::ControlModifier | Qt::ShiftModifier, [&] { return state().screen == Screen::Welcome; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The focus goes to the view before setup, so a setup that focuses the field or the button
        // overrides it. Once the welcome screen shows, the view is not refocused.
        if (state().screen == Screen::Editor)
            view()->setFocus();
        c.setup();
        // A null target sends the key to the view.
        QWidget* target = c.target ? c.target : view();
        QTest::keyClick(target, Qt::Key(c.key), c.mods);
        EXPECT_TRUE(c.expect());
    }
}

TEST_F(CommandMenus, SpacePansFromAnywhereInTheEditor)
{
    QToolButton* button = editor->editorScreen()->toolBar()->swapButton();
    // Space pressed on a tool-bar button still starts panning, and releasing it ends the pan.
    button->setFocus();
    QTest::keyPress(button, Qt::Key_Space);
    EXPECT_TRUE(state().isPanning);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_FALSE(state().isPanning);
    // A text field keeps its Space.
    auto* field = new QLineEdit(editor->editorScreen());
    editor->editorScreen()->topBarLayout()->addWidget(field);
    field->show();
    field->setFocus();
    QTest::keyPress(field, Qt::Key_Space);
    EXPECT_FALSE(state().isPanning);
    EXPECT_EQ(field->text(), QStringLiteral(" "));
}

TEST_F(CommandMenus, PaletteRunsByKeyboardAndRemembersRecentCommands)
{
    CommandPalette* palette = editor->palette();
    // Ctrl+K from the view opens the palette and puts the focus in its search field.
    QTest::keyClick(view(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(palette->isOpen());
    EXPECT_EQ(QApplication::focusWidget(), palette->searchField());
    EXPECT_EQ(palette->searchField()->placeholderText(), QStringLiteral("Type a command…"));
    // No recent commands: no group titles, at most 16 rows, tools included.
    EXPECT_TRUE(palette->groupTitles().isEmpty());
    EXPECT_EQ(palette->shownLabels().size(), 16);
    QTest::keyClicks(palette->searchField(), QStringLiteral("brush"));
    // Typing "brush" makes the brush tool's entry the active row.
    EXPECT_EQ(palette->activeLabel(), QStringLiteral("Tool: Brush"));

    // Typed, moved down and run with Enter.
    palette->searchField()->clear();
    QTest::keyClicks(palette->searchField(), QStringLiteral("new"));
    const QStringList shown = palette->shownLabels();
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.first(), QStringLiteral("New")); // starts with it: 3
    EXPECT_EQ(shown.at(1), QStringLiteral("New Layer"));
    // Down goes to row 1, Up goes back to row 0, the second Up stays at 0, and the last Down
    // returns to row 1, "New Layer".
    QTest::keyClick(palette->searchField(), Qt::Key_Down);
    QTest::keyClick(palette->searchField(), Qt::Key_Up);
    QTest::keyClick(palette->searchField(), Qt::Key_Up); // stops at the top
    QTest::keyClick(palette->searchField(), Qt::Key_Down);
    EXPECT_EQ(palette->activeLabel(), QStringLiteral("New Layer"));
    const size_t layers = state().layers.size();
    QTest::keyClick(palette->searchField(), Qt::Key_Return);
    EXPECT_FALSE(palette->isOpen());
    EXPECT_EQ(state().layers.size(), layers) << "runs on the next turn of the event loop";
    EXPECT_TRUE(QTest::qWaitFor([&] { return state().layers.size() == layers + 1; }, 2000));
    // The recent commands are stored as a JSON array of labels. A missing key reads as an empty
    // string, which fails this check.
    EXPECT_EQ(editor->workspaceStore()->get(QStringLiteral("vl_cmd_recent")).value_or(QString()),
              QStringLiteral("[\"New Layer\"]"));

    // Reopened: the recent command heads the list.
    QTest::keyClick(view(), Qt::Key_K, Qt::ControlModifier);
    // With a recent command, the list has a Recent group followed by a Suggested group, and still
    // 16 rows.
    EXPECT_EQ(palette->groupTitles(), (QStringList{"Recent", "Suggested"}));
    EXPECT_EQ(palette->shownLabels().first(), QStringLiteral("New Layer"));
    EXPECT_EQ(palette->shownLabels().size(), 16);
    // A query with no match empties the list and shows the "No commands found" label.
    QTest::keyClicks(palette->searchField(), QStringLiteral("zzqq"));
    EXPECT_TRUE(palette->shownLabels().isEmpty());
    EXPECT_TRUE(palette->emptyLabel()->isVisible());
    EXPECT_EQ(palette->emptyLabel()->text(), QStringLiteral("No commands found"));
    QTest::keyClick(palette->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(palette->isOpen());
    // Ctrl+K toggles, from the search field too.
    QTest::keyClick(view(), Qt::Key_K, Qt::ControlModifier);
    // Ctrl+K sent to the search field closes the palette again.
    QTest::keyClick(palette->searchField(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(palette->isOpen());

    // Letters that are tool keys reach the field they are delivered to even
    // when the application's focus is not on it (as in a window the system
    // has not activated yet).
    QTest::keyClick(view(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(palette->isOpen());
    const QString tool = state().tool;
    // Takes the application focus away from the field. The keys are still sent to the field
    // itself, so the text must arrive and the tool must stay as it was.
    palette->searchField()->clearFocus();
    QTest::keyClicks(palette->searchField(), QStringLiteral("curves"));
    EXPECT_EQ(palette->searchField()->text(), QStringLiteral("curves"));
    EXPECT_EQ(state().tool, tool);
    QTest::keyClick(palette->searchField(), Qt::Key_Escape);
}

} // namespace
