// Layer stack operations over small documents: delete, duplicate, reorder,
// the panel's click selection, and which operations record which step.
#include "core/recording_listener.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include "editor/core/editor_state.h"
#include "editor/core/layer_arrange.h"
#include "editor/core/layer_effects.h"
#include "editor/core/layer_merge.h"
#include "editor/core/layer_ops.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh state wired to a fake platform, which keeps its toasts and prompts for
// checking, and to a recording listener; the 40 x 30 document is the size that new layers take, as
// the numbering test checks.
class LayerOpsTest : public ::testing::Test {
protected:
    LayerOpsTest()
    {
        state.platform = &platform;
        state.listener = &listener;
        state.docW = 40;
        state.docH = 30;
    }

    // Layers named as given, top first, each 10 x 10 and opaque grey.
    void makeStack(const QStringList& names)
    {
        state.layers.clear();
        for (const QString& name : names) {
            vl::Layer layer(name, 10, 10);
            layer.canvas.fill(0xff808080u);
            state.layers.push_back(std::move(layer));
        }
        // Index 0 is the top of the stack, so every stack starts with its top layer active and
        // alone in the selection.
        vl::selectOnlyLayer(state, 0);
    }
    QStringList names() const
    {
        QStringList out;
        for (const vl::Layer& l : state.layers)
            out << l.name;
        return out;
    }
    // An empty history gives an empty label, so the comparison fails cleanly instead of calling
    // back() on an empty container.
    QString lastLabel() const { return state.history.empty() ? QString() : state.history.back().label; }

    vl::EditorState state;
    vltest::FakePlatform platform;
    vltest::RecordingListener listener;
};

TEST_F(LayerOpsTest, DeleteKeepsTheTopmostWhenEverythingIsSelected)
{
    makeStack({"A", "B", "C"});
    // Index 0 is already selected, so adding it again must not disturb anything; afterwards all
    // three rows are selected.
    for (int i : {2, 0, 1})
        vl::addToLayerSelection(state, i);
    // With every row selected, the top layer A survives and becomes the only active and selected
    // row, and the plural label records one step.
    vl::deleteLayer(state);
    EXPECT_EQ(names(), QStringList{"A"});
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(state.selectedLayerIdxs, std::set<int>{0});
    EXPECT_EQ(lastLabel(), QStringLiteral("Delete Layers"));

    // The only layer is refused with a message and nothing recorded.
    const size_t steps = state.history.size();
    vl::deleteLayer(state);
    EXPECT_EQ(names(), QStringList{"A"});
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Cannot delete the only layer"));
    EXPECT_EQ(state.history.size(), steps);
}

TEST_F(LayerOpsTest, DeletingTheBottomActiveLayerActivatesTheNewBottom)
{
    makeStack({"A", "B", "C"});
    vl::selectOnlyLayer(state, 2);
    // Deleting the bottom row at index 2 leaves two layers; the active index moves to 1, the new
    // bottom, instead of pointing past the end, and a single delete uses the singular label.
    vl::deleteLayer(state);
    EXPECT_EQ(names(), (QStringList{"A", "B"}));
    EXPECT_EQ(state.activeLayerIdx, 1);
    EXPECT_EQ(lastLabel(), QStringLiteral("Delete Layer"));
}

TEST_F(LayerOpsTest, DuplicateOfTheTopLayerGoesAboveIt)
{
    makeStack({"A", "B"});
    state.layers[0].x = 7;
    // The copy of A is inserted at index 0, above its source, and becomes active; its x offset of
    // 7 comes along, but it gets its own id.
    vl::duplicateLayer(state);
    EXPECT_EQ(names(), (QStringList{"A copy", "A", "B"}));
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(state.layers[0].x, 7);
    EXPECT_NE(state.layers[0].id(), state.layers[1].id());
    EXPECT_EQ(lastLabel(), QStringLiteral("Duplicate Layer"));
}

TEST_F(LayerOpsTest, DragReorderKeepsTheSameLayerActive)
{
    makeStack({"A", "B", "C"});
    vl::selectOnlyLayer(state, 1);
    vl::addToLayerSelection(state, 2);
    // The active layer is tracked by id so the check still holds after its index changes.
    const uint64_t activeId = state.layers[1].id();
    // A moves from the top to index 2, giving B, C, A; the active B slides from 1 to 0, and the
    // selection shrinks to that row alone even though C was selected too.
    vl::moveLayerTo(state, 0, 2);
    EXPECT_EQ(names(), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(state.layers[0].id(), activeId);
    EXPECT_EQ(state.selectedLayerIdxs, std::set<int>{0});
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history.back().label, QStringLiteral("Layer Order"));
}

TEST_F(LayerOpsTest, ArrowMovesFollowTheLayerAndStopAtTheEnds)
{
    makeStack({"A", "B", "C"});
    vl::moveLayerUp(state); // already on top
    EXPECT_EQ(names(), (QStringList{"A", "B", "C"}));
    // A goes from index 0 to 1, and the active index follows it.
    vl::moveLayerDown(state);
    EXPECT_EQ(names(), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(state.activeLayerIdx, 1);
    vl::moveLayerDown(state);
    // A is already at the bottom, so this move changes nothing and records nothing.
    vl::moveLayerDown(state);
    EXPECT_EQ(names(), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(state.activeLayerIdx, 2);
    // Moves in quick succession are one step; a move at the end is none.
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history.back().label, QStringLiteral("Layer Order"));
}

TEST_F(LayerOpsTest, ClicksBuildTheSelection)
{
    makeStack({"A", "B", "C", "D", "E"});
    // Ctrl-click adds and activates; on a selected, non-active row removes.
    EXPECT_TRUE(vl::clickLayer(state, 3, vl::LayerClick::Toggle));
    EXPECT_EQ(state.activeLayerIdx, 3);
    EXPECT_EQ(state.selectedLayerIdxs, (std::set<int>{0, 3}));
    // Row 0 is selected but not active (3 is), so the toggle removes it.
    vl::clickLayer(state, 0, vl::LayerClick::Toggle);
    EXPECT_EQ(state.selectedLayerIdxs, (std::set<int>{3}));
    // Shift-click adds the range.
    vl::clickLayer(state, 1, vl::LayerClick::Range);
    EXPECT_EQ(state.selectedLayerIdxs, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(state.activeLayerIdx, 1);
    // A plain click selects one row; again on it does nothing.
    state.editingMask = true;
    // A plain click reports a change and also leaves mask editing.
    EXPECT_TRUE(vl::clickLayer(state, 4, vl::LayerClick::Plain));
    EXPECT_FALSE(state.editingMask);
    EXPECT_EQ(state.selectedLayerIdxs, std::set<int>{4});
    const int rebuilds = listener.layers;
    // Clicking the only selected row again reports no change and triggers no layer rebuild on the
    // listener.
    EXPECT_FALSE(vl::clickLayer(state, 4, vl::LayerClick::Plain));
    EXPECT_EQ(listener.layers, rebuilds);
    // Multi-select mode turns plain clicks into toggles.
    vl::toggleMultiSelect(state);
    EXPECT_EQ(platform.toasts.back(), QStringLiteral("Multi-select ON — tap layers to add/remove"));
    vl::clickLayer(state, 0, vl::LayerClick::Plain);
    // In multi-select mode the plain click on row 0 adds it, as a toggle would.
    EXPECT_EQ(state.selectedLayerIdxs, (std::set<int>{0, 4}));
    // The order of addition is kept.
    EXPECT_EQ(vl::selectedLayers(state), (std::vector<int>{4, 0}));
    // None of the selection clicks recorded a history step.
    EXPECT_TRUE(state.history.empty());
}

TEST_F(LayerOpsTest, StepsRecordTheirLabels)
{
    makeStack({"A", "B"});
    struct Case {
        const char* label;
        std::function<void()> run;
    };
    // The cases run in order on the same state, each building on the last; for example, "Align
    // left" can select index 2 because the first two cases put a layer and a group above A and B.
    const std::vector<Case> cases{
        {"New Layer", [&] { vl::addLayer(state); }},
        {"New Group", [&] { vl::addLayerGroup(state); }},
        {"Rename Layer", [&] { vl::renameLayer(state, 0, QStringLiteral("  Folder  ")); }},
        {"Reset Position", [&] { vl::resetLayerPosition(state); }},
        {"Align left", [&] { vl::selectOnlyLayer(state, 2); vl::alignLayers(state, QStringLiteral("left")); }},
        {"Layer Effect", [&] { vl::applyFxSlider(state, QStringLiteral("rotate"), 30); vl::commitFxSlider(state); }},
        {"Outline Color", [&] { vl::applyFxColor(state, QStringLiteral("outlineColor"), QStringLiteral("#123456")); vl::commitFxColor(state, QStringLiteral("outlineColor")); }},
        {"Shadow Color", [&] { vl::commitFxColor(state, QStringLiteral("shadowColor")); }},
        {"Reset Effects", [&] { vl::resetFx(state); }},
        {"Copy Merged", [&] { vl::copyMerged(state, QRectF(0, 0, 5, 5)); }},
        {"Merge Down", [&] { vl::mergeDown(state); }},
        {"Flatten Image", [&] { vl::flattenImage(state); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const size_t before = state.history.size();
        c.run();
        // Each operation must record exactly one step, labelled as listed.
        EXPECT_EQ(state.history.size(), before + 1);
        EXPECT_EQ(lastLabel(), QString::fromUtf8(c.label));
    }

    // Everything below must record nothing, so the stack is rebuilt and the history is emptied
    // together with its index.
    makeStack({"A", "B"});
    state.history.clear();
    state.historyIdx = -1;
    vl::toggleLayerVisibility(state, 0);
    vl::toggleLayerLock(state);
    vl::renameLayer(state, 0, QStringLiteral("   ")); // empty after trimming
    vl::renameLayer(state, 0, state.layers[0].name);  // unchanged
    EXPECT_TRUE(state.history.empty());
}

TEST_F(LayerOpsTest, GroupsAndNewLayersAreNumbered)
{
    makeStack({"A"});
    vl::addLayerGroup(state);
    vl::addLayerGroup(state);
    vl::addLayer(state);
    // The new layer is named Layer 4, the stack's fourth entry, while the groups count 1 and 2 on
    // their own.
    EXPECT_EQ(names(), (QStringList{"Layer 4", "Group 2", "Group 1", "A"}));
    EXPECT_TRUE(state.layers[1].isGroup);
    // A new layer takes the document's 40 x 30 size, not the 10 x 10 of the stack.
    EXPECT_EQ(state.layers[0].width(), 40);
    EXPECT_EQ(state.layers[0].height(), 30);
}

TEST_F(LayerOpsTest, RenameByPromptTrimsAndIgnoresEmptyAnswers)
{
    makeStack({"A"});
    // Three answers are queued: a name padded with spaces, a blank answer, and a cancelled prompt.
    platform.promptReplies = {QStringLiteral("  Sky "), QStringLiteral("   "), std::nullopt};
    vl::renameActiveLayer(state);
    EXPECT_EQ(platform.prompts.back(), QStringLiteral("Rename layer:"));
    EXPECT_EQ(state.layers[0].name, QStringLiteral("Sky"));
    vl::renameActiveLayer(state);
    vl::renameActiveLayer(state);
    EXPECT_EQ(state.layers[0].name, QStringLiteral("Sky"));
    // Only the first answer renamed the layer, so only one step was recorded.
    EXPECT_EQ(state.history.size(), 1u);
}

TEST_F(LayerOpsTest, OpacityFieldTextIsReadAsALeadingInteger)
{
    makeStack({"A", "B"});
    vl::addToLayerSelection(state, 1);
    const struct {
        const char* text;
        double expected;
    } cases[] = {{"42", 0.42}, {"42.9%", 0.42}, {"150", 1.0}, {"-5", 0.0}, {"abc", 0.33}, {"", 0.33}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case resets both layers to 0.33 first, so an ignored input can be told apart from a
        // set one.
        for (vl::Layer& l : state.layers)
            l.opacity = 0.33;
        vl::setLayerOpacity(state, QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(state.layers[0].opacity, c.expected);
        EXPECT_DOUBLE_EQ(state.layers[1].opacity, c.expected);
    }
}

} // namespace
