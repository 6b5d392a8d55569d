// Workspace presets over a fake panel host: built-ins, unknown names, save
// with its prompt and replacement, reset, delete, and the map persisted in a
// real SQLite file read back by a fresh store.
#include "editor/core/editor_state.h"
#include "editor/core/kv_store.h"
#include "editor/core/workspaces.h"
#include "support/fake_platform.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Panels as plain states, starting from the column's table.
class FakeHost : public vl::WorkspaceHost {
public:
    // Seeds one state per panel of the table: collapsed as the table says, not detached, with
    // empty position strings, so every test starts from the same column.
    FakeHost()
    {
        for (const vl::PanelInfo& p : vl::panelTable())
            states[p.id] = vl::PanelState{p.collapsed, false, {}, {}};
    }
    vl::PanelStates panelStates() const override { return states; }
    // Merges rather than replaces: only ids present in `s` are overwritten, and panels it leaves
    // out keep their current state.
    void applyPanelStates(const vl::PanelStates& s) override
    {
        for (const auto& [id, p] : s)
            states[id] = p;
    }
    void selectTool(const QString& id) override { tool = id; }
    // Counted so tests can check the menu is closed once on success and not at all when nothing is
    // loaded.
    void closeWorkspaceMenu() override { ++menuClosed; }

    vl::PanelStates states;
    QString tool;
    int menuClosed = 0;
};

class Workspaces : public ::testing::Test {
protected:
    // Pointing the state at the fake platform is what lets tests read the toasts shown and the
    // prompts asked.
    Workspaces() { state.platform = &platform; }
    vl::EditorState state;
    vltest::FakePlatform platform;
    FakeHost host;
};

// The colour panel starts expanded, detached and placed, so the test proves that loading both
// collapses and docks it.
TEST_F(Workspaces, MinimalCollapsesAllButLayersAndSelectsMove)
{
    host.tool = QStringLiteral("brush");
    host.states[QStringLiteral("panel-color")] = {false, true, QStringLiteral("40px"), QStringLiteral("50px")};
    ASSERT_TRUE(vl::loadWorkspace(state, host, QStringLiteral("minimal")));
    for (const auto& [id, p] : host.states) {
        EXPECT_EQ(p.collapsed, id != QStringLiteral("panel-layers")) << id.toStdString();
        EXPECT_FALSE(p.detached) << id.toStdString();
    }
    EXPECT_EQ(host.tool, QStringLiteral("move"));
    EXPECT_EQ(state.activeWorkspace, QStringLiteral("minimal"));
    EXPECT_EQ(host.menuClosed, 1);
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Workspace: minimal"));
}

// Sorting the joined expanded and collapsed lists and comparing them with the sorted table fails
// on any panel that is missing, listed twice or unknown.
TEST_F(Workspaces, BuiltInsListEveryPanelOnceAndRetouchingPicksTheBrush)
{
    for (const vl::BuiltInWorkspace& b : vl::builtInWorkspaces()) {
        QStringList all = b.expanded + b.collapsed;
        all.sort();
        QStringList table;
        for (const vl::PanelInfo& p : vl::panelTable())
            table << p.id;
        table.sort();
        EXPECT_EQ(all, table) << b.name.toStdString();
    }
    vl::loadWorkspace(state, host, QStringLiteral("retouching"));
    EXPECT_EQ(host.tool, QStringLiteral("brush"));
    EXPECT_TRUE(host.states[QStringLiteral("panel-comps")].collapsed);
    EXPECT_FALSE(host.states[QStringLiteral("panel-nav")].collapsed);
}

// Only the not-found toast happens: panels, active name and menu are all left as they were.
TEST_F(Workspaces, UnknownNameChangesNothing)
{
    const vl::PanelStates before = host.states;
    EXPECT_FALSE(vl::loadWorkspace(state, host, QStringLiteral("Nope")));
    EXPECT_EQ(platform.toasts, QStringList{QStringLiteral("Workspace not found")});
    EXPECT_EQ(host.states, before);
    EXPECT_EQ(state.activeWorkspace, QStringLiteral("default"));
    EXPECT_EQ(host.menuClosed, 0);
}

TEST_F(Workspaces, SameNameKeepsOneEntryWithTheLaterStateOnDisk)
{
    // A real file in a temporary directory, so the second store below reads what the first one
    // wrote.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
    {
        vl::KeyValueStore store(path);
        ASSERT_TRUE(store.isOpen());
        // Each save takes the next queued reply to the name prompt; both replies give the same
        // name, so the second save replaces the first.
        platform.promptReplies = {QStringLiteral("Edit"), QStringLiteral("Edit")};
        // The saved tool comes from the editor state, not from the host.
        state.tool = QStringLiteral("brush");
        ASSERT_EQ(vl::saveWorkspace(state, host, &store), QStringLiteral("Edit"));
        EXPECT_EQ(platform.toasts.last(), QStringLiteral("Workspace saved: Edit"));

        host.states[QStringLiteral("panel-history")] = {true, true, QStringLiteral("300px"), QStringLiteral("120px")};
        state.tool = QStringLiteral("eraser");
        state.zoom = 2.5;
        ASSERT_TRUE(vl::saveWorkspace(state, host, &store));
        EXPECT_EQ(platform.prompts, QStringList(2, QStringLiteral("Workspace name:")));
    }
    ASSERT_EQ(state.workspaces.size(), 1u);

    vl::KeyValueStore fresh(path);
    vl::EditorState reread;
    vl::loadSavedWorkspaces(reread, fresh);
    ASSERT_EQ(reread.workspaces.size(), 1u);
    const vl::Workspace& w = reread.workspaces.at(QStringLiteral("Edit"));
    EXPECT_EQ(w, state.workspaces.at(QStringLiteral("Edit")));
    EXPECT_EQ(w.tool, QStringLiteral("eraser"));
    EXPECT_EQ(w.zoom, 2.5);
    EXPECT_EQ(w.panels.size(), vl::panelTable().size());
    EXPECT_EQ(w.panels.at(QStringLiteral("panel-history")),
              (vl::PanelState{true, true, QStringLiteral("300px"), QStringLiteral("120px")}));

    // Loading it back puts the floating panel where it was; zoom stays.
    host.states[QStringLiteral("panel-history")] = {};
    reread.platform = &platform;
    // The history panel was just cleared, so the check below shows that this load restored the
    // saved position.
    ASSERT_TRUE(vl::loadWorkspace(reread, host, QStringLiteral("Edit")));
    EXPECT_EQ(host.states[QStringLiteral("panel-history")].left, QStringLiteral("300px"));
    EXPECT_EQ(host.tool, QStringLiteral("eraser"));
    EXPECT_EQ(reread.zoom, 1);

    // Deleting re-saves the map.
    vl::deleteWorkspace(reread, QStringLiteral("Edit"), &fresh);
    vl::EditorState third;
    // A temporary store is enough, because the map is read into `third` while the store still
    // exists.
    vl::loadSavedWorkspaces(third, vl::KeyValueStore(path));
    EXPECT_TRUE(third.workspaces.empty());
}

TEST_F(Workspaces, SaveSuggestsTheNextNumberAndCancelOrEmptyDoNothing)
{
    // With one custom entry already saved, the suggestion below is "My Workspace 2".
    state.workspaces[QStringLiteral("A")] = {};
    // A cancelled prompt (no reply) and an empty name each make the save return nothing, add no
    // entry and show no toast.
    platform.promptReplies = {std::nullopt, QString()};
    EXPECT_FALSE(vl::saveWorkspace(state, host, nullptr));
    EXPECT_FALSE(vl::saveWorkspace(state, host, nullptr));
    EXPECT_EQ(state.workspaces.size(), 1u);
    EXPECT_TRUE(platform.toasts.isEmpty());
    // No reply queued: the fake answers with the suggestion.
    EXPECT_EQ(vl::saveWorkspace(state, host, nullptr), QStringLiteral("My Workspace 2"));
    // A custom name shadowing a built-in never wins over it.
    state.workspaces[QStringLiteral("minimal")] = {{}, QStringLiteral("brush"), 1};
    vl::loadWorkspace(state, host, QStringLiteral("minimal"));
    EXPECT_EQ(host.tool, QStringLiteral("move"));
}

TEST_F(Workspaces, ResetExpandsAndDocksAllButTheLastThree)
{
    // Every panel starts collapsed, detached and placed, so each field the reset touches is seen
    // to change.
    for (auto& [id, p] : host.states)
        p = {true, true, QStringLiteral("10px"), QStringLiteral("10px")};
    state.activeWorkspace = QStringLiteral("design");
    vl::resetWorkspace(state, host);
    for (const auto& [id, p] : host.states) {
        const bool tail = id == QStringLiteral("panel-channels") || id == QStringLiteral("panel-comps") ||
                          id == QStringLiteral("panel-ndfilters");
        EXPECT_EQ(p, (vl::PanelState{tail, false, {}, {}})) << id.toStdString();
    }
    EXPECT_EQ(state.activeWorkspace, QStringLiteral("default"));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Workspace reset"));
}

// Text that is not JSON, and JSON that is an array rather than an object, both give no map.
TEST(WorkspaceJson, InvalidTextsAreIgnored)
{
    EXPECT_FALSE(vl::workspacesFromJson(QStringLiteral("not json")));
    EXPECT_FALSE(vl::workspacesFromJson(QStringLiteral("[1, 2]")));
    vl::EditorState state;
    state.workspaces[QStringLiteral("Keep")] = {};
    QTemporaryDir dir;
    vl::KeyValueStore store(dir.filePath(QStringLiteral("s.sqlite")));
    // A broken stored value leaves the workspaces already in memory as they were instead of
    // clearing them.
    store.set(QStringLiteral("vl_workspaces"), QStringLiteral("{broken"));
    vl::loadSavedWorkspaces(state, store);
    EXPECT_EQ(state.workspaces.size(), 1u);
    // A bad entry among good ones is skipped, not fatal.
    const auto map = vl::workspacesFromJson(QStringLiteral(R"({"a": 3, "b": {"tool": "move", "zoom": 2}})"));
    ASSERT_TRUE(map);
    // Entry "a" is a number, not an object, so only "b" survives.
    ASSERT_EQ(map->size(), 1u);
    EXPECT_EQ(map->at(QStringLiteral("b")).zoom, 2);
}

} // namespace
