// The selection's operations: their numbers at the document edges, their
// messages, colour range, saved selections, the move contract, what clears
// the selection, and that undo leaves it alone.
#include "editor/core/command_registry.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/project_tabs.h"
#include "editor/selection/channels.h"
#include "editor/selection/selection_ops.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using vl::Selection;

// Builds a selection of the given type whose bounds are exactly (x, y, w, h); the type defaults to
// "rect", so most callers only pass the box.
Selection box(double x, double y, double w, double h, const char* type = "rect")
{
    Selection s;
    s.type = QString::fromLatin1(type);
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    return s;
}

// A lasso triangle whose stored box (10, 10, 40, 30) is the bounding box of its three path points:
// x runs from 10 to 50 and y from 10 to 40.
Selection triangle()
{
    Selection s = box(10, 10, 40, 30, "lasso");
    s.path = {{10, 10}, {50, 10}, {30, 40}};
    return s;
}

// Each test starts from a 1200 x 800 document with one opaque white layer, and toasts and prompts
// go to the fake platform.
class SelectionOps : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.platform = &platform;
        state.docW = 1200;
        state.docH = 800;
        vl::Layer layer(QStringLiteral("Background"), 1200, 800);
        layer.canvas.fill(0xffffffffu);
        state.layers.push_back(std::move(layer));
        // Seeds exactly one history entry, so tests that check that nothing was recorded expect a
        // history size of 1, not 0.
        vl::pushHistory(state, QStringLiteral("New Document"));
    }
    // An empty QRectF when nothing is selected, so a missing selection fails every bounds
    // comparison instead of crashing.
    QRectF current() const { return state.selection ? state.selection->bounds() : QRectF(); }
    // QImage::copy makes a deep copy, so a coverage image kept as "before" stays valid after the
    // selection changes.
    QImage coverage() { return vl::selectionCoverage(state, QSize(state.docW, state.docH)).copy(); }

    vl::EditorState state;
    vltest::FakePlatform platform;
};

// Grow cannot go past the document, so a full selection stays 1200 x 800; shrink takes 5 px from
// each side: x = 0 + 5, w = 1200 - 2 * 5 = 1190.
TEST_F(SelectionOps, SelectAllGrowAndShrinkOnTheWholeDocument)
{
    vl::selectAll(state);
    EXPECT_EQ(current(), QRectF(0, 0, 1200, 800));
    vl::growSelection(state);
    EXPECT_EQ(current(), QRectF(0, 0, 1200, 800));
    vl::shrinkSelection(state);
    EXPECT_EQ(current(), QRectF(5, 5, 1190, 790));
    // Toasts pile up in order; selectAll adds none of its own, so only the two messages appear.
    EXPECT_EQ(platform.toasts, (QStringList{"Selection grown", "Selection shrunk"}));
}

// Shrinking a 6 px box by 5 per side would leave -4, so the size stops at 1 x 1 while the origin
// still moves by 5: 100 -> 105 -> 110.
TEST_F(SelectionOps, ShrinkKeepsAtLeastOnePixel)
{
    vl::setSelection(state, box(100, 200, 6, 6));
    vl::shrinkSelection(state);
    EXPECT_EQ(current(), QRectF(105, 205, 1, 1));
    vl::shrinkSelection(state);
    EXPECT_EQ(current(), QRectF(110, 210, 1, 1));
}

TEST_F(SelectionOps, RefineEdgeExpandsWithinTheDocumentAndContractsToOnePixelAtLeast)
{
    struct Case {
        Selection start;
        int c;
        QRectF expected;
    };
    // Each side moves out by c, and the origin is then held inside the document without giving
    // back the width: (0, 100, 300, 200) with 20 gives x = 0, y = 80, w = 300 + 40 = 340, h = 240.
    // Width and height are capped at the document size (1190 + 40 becomes 1200). Contracting by 20
    // turns 30 into -10, which stops at 1, with the origin at 120. Contracting a 50 px box by 5
    // gives 40 px at 105.
    const Case cases[] = {
        {box(0, 100, 300, 200), 20, QRectF(0, 80, 340, 240)},      // at the left edge: x stays 0, 40 wider
        {box(0, 0, 1190, 790), 20, QRectF(0, 0, 1200, 800)},       // never wider than the document
        {box(100, 100, 30, 30), -20, QRectF(120, 120, 1, 1)},      // contraction stops at 1 x 1
        {box(100, 100, 50, 50), -5, QRectF(105, 105, 40, 40)},
    };
    for (const Case& c : cases) {
        vl::setSelection(state, c.start);
        vl::RefineEdgeSettings settings;
        settings.contractExpand = c.c;
        // The feather is applied along with the contract or expand step and is checked in every
        // case.
        settings.feather = 3;
        vl::applyRefineEdge(state, settings);
        EXPECT_EQ(current(), c.expected) << c.c;
        EXPECT_EQ(state.selection->feather, 3);
    }
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Selection refined"));
}

// Growing and refining only rewrite a lasso's box. The drawn coverage follows the path, so it
// stays identical. Grow: 10 - 5 = 5 and 40 + 10 = 50. Refining by +10 moves x and y to -5, held at
// 0, with w = 50 + 20 = 70 and h = 40 + 20 = 60.
TEST_F(SelectionOps, GrowAndRefineChangeALassosBoxButNotItsOutline)
{
    vl::setSelection(state, triangle());
    const QImage before = coverage();
    vl::growSelection(state);
    EXPECT_EQ(current(), QRectF(5, 5, 50, 40));
    // Both images are converted to ARGB32 so that maxDiff compares pixels in the same format.
    EXPECT_EQ(vltest::maxDiff(coverage().convertToFormat(QImage::Format_ARGB32), before.convertToFormat(QImage::Format_ARGB32)), 0);
    vl::RefineEdgeSettings settings;
    settings.smooth = 0;
    settings.feather = 0;
    settings.contractExpand = 10;
    vl::applyRefineEdge(state, settings);
    EXPECT_EQ(current(), QRectF(0, 0, 70, 60));
    EXPECT_EQ(vltest::maxDiff(coverage().convertToFormat(QImage::Format_ARGB32), before.convertToFormat(QImage::Format_ARGB32)), 0);
}

// Each smoothing round doubles the point count, here 3 -> 6 -> 12. The box shrinks with the cut
// corners, so the top of the box moves past y = 10 and the tip at y = 40 is no longer reached.
TEST_F(SelectionOps, SmoothRoundsALassoAndLeavesRectanglesAlone)
{
    vl::setSelection(state, triangle());
    vl::smoothSelection(state);
    ASSERT_EQ(state.selection->path.size(), 12u); // two rounds of corner cutting
    // The corners are cut: the sharp tip (30, 40) is no longer reached.
    EXPECT_LT(state.selection->y + state.selection->h, 40);
    EXPECT_GT(state.selection->x, 10);
    vl::setSelection(state, box(1, 2, 3, 4));
    vl::smoothSelection(state);
    // A rectangle has no path to round, so it is left equal to its input but still reports
    // "Selection smoothed".
    EXPECT_EQ(*state.selection, box(1, 2, 3, 4));
    EXPECT_EQ(platform.toasts, (QStringList{"Selection smoothed", "Selection smoothed"}));
}

TEST_F(SelectionOps, RefineSmoothRoundsALasso)
{
    vl::setSelection(state, triangle());
    // Default settings give one round of smoothing (6 points from 3) and a feather of 1.
    vl::RefineEdgeSettings settings; // Smooth 2: one round
    vl::applyRefineEdge(state, settings);
    EXPECT_EQ(state.selection->path.size(), 6u);
    EXPECT_EQ(state.selection->feather, 1);
}

// Every command, whether called directly or through the registry, must give exactly its own
// message, leave no selection and add no history step beyond the one from SetUp.
TEST_F(SelectionOps, CommandsWithoutASelectionReportAndChangeNothing)
{
    struct Case {
        std::function<void()> run;
        const char* message;
    };
    const Case cases[] = {
        {[&] { vl::growSelection(state); }, "No selection"},
        {[&] { vl::shrinkSelection(state); }, "No selection"},
        {[&] { vl::smoothSelection(state); }, "No selection"},
        {[&] { vl::invertSelection(state); }, "No selection to invert"},
        {[&] { vl::saveSelectionAsChannel(state); }, "Make a selection first"},
        {[&] { vl::loadSelectionFromChannel(state); }, "No saved selections"},
        {[&] { vl::CommandRegistry::instance().run(state, "doFeather"); }, "No active selection"},
        {[&] { vl::CommandRegistry::instance().run(state, "applyRefineEdge"); }, "Make a selection first"},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that the comparison sees only that command's message.
        platform.toasts.clear();
        c.run();
        EXPECT_EQ(platform.toasts, QStringList{QString::fromLatin1(c.message)});
        EXPECT_FALSE(state.selection);
    }
    EXPECT_EQ(state.history.size(), 1u);
}

TEST_F(SelectionOps, FeatherTakesTheBoxValueOrFive)
{
    vl::setSelection(state, box(10, 10, 50, 50));
    // Empty, zero and non-numeric text all fall back to 5, and 500 is capped at 100; the returned
    // radius, the stored feather and the toast agree.
    const std::pair<const char*, int> cases[] = {{"12", 12}, {"", 5}, {"0", 5}, {"abc", 5}, {"500", 100}};
    for (const auto& [text, r] : cases) {
        EXPECT_EQ(vl::doFeather(state, QString::fromLatin1(text)), r) << text;
        EXPECT_EQ(state.selection->feather, r);
        EXPECT_EQ(platform.toasts.last(), QStringLiteral("Selection feathered: %1px").arg(r));
    }
}

// After inverting, a pixel outside the box (5, 5) is fully covered and one inside (30, 30) is not;
// a second invert clears the flag again.
TEST_F(SelectionOps, InverseFlipsTheCoverage)
{
    vl::setSelection(state, box(10, 10, 50, 50));
    vl::invertSelection(state);
    EXPECT_TRUE(state.selection->inverted);
    const QImage cov = coverage();
    EXPECT_EQ(qAlpha(cov.pixel(5, 5)), 255);
    EXPECT_EQ(qAlpha(cov.pixel(30, 30)), 0);
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Selection inverted"));
    vl::invertSelection(state);
    EXPECT_FALSE(state.selection->inverted);
}

// Undo and redo restore pixels only: a selection made after "Fill" survives undo, and one made
// after undo survives redo.
TEST_F(SelectionOps, UndoAndRedoLeaveTheSelection)
{
    vl::Layer& layer = state.layers[0];
    layer.canvas.fill(0xff000000u);
    vl::pushHistory(state, QStringLiteral("Fill"));
    vl::setSelection(state, box(1, 2, 30, 40));
    vl::undo(state);
    EXPECT_EQ(current(), QRectF(1, 2, 30, 40));
    vl::setSelection(state, box(5, 5, 5, 5));
    vl::redo(state);
    EXPECT_EQ(current(), QRectF(5, 5, 5, 5));
}

// Prompt replies are used in order. A cancel (nullopt) and an empty name both save nothing, and
// "Tri" saves. The fourth save has no reply left and takes the default name, here "Selection 2"
// for the second entry.
TEST_F(SelectionOps, SavedSelectionsKeepCopiesInOrderAndLoadByRow)
{
    vl::setSelection(state, triangle());
    platform.promptReplies = {std::nullopt, QString(), QStringLiteral("Tri")};
    vl::saveSelectionAsChannel(state); // cancelled
    vl::saveSelectionAsChannel(state); // empty
    EXPECT_TRUE(state.savedSelections.empty());
    vl::saveSelectionAsChannel(state);
    vl::setSelection(state, box(1, 1, 2, 2));
    vl::saveSelectionAsChannel(state); // the default name
    ASSERT_EQ(state.savedSelections.size(), 2u);
    EXPECT_EQ(state.savedSelections[0].name, QStringLiteral("Tri"));
    EXPECT_EQ(state.savedSelections[1].name, QStringLiteral("Selection 2"));
    EXPECT_EQ(platform.prompts.last(), QStringLiteral("Selection name:"));

    // A copy: changing the live selection leaves the saved one.
    vl::growSelection(state);
    // Saved entries hold their own value, so growing the live selection leaves entry 1 at its
    // original box.
    EXPECT_EQ(state.savedSelections[1].selection, box(1, 1, 2, 2));

    vl::clearSelection(state);
    // With no row given, the latest entry (row 1) is loaded; row 0 then brings back the triangle
    // with its path.
    vl::loadSelectionFromChannel(state);
    EXPECT_EQ(*state.selection, box(1, 1, 2, 2));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Loaded: Selection 2"));
    vl::loadSelectionFromChannel(state, 0);
    EXPECT_EQ(*state.selection, triangle());
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Loaded: Tri"));
}

TEST_F(SelectionOps, TheSelectionMovesWithTheLayerPastHalfAPixel)
{
    vl::setSelection(state, triangle());
    EXPECT_FALSE(vl::moveSelectionWithLayer(state, 0.4, -0.5));
    EXPECT_EQ(*state.selection, triangle());
    EXPECT_TRUE(vl::moveSelectionWithLayer(state, 3, -0.25));
    EXPECT_EQ(current(), QRectF(13, 9.75, 40, 30));
    EXPECT_EQ(state.selection->path[2], QPointF(33, 39.75));
}

// Creating a new document and switching tabs both drop any live selection.
TEST_F(SelectionOps, NewOpenedAndSwitchedDocumentsHaveNoSelection)
{
    vl::launchEditor(state);
    vl::setSelection(state, box(1, 1, 5, 5));
    vl::createNewDoc(state, {QStringLiteral("64"), QStringLiteral("48"), vl::NewDocBackground::White});
    EXPECT_FALSE(state.selection);
    vl::setSelection(state, box(1, 1, 5, 5));
    vl::switchTab(state, 0);
    EXPECT_FALSE(state.selection);
}

// A 3 x 2 box at scale 1 on an 8 x 4 grid sets 6 cells to 1. Cell (2, 1) is at index 1 * 8 + 2 =
// 10, and cell 0 lies outside the box.
TEST_F(SelectionOps, ClipToSelectionMaskIsOnePerSelectedPixel)
{
    vl::setSelection(state, box(2, 1, 3, 2));
    const std::vector<uint8_t> mask = vl::selectionToMaskScaled(state, 8, 4, 1);
    int set = 0;
    for (uint8_t v : mask)
        set += v;
    EXPECT_EQ(set, 6);
    EXPECT_EQ(mask[1 * 8 + 2], 1);
    EXPECT_EQ(mask[0], 0);
}

// --- colour range -------------------------------------------------------------

class ColorRange : public SelectionOps {
protected:
    void SetUp() override
    {
        SelectionOps::SetUp();
        // A red square at (300, 200)-(399, 279) on white.
        QImage& c = state.layers[0].canvas;
        // Writes pure red into columns 300 to 399 and rows 200 to 279 of the white background.
        for (int y = 200; y < 280; ++y)
            for (int x = 300; x < 400; ++x)
                c.setPixel(x, y, qRgb(255, 0, 0));
    }
};

// The sum of absolute RGB differences is compared with 3 x fuzziness: white gives 765 > 600 and is
// rejected, grey gives exactly 600 and is accepted whatever its alpha, and 601 is rejected.
TEST_F(ColorRange, MatchSumsTheChannelDifferences)
{
    const uint8_t white[4] = {255, 255, 255, 255};
    const uint8_t grey[4] = {200, 200, 200, 0};
    const uint8_t lighter[4] = {200, 200, 201, 255};
    EXPECT_FALSE(vl::colorRangeMatches(white, {0, 0, 0}, 200)); // 765 > 600
    EXPECT_TRUE(vl::colorRangeMatches(grey, {0, 0, 0}, 200));   // 600: accepted, alpha ignored
    EXPECT_FALSE(vl::colorRangeMatches(lighter, {0, 0, 0}, 200)); // 601
}

TEST_F(ColorRange, OkSelectsTheBoundingBoxOfTheMatches)
{
    // Red differs from (250, 10, 5) by 5 + 10 + 5 = 20 <= 30, while white is far outside, so only
    // the square matches.
    vl::applyColorRange(state, vl::Rgb{250, 10, 5}, 10);
    EXPECT_EQ(current(), QRectF(300, 200, 100, 80));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Color range selected"));
}

TEST_F(ColorRange, AMissingColourKeepsThePreviousSelection)
{
    vl::setSelection(state, box(7, 8, 9, 10));
    // No pixel matches pure blue, so the old selection stays but the message is still shown.
    vl::applyColorRange(state, vl::Rgb{0, 0, 255}, 40);
    EXPECT_EQ(current(), QRectF(7, 8, 9, 10));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Color range selected"));
    // Without a picked colour: nothing, not even the message.
    platform.toasts.clear();
    vl::applyColorRange(state, std::nullopt, 40);
    EXPECT_TRUE(platform.toasts.isEmpty());
}

TEST_F(ColorRange, PreviewIs200WideAndWhiteWhereTheDocumentMatches)
{
    // Height 800 * 200 / 1200 = 133.3 becomes 133. Preview x maps to document x * 6, so preview 49
    // reads 294 (white, black in the preview) and preview 50 reads 300 (red, white in the
    // preview).
    const QImage preview = vl::colorRangePreview(vl::documentComposite(state), vl::Rgb{255, 0, 0}, 40);
    ASSERT_EQ(preview.size(), QSize(200, 133));
    // s = 1/6: preview (55, 40) samples document (330, 240), inside the square.
    EXPECT_EQ(preview.pixel(55, 40), 0xffffffffu);
    EXPECT_EQ(preview.pixel(10, 10), 0xff000000u);
    EXPECT_EQ(preview.pixel(49, 40), 0xff000000u); // document (294, 240)
    EXPECT_EQ(preview.pixel(50, 40), 0xffffffffu); // document (300, 240)
}

TEST_F(ColorRange, TheCommandTakesAColourAndRefusesOtherText)
{
    auto& registry = vl::CommandRegistry::instance();
    // The colour arrives as hex text and the fuzziness as a number; exact red at fuzziness 5
    // selects the square.
    EXPECT_TRUE(registry.run(state, "applyColorRange", {{"color", "#ff0000"}, {"fuzziness", 5}}));
    EXPECT_EQ(current(), QRectF(300, 200, 100, 80));
    vl::clearSelection(state);
    // Text that does not parse as a colour is reported with the text itself and selects nothing.
    registry.run(state, "applyColorRange", {{"color", "red-ish"}});
    EXPECT_FALSE(state.selection);
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Not a colour: red-ish"));
}

TEST(ChannelThumbnails, SampleTheTopLeftAreaNearestPerChannel)
{
    // Channel 0 holds x, channel 1 holds y and channel 2 is a constant 77, so each thumbnail pixel
    // shows which area pixel it sampled.
    vl::PixelBlock area(200, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            uint8_t* p = area.at(x, y);
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 77;
            p[3] = 255;
        }
    const auto thumbs = vl::channelThumbnails(area);
    ASSERT_EQ(thumbs[0].size(), QSize(28, 20));
    // (tx, ty) = (7, 10) reads area (floor(7/28*200), floor(10/20*150)) = (50, 75).
    EXPECT_EQ(thumbs[0].pixel(7, 10), qRgb(50, 50, 50));
    EXPECT_EQ(thumbs[1].pixel(7, 10), qRgb(75, 75, 75));
    EXPECT_EQ(thumbs[2].pixel(27, 19), qRgb(77, 77, 77));
    // An empty block gives null thumbnails.
    EXPECT_TRUE(vl::channelThumbnails(vl::PixelBlock()).front().isNull());
}

} // namespace
