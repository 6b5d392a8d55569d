// Launching the editor, the New Document dialog and the new-document
// sequence, tabs made on the way, the way back to the welcome screen and the
// unsaved-changes flag.
#include "core/recording_listener.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace vl;
using vltest::storedPixel;

namespace {

// Each test starts from a default EditorState, whose layer stack is empty, with only the fake
// platform and the recording listener attached.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.platform = &platform;
        state.listener = &listener;
    }

    // Every pixel of `img` stores `c`.
    static bool uniform(const QImage& img, vltest::Rgba c)
    {
        // Returns true for an image with no pixels; otherwise it stops at the first pixel that
        // differs from `c`.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (storedPixel(img, x, y) != c)
                    return false;
        return true;
    }

    vltest::FakePlatform platform;
    vltest::RecordingListener listener;
    EditorState state;
};

} // namespace

TEST_F(Lifecycle, LaunchWithAnEmptyStackMakesAWhiteBackground)
{
    state.tool = QStringLiteral("brush");
    state.fgColor = QStringLiteral("#123456");
    // With no layers, launching builds the default 1200×800 white Background and records it as the
    // only step. It also resets the tool to move and the foreground colour to white, opens one
    // Untitled tab and asks the shell to fit the view once.
    launchEditor(state);

    EXPECT_EQ(state.screen, Screen::Editor);
    ASSERT_EQ(state.layers.size(), 1u);
    const Layer& bg = state.layers[0];
    EXPECT_EQ(bg.name, QStringLiteral("Background"));
    EXPECT_EQ(bg.canvas.size(), QSize(1200, 800));
    EXPECT_TRUE(uniform(bg.canvas, {255, 255, 255, 255}));
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history[0].label, QStringLiteral("New Document"));
    EXPECT_EQ(state.historyIdx, 0);
    EXPECT_EQ(state.tool, QStringLiteral("move"));
    EXPECT_EQ(state.fgColor, QStringLiteral("#ffffff"));
    ASSERT_EQ(state.projects.size(), 1u);
    EXPECT_EQ(state.projects[0].name, QStringLiteral("Untitled"));
    EXPECT_EQ(state.activeTabIdx, 0);
    EXPECT_EQ(listener.fits, 1);
    EXPECT_GE(listener.canvasSizes, 1);
}

TEST_F(Lifecycle, NewDocumentBackgroundsAndTabNames)
{
    launchEditor(state);
    // Each case makes a 64×48 document on top of the earlier ones, so tab numbers run on from the
    // launch tab: 2, 3, 4.
    struct Case { NewDocBackground bg; vltest::Rgba pixel; QString tab; };
    const Case cases[] = {
        {NewDocBackground::Transparent, {0, 0, 0, 0}, QStringLiteral("Untitled 2")},
        {NewDocBackground::Black, {0, 0, 0, 255}, QStringLiteral("Untitled 3")},
        {NewDocBackground::White, {255, 255, 255, 255}, QStringLiteral("Untitled 4")},
    };
    int tabs = 1;
    for (const Case& c : cases) {
        createNewDoc(state, {QStringLiteral("64"), QStringLiteral("48"), c.bg});
        ++tabs;
        // A new document replaces the live layers and history with one Background layer and one
        // New Document step. The new tab's own record holds the layer but an empty history.
        ASSERT_EQ(state.layers.size(), 1u);
        EXPECT_EQ(state.layers[0].name, QStringLiteral("Background"));
        EXPECT_EQ(state.layers[0].canvas.size(), QSize(64, 48));
        EXPECT_TRUE(uniform(state.layers[0].canvas, c.pixel)) << c.tab.toStdString();
        EXPECT_EQ(state.docW, 64);
        EXPECT_EQ(state.docH, 48);
        ASSERT_EQ(state.history.size(), 1u);
        EXPECT_EQ(state.history[0].label, QStringLiteral("New Document"));
        ASSERT_EQ(int(state.projects.size()), tabs);
        EXPECT_EQ(state.activeTabIdx, tabs - 1);
        EXPECT_EQ(state.projects.back().name, c.tab);
        EXPECT_EQ(state.projects.back().layers.size(), 1u);
        EXPECT_TRUE(state.projects.back().history.empty());
    }
    // The first document was parked in its tab when the second was made.
    EXPECT_EQ(state.projects[0].name, QStringLiteral("Untitled"));
    // The first tab keeps its own 1200×800 layer and size, although the live document is now
    // 64×48.
    ASSERT_EQ(state.projects[0].layers.size(), 1u);
    EXPECT_EQ(state.projects[0].layers[0].canvas.size(), QSize(1200, 800));
    EXPECT_EQ(state.projects[0].docW, 1200);
}

TEST_F(Lifecycle, ParkedTabKeepsTheStateWhenLeft)
{
    launchEditor(state);
    // 0xff0000ff is opaque blue in ARGB32 and reads back as {0, 0, 255, 255}. The zoom is set so
    // the parked tab can be checked for view state as well.
    state.layers[0].canvas.fill(0xff0000ffu);
    state.zoom = 3;
    // Empty size fields fall back to the default size.
    createNewDoc(state, {QString(), QString(), NewDocBackground::White});
    const TabEntry& parked = state.projects[0];
    EXPECT_EQ(storedPixel(parked.layers[0].canvas, 0, 0), (vltest::Rgba{0, 0, 255, 255}));
    EXPECT_EQ(parked.zoom, 3);
    // Later painting of the new document does not reach the parked one.
    state.layers[0].canvas.fill(0u);
    // The parked pixels survive a fill of the live layer, so the tab holds pixel data of its own.
    EXPECT_EQ(storedPixel(parked.layers[0].canvas, 0, 0), (vltest::Rgba{0, 0, 255, 255}));
}

TEST_F(Lifecycle, TypedSizesFallBackOrAreRefusedOutsideTheLimits)
{
    launchEditor(state);
    struct Case { QString w, h; int ew, eh; bool made; };
    // Empty or unparseable fields fall back to 1200×800. A leading space, a trailing unit, a
    // fraction (12.9 becomes 12) and a plus sign still parse. 16384 is the largest side accepted;
    // zero, negative, 16385 and overflowing numbers are refused.
    const Case cases[] = {
        {"", "", 1200, 800, true},
        {"abc", "x9", 1200, 800, true},
        {" 640", "480px", 640, 480, true},
        {"12.9", "+7", 12, 7, true},
        {"16000", "9000", 16000, 9000, true},
        {"16384", "1", 16384, 1, true},
        {"0", "-5", 0, 0, false},
        {"16385", "10", 0, 0, false},
        {"99999", "123456789012345", 0, 0, false},
    };
    for (const Case& c : cases) {
        // Labels any failure with the typed pair, for example 16385x10.
        SCOPED_TRACE((c.w + u'x' + c.h).toStdString());
        const size_t tabs = state.projects.size();
        const int w = state.docW, h = state.docH;
        // Cleared each round, so the toast count belongs to this call alone.
        platform.toasts.clear();
        // The return value tells whether a document was made.
        EXPECT_EQ(createNewDoc(state, {c.w, c.h, NewDocBackground::Transparent}), c.made);
        if (c.made) {
            EXPECT_EQ(state.docW, c.ew);
            EXPECT_EQ(state.docH, c.eh);
            EXPECT_EQ(state.layers[0].canvas.size(), QSize(c.ew, c.eh));
            EXPECT_TRUE(platform.toasts.isEmpty());
        } else {
            // Nothing changes, and the user hears why.
            EXPECT_EQ(state.projects.size(), tabs);
            EXPECT_EQ(state.docW, w);
            EXPECT_EQ(state.docH, h);
            ASSERT_EQ(platform.toasts.size(), 1);
            EXPECT_TRUE(platform.toasts[0].startsWith(QStringLiteral("Image"))) << platform.toasts[0].toStdString();
        }
    }
}

TEST_F(Lifecycle, SequenceClampsTheRequestedSize)
{
    launchEditor(state);
    NewDocumentRequest r;
    // Unlike typed sizes, the sequence clamps out-of-range numbers instead of refusing them: width
    // 0 becomes 1 and height 100000 becomes kMaxDocSide.
    r.width = 0;
    r.height = 100000;
    r.firstLayer = Layer(QStringLiteral("Collage"), 10, 10);
    // After launch tabCounter is 1, so this name comes out as Collage 2.
    r.tabName = QStringLiteral("Collage %1").arg(state.tabCounter + 1);
    r.historyLabel = QStringLiteral("Auto-Collage");
    runNewDocumentSequence(state, std::move(r));
    EXPECT_EQ(state.docW, 1);
    EXPECT_EQ(state.docH, kMaxDocSide);
    EXPECT_EQ(state.projects.back().name, QStringLiteral("Collage 2"));
    EXPECT_EQ(state.history.back().label, QStringLiteral("Auto-Collage"));
    // The counter is shared: the next dialog document takes the next number.
    createNewDoc(state, {"10", "10", NewDocBackground::White});
    EXPECT_EQ(state.projects.back().name, QStringLiteral("Untitled 3"));
}

TEST_F(Lifecycle, SequenceFromTheWelcomeScreenMakesOneTab)
{
    // Run straight from the welcome screen, with no launch before it, the sequence switches to the
    // editor and makes exactly one tab, counting it as the first.
    NewDocumentRequest r;
    r.width = 30;
    r.height = 20;
    r.firstLayer = Layer(QStringLiteral("photo.png"), 30, 20);
    r.tabName = QStringLiteral("photo");
    r.historyLabel = QStringLiteral("Open Image");
    runNewDocumentSequence(state, std::move(r));

    EXPECT_EQ(state.screen, Screen::Editor);
    ASSERT_EQ(state.projects.size(), 1u);
    EXPECT_EQ(state.projects[0].name, QStringLiteral("photo"));
    EXPECT_EQ(state.tabCounter, 1);
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, QStringLiteral("photo.png"));
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history[0].label, QStringLiteral("Open Image"));
}

TEST_F(Lifecycle, DialogFromTheWelcomeScreenNumbersTabsOnce)
{
    // The first document takes over the first tab; its number is still used.
    createNewDoc(state, {"10", "10", NewDocBackground::White});
    createNewDoc(state, {"10", "10", NewDocBackground::White});
    ASSERT_EQ(state.projects.size(), 2u);
    EXPECT_EQ(state.projects[0].name, QStringLiteral("Untitled 2"));
    EXPECT_EQ(state.projects[1].name, QStringLiteral("Untitled 3"));
}

TEST_F(Lifecycle, BackToLandingAndRelaunchKeepsTheDocument)
{
    launchEditor(state);
    // 0xff00ff00 is opaque green. The Fill step gives the document a second history entry that
    // must survive the trip.
    state.layers[0].canvas.fill(0xff00ff00u);
    pushHistory(state, QStringLiteral("Fill"));
    const uint64_t id = state.layers[0].id();

    // Leaving for the welcome screen closes open menus once but keeps layers, history and tabs.
    backToLanding(state);
    EXPECT_EQ(state.screen, Screen::Welcome);
    EXPECT_EQ(listener.menusClosed, 1);
    // Relaunching with a non-empty stack reuses the existing layer, with the same id and pixels,
    // instead of building a new Background.
    launchEditor(state);

    EXPECT_EQ(state.screen, Screen::Editor);
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].id(), id);
    EXPECT_EQ(storedPixel(state.layers[0].canvas, 3, 3), (vltest::Rgba{0, 255, 0, 255}));
    ASSERT_EQ(state.history.size(), 2u);
    EXPECT_EQ(state.history[1].label, QStringLiteral("Fill"));
    EXPECT_EQ(state.projects.size(), 1u);
}

TEST_F(Lifecycle, UnsavedChangesNeedDirtyAndHistory)
{
    // Unsaved changes need both the dirty flag and at least one history entry. Once launch has
    // recorded its step, the earlier dirty flag counts.
    EXPECT_FALSE(hasUnsavedChanges(state));
    markDirty(state);
    EXPECT_FALSE(hasUnsavedChanges(state)); // nothing recorded yet
    launchEditor(state);
    EXPECT_TRUE(hasUnsavedChanges(state));
    // markClean clears the flag until the next recorded step sets it again.
    markClean(state);
    EXPECT_FALSE(hasUnsavedChanges(state));
    pushHistory(state, QStringLiteral("Brush"));
    EXPECT_TRUE(hasUnsavedChanges(state));
}

TEST(DocumentPresets, ListTheDialogButtons)
{
    const auto& presets = documentPresets();
    // The test addresses presets by position, so the order of the twelve entries is part of what
    // it checks.
    ASSERT_EQ(presets.size(), 12u);
    EXPECT_EQ(presets.front().label, QStringLiteral("HD 1920×1080"));
    EXPECT_EQ(presets[8].label, QStringLiteral("Letter 8.5×11\""));
    EXPECT_EQ(presets[8].w, 2550);
    EXPECT_EQ(presets[8].h, 3300);
    EXPECT_EQ(presets[9].label, QStringLiteral("A4"));
    EXPECT_EQ(presets[9].h, 3508);
    EXPECT_EQ(presets.back().label, QStringLiteral("Small 800×600"));
}
