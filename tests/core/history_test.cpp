// Undo history: recording, the entry cap, the redo branch, restoring size and
// layers, and entries staying exactly as recorded while live layers change.
#include "core/recording_listener.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer_arrange.h"
#include "editor/core/layer_ops.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace vl;
using vltest::storedPixel;

namespace {

// Each test starts from a 20×10 document with one opaque white Background layer and no history
// entry; the tests record their own.
class History : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.platform = &platform;
        state.listener = &listener;
        state.docW = 20;
        state.docH = 10;
        Layer bg(QStringLiteral("Background"), 20, 10);
        bg.canvas.fill(0xffffffffu);
        state.layers.push_back(std::move(bg));
    }

    // Paints the whole active layer one grey level and records a step.
    void step(const QString& label, int grey)
    {
        // The grey level works as a marker: after step i every pixel reads {i, i, i, 255}, so a
        // pixel read tells which step is on screen.
        Context2D ctx = state.layers[0].ctx();
        ctx.setFillStyle(QColor(grey, grey, grey));
        ctx.fillRect(0, 0, state.layers[0].width(), state.layers[0].height());
        pushHistory(state, label);
    }

    // Labels of all entries, oldest first, for comparing the whole history at once.
    QStringList labels() const
    {
        QStringList out;
        for (const HistoryEntry& e : state.history)
            out << e.label;
        return out;
    }

    vltest::FakePlatform platform;
    vltest::RecordingListener listener;
    EditorState state;
};

} // namespace

TEST_F(History, RecordingMarksDirtyAndTellsTheShell)
{
    // The first entry marks the document dirty and becomes the current index. It notifies the
    // shell once of both the history change and the step, and it snapshots the size, the active
    // index and the layers.
    pushHistory(state, QStringLiteral("New Document"));
    EXPECT_TRUE(state.isDirty);
    EXPECT_EQ(state.historyIdx, 0);
    EXPECT_EQ(listener.histories, 1);
    EXPECT_EQ(listener.steps, 1);
    const HistoryEntry& e = state.history[0];
    EXPECT_EQ(e.docW, 20);
    EXPECT_EQ(e.docH, 10);
    EXPECT_EQ(e.active, 0);
    ASSERT_EQ(e.layers.size(), 1u);
    EXPECT_EQ(e.layers[0].name, QStringLiteral("Background"));
}

TEST_F(History, KeepsTheLastTwentySteps)
{
    // Twenty-five steps under a cap of twenty drop the oldest five, so Step 6 comes first and the
    // index is 19.
    for (int i = 1; i <= 25; ++i)
        step(QStringLiteral("Step %1").arg(i), i);
    ASSERT_EQ(state.history.size(), 20u);
    EXPECT_EQ(state.historyIdx, 19);
    EXPECT_EQ(state.history.front().label, QStringLiteral("Step 6"));
    EXPECT_EQ(state.history.back().label, QStringLiteral("Step 25"));

    // Only 19 of the 25 undos move. The rest stop at index 0, whose canvas shows step 6's grey.
    for (int i = 0; i < 25; ++i)
        undo(state);
    EXPECT_EQ(state.historyIdx, 0);
    EXPECT_EQ(storedPixel(state.layers[0].canvas, 0, 0), (vltest::Rgba{6, 6, 6, 255}));
    EXPECT_EQ(listener.menusClosed, 25); // silent at the end, but menus still close

    // Redo likewise stops at the newest entry, which shows grey 25.
    for (int i = 0; i < 30; ++i)
        redo(state);
    EXPECT_EQ(state.historyIdx, 19);
    EXPECT_EQ(storedPixel(state.layers[0].canvas, 0, 0), (vltest::Rgba{25, 25, 25, 255}));
}

TEST_F(History, NewStepAfterUndoDropsTheRedoBranch)
{
    step(QStringLiteral("A"), 10);
    step(QStringLiteral("B"), 20);
    step(QStringLiteral("C"), 30);
    undo(state);
    undo(state);
    EXPECT_EQ(state.historyIdx, 0);
    // Recording at index 0 discards B and C, so D follows A and redo has nothing left to go to.
    step(QStringLiteral("D"), 40);
    EXPECT_EQ(labels(), QStringList({"A", "D"}));
    EXPECT_EQ(state.historyIdx, 1);
    redo(state);
    EXPECT_EQ(state.historyIdx, 1);
    EXPECT_EQ(storedPixel(state.layers[0].canvas, 0, 0), (vltest::Rgba{40, 40, 40, 255}));
}

TEST_F(History, UndoAndRedoAcrossASizeChange)
{
    // Entry 0 holds the 20×10 size and entry 1 the 50×70 one.
    pushHistory(state, QStringLiteral("New Document"));
    state.docW = 50;
    state.docH = 70;
    state.layers[0].resize(50, 70);
    pushHistory(state, QStringLiteral("Canvas Size"));

    const int sizesBefore = listener.canvasSizes;
    // Undo restores the document size and the layer's own 20×10 canvas, white up to the far corner
    // (19, 9), and reports one canvas resize.
    undo(state);
    EXPECT_EQ(state.docW, 20);
    EXPECT_EQ(state.docH, 10);
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(20, 10));
    EXPECT_EQ(storedPixel(state.layers[0].canvas, 19, 9), (vltest::Rgba{255, 255, 255, 255}));
    EXPECT_EQ(listener.canvasSizes, sizesBefore + 1);

    redo(state);
    EXPECT_EQ(state.docW, 50);
    EXPECT_EQ(state.docH, 70);
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(50, 70));
}

TEST_F(History, PaintingAfterARecordedStepLeavesTheEntryIntact)
{
    const vltest::Rgba white{255, 255, 255, 255};
    // Each way of writing a surface is tried right after a step, while the
    // live layer still shares its pixels with the new entry.
    pushHistory(state, QStringLiteral("A"));
    {
        Context2D ctx = state.layers[0].ctx();
        ctx.setFillStyle(QStringLiteral("#ff0000"));
        ctx.fillRect(0, 0, 5, 5);
    }
    EXPECT_EQ(storedPixel(entryCanvas(state.history[0], 0), 0, 0), white);
    EXPECT_EQ(storedPixel(state.layers[0].canvas, 0, 0), (vltest::Rgba{255, 0, 0, 255}));

    pushHistory(state, QStringLiteral("B"));
    // Writes pixel 19 of row 9 directly through the scan line.
    reinterpret_cast<QRgb*>(state.layers[0].canvas.scanLine(9))[19] = 0xff00ff00u;
    EXPECT_EQ(storedPixel(entryCanvas(state.history[1], 0), 19, 9), white);

    pushHistory(state, QStringLiteral("C"));
    // Byte 40 is the first byte of pixel 10 in row 0 at four bytes per pixel, written through the
    // raw bits.
    state.layers[0].canvas.bits()[4 * 10] = 0;
    EXPECT_EQ(storedPixel(entryCanvas(state.history[2], 0), 10, 0), white);

    pushHistory(state, QStringLiteral("D"));
    // A whole-image fill. Afterwards the oldest entry must still be white too.
    state.layers[0].canvas.fill(0u);
    EXPECT_EQ(storedPixel(entryCanvas(state.history[3], 0), 15, 5), white);
    EXPECT_EQ(storedPixel(entryCanvas(state.history[0], 0), 0, 0), white);
}

TEST_F(History, RestoringTwiceGivesIdenticalPixelsAndNewLayers)
{
    QImage mask(20, 10, QImage::Format_ARGB32_Premultiplied);
    mask.fill(0xff808080u);
    // A grey mask lets the test check that masks are restored exactly as recorded, too.
    state.layers[0].mask = mask;
    step(QStringLiteral("A"), 90);
    const QImage recorded = state.layers[0].canvas.copy();
    const uint64_t liveId = state.layers[0].id();
    step(QStringLiteral("B"), 200);

    // Restoring builds a new layer with a new id instead of reusing the live one, with pixels
    // equal to step A's.
    restoreHistory(state, 0);
    const uint64_t firstRestoreId = state.layers[0].id();
    EXPECT_NE(firstRestoreId, liveId);
    EXPECT_EQ(vltest::maxDiff(state.layers[0].canvas, recorded), 0);
    // Painting the restored layer and its mask must not reach the entry.
    {
        Context2D ctx = state.layers[0].ctx();
        ctx.setFillStyle(QStringLiteral("#0000ff"));
        ctx.fillRect(0, 0, 20, 10);
    }
    // Blackens the restored mask in place to find out whether the entry shares it.
    state.layers[0].mask->fill(0xff000000u);

    // A second restore of the same entry gives yet another id and the recorded grey mask.
    // Restoring adds no history entry.
    restoreHistory(state, 0);
    EXPECT_NE(state.layers[0].id(), firstRestoreId);
    EXPECT_EQ(vltest::maxDiff(state.layers[0].canvas, recorded), 0);
    ASSERT_TRUE(state.layers[0].mask);
    EXPECT_EQ(storedPixel(*state.layers[0].mask, 5, 5), (vltest::Rgba{0x80, 0x80, 0x80, 255}));
    EXPECT_EQ(state.history.size(), 2u);
}

TEST_F(History, RestoreKeepsLayerRecordsAndLeavesSelectionToolAndView)
{
    // Styles, clipping and filters set before A must come back with the layer.
    state.layers[0].styles = QJsonObject{{QStringLiteral("stroke"), true}};
    state.layers[0].clippedTo = true;
    state.layers[0].ndFilters = QJsonArray{QStringLiteral("blur")};
    Layer top(QStringLiteral("Top"), 4, 4);
    state.layers.insert(state.layers.begin(), std::move(top));
    // Entry A records the new Top layer at index 0 and active index 1. The opacity change before B
    // is not part of A.
    state.activeLayerIdx = 1;
    pushHistory(state, QStringLiteral("A"));
    state.activeLayerIdx = 0;
    state.layers[1].opacity = 0.3; // records nothing by itself
    pushHistory(state, QStringLiteral("B"));

    state.selectedLayerIdxs = {0, 1};
    state.editingMask = true;
    state.tool = QStringLiteral("brush");
    state.zoom = 2.5;
    state.panX = 7;
    // Undo from B to A brings back active index 1 and opacity 1 along with the layer records. It
    // leaves selection, mask editing, tool, zoom and pan as they are.
    undo(state);

    EXPECT_EQ(state.activeLayerIdx, 1);
    ASSERT_EQ(state.layers.size(), 2u);
    EXPECT_EQ(state.layers[1].opacity, 1);
    EXPECT_EQ(state.layers[1].styles, (QJsonObject{{QStringLiteral("stroke"), true}}));
    EXPECT_TRUE(state.layers[1].clippedTo);
    EXPECT_TRUE(state.layers[1].ndFilters);
    EXPECT_EQ(state.selectedLayerIdxs, (std::set<int>{0, 1}));
    EXPECT_TRUE(state.editingMask);
    EXPECT_EQ(state.tool, QStringLiteral("brush"));
    EXPECT_EQ(state.zoom, 2.5);
    EXPECT_EQ(state.panX, 7);
}

TEST_F(History, OutOfRangeRestoreDoesNothing)
{
    pushHistory(state, QStringLiteral("A"));
    const uint64_t id = state.layers[0].id();
    const int redraws = listener.redraws;
    // With one entry, both -1 and 1 are out of range: the layer keeps its id and no redraw is
    // requested.
    restoreHistory(state, -1);
    restoreHistory(state, 1);
    EXPECT_EQ(state.layers[0].id(), id);
    EXPECT_EQ(state.historyIdx, 0);
    EXPECT_EQ(listener.redraws, redraws);

    // A state that never recorded anything has index -1, and undo and redo keep it there.
    EditorState empty;
    undo(empty);
    redo(empty);
    EXPECT_EQ(empty.historyIdx, -1);
}

namespace {

// Blend mode, opacity and layer order are steps of their own: one per
// gesture, and undo of a later step never takes them back.
class SettingSteps : public History {
protected:
    void SetUp() override
    {
        History::SetUp();
        // The inserted Top layer is the active and only selected layer, and the New Document entry
        // is the baseline the setting steps follow.
        state.layers.insert(state.layers.begin(), Layer(QStringLiteral("Top"), 20, 10));
        state.activeLayerIdx = 0;
        state.selectedLayerIdxs = {0};
        pushHistory(state, QStringLiteral("New Document"));
    }
};

TEST_F(SettingSteps, UndoOfALaterStepKeepsTheSetting)
{
    // Blend and opacity each record a step of their own. Opacity is given in percent, so 40
    // becomes 0.4.
    setLayerBlend(state, QStringLiteral("multiply"));
    setLayerOpacity(state, 40);
    step(QStringLiteral("Brush"), 10);
    EXPECT_EQ(labels(), (QStringList{"New Document", "Blend Mode", "Opacity", "Brush"}));

    // Each undo takes back only its own step: Brush first, then Opacity, then Blend Mode.
    undo(state);
    EXPECT_EQ(state.layers[0].blendMode, QStringLiteral("multiply"));
    EXPECT_DOUBLE_EQ(state.layers[0].opacity, 0.4);
    undo(state);
    EXPECT_DOUBLE_EQ(state.layers[0].opacity, 1);
    EXPECT_EQ(state.layers[0].blendMode, QStringLiteral("multiply"));
    undo(state);
    EXPECT_EQ(state.layers[0].blendMode, QStringLiteral("source-over"));
    // Redo brings every one of them back.
    redo(state);
    redo(state);
    EXPECT_EQ(state.layers[0].blendMode, QStringLiteral("multiply"));
    EXPECT_DOUBLE_EQ(state.layers[0].opacity, 0.4);
}

TEST_F(SettingSteps, OneGestureIsOneStep)
{
    // A drag: many values in quick succession.
    qint64 t = 1000;
    // Starting at t = 1000, fifty values 16 ms apart form one gesture. They merge into a single
    // Opacity entry that ends up holding the last value, 0.5.
    for (int v = 99; v >= 50; --v) {
        state.layers[0].opacity = v / 100.0;
        pushGestureStep(state, QStringLiteral("Opacity"), t += 16);
    }
    EXPECT_EQ(labels(), (QStringList{"New Document", "Opacity"}));
    EXPECT_DOUBLE_EQ(state.history.back().layers[0].opacity, 0.5);

    // A pause ends the gesture; so does endGesture (the slider released).
    state.layers[0].opacity = 0.3;
    // One millisecond past kGestureStepMs starts a new entry. endGesture then makes the next push,
    // only 16 ms later, a third one.
    pushGestureStep(state, QStringLiteral("Opacity"), t += kGestureStepMs + 1);
    endGesture(state);
    state.layers[0].opacity = 0.2;
    pushGestureStep(state, QStringLiteral("Opacity"), t += 16);
    EXPECT_EQ(labels(), (QStringList{"New Document", "Opacity", "Opacity", "Opacity"}));

    // Another label, or an undo, in between starts a new step too.
    state.layers[0].blendMode = QStringLiteral("screen");
    pushGestureStep(state, QStringLiteral("Blend Mode"), t += 16);
    state.layers[0].opacity = 0.1;
    pushGestureStep(state, QStringLiteral("Opacity"), t += 16);
    // The undo goes back to the Blend Mode entry. The next Opacity push therefore replaces the 0.1
    // entry instead of merging with it.
    undo(state);
    state.layers[0].opacity = 0.9;
    pushGestureStep(state, QStringLiteral("Opacity"), t += 16);
    EXPECT_EQ(labels().mid(4), (QStringList{"Blend Mode", "Opacity"}));
    EXPECT_DOUBLE_EQ(state.history.back().layers[0].opacity, 0.9);
    // Undoing that push shows the Blend Mode entry's opacity, 0.2.
    undo(state);
    EXPECT_DOUBLE_EQ(state.layers[0].opacity, 0.2);
}

TEST_F(SettingSteps, ReorderingRecordsLayerOrderAndUnchangedValuesRecordNothing)
{
    // Moving the top layer down puts Top at index 1 and records a Layer Order step.
    moveLayerDown(state);
    EXPECT_EQ(state.layers[1].name, QStringLiteral("Top"));
    EXPECT_EQ(state.history.back().label, QStringLiteral("Layer Order"));
    // Ends the first reorder's gesture, so the next move becomes its own entry, as the two labels
    // show.
    endGesture(state);
    // Moves the layer at index 1 back to 0; the undo after it returns Top to index 1.
    moveLayerTo(state, 1, 0);
    EXPECT_EQ(labels(), (QStringList{"New Document", "Layer Order", "Layer Order"}));
    undo(state);
    EXPECT_EQ(state.layers[1].name, QStringLiteral("Top"));

    const int before = int(state.history.size());
    // Setting the current blend mode again, and an opacity of 100 that matches the current value,
    // adds no entry.
    setLayerBlend(state, state.layers[state.activeLayerIdx].blendMode);
    setLayerOpacity(state, 100);
    EXPECT_EQ(int(state.history.size()), before);
}

} // namespace
