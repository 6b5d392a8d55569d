// Before/After: each document keeps the picture it was opened with.
#include "core/recording_listener.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include "editor/core/editor_state.h"
#include "editor/core/platform.h"
#include "editor/core/project_tabs.h"
#include "editor/imaging/before_after.h"
#include "editor/io/raster_import.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

using namespace vl;
using vltest::FakePlatform;
using vltest::RecordingListener;

// Encodes a 6 x 4 solid-colour PNG in memory and wraps it as a chosen file of type image/png, as
// if the user had picked it.
ChosenFile png(const char* name, vltest::Rgba colour)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    vltest::solid(6, 4, colour).save(&buf, "PNG");
    return ChosenFile{QString::fromLatin1(name), QStringLiteral("image/png"), bytes};
}

class BeforeAfter : public ::testing::Test {
protected:
    BeforeAfter()
    {
        state.platform = &platform;
        state.listener = &listener;
    }
    vltest::DataDir data;
    EditorState state;
    FakePlatform platform;
    RecordingListener listener;
};

// With no tab opened from an image there is no snapshot: the call fails, says why, and leaves the
// flag clear.
TEST_F(BeforeAfter, NothingToCompareWithoutAnOpenedImage)
{
    EXPECT_FALSE(showBefore(state));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("No original to compare — open an image first"));
    EXPECT_FALSE(state.showingBefore);
}

TEST_F(BeforeAfter, EachDocumentKeepsItsOwnPicture)
{
    ASSERT_TRUE(openImageFile(state, png("red.png", {255, 0, 0, 255})));
    const int redTab = state.activeTabIdx;
    // Painting over the opened layer must not touch the snapshot, which is checked to be red again
    // after switching back.
    state.layers[0].canvas.fill(qRgba(0, 0, 0, 255)); // edited after opening
    // Opening a second file makes a new active tab, and that tab's snapshot is blue.
    ASSERT_TRUE(openImageFile(state, png("blue.png", {0, 0, 255, 255})));
    ASSERT_NE(state.activeTabIdx, redTab);
    ASSERT_TRUE(beforeSnapshot(state));
    EXPECT_EQ(vltest::pixel(*beforeSnapshot(state), 1, 1), (vltest::Rgba{0, 0, 255, 255}));

    switchTab(state, redTab);
    const QImage* before = beforeSnapshot(state);
    ASSERT_TRUE(before);
    EXPECT_EQ(vltest::pixel(*before, 1, 1), (vltest::Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(showBefore(state));
    EXPECT_TRUE(state.showingBefore);
    // Showing the picture as it is now clears the flag again.
    showAfter(state);
    EXPECT_FALSE(state.showingBefore);
}

// A tab made blank has no opened picture, even when another tab has one.
TEST_F(BeforeAfter, NewBlankTabHasNoOriginal)
{
    ASSERT_TRUE(openImageFile(state, png("red.png", {255, 0, 0, 255})));
    newTab(state);
    EXPECT_FALSE(beforeSnapshot(state));
    EXPECT_FALSE(showBefore(state));
}

} // namespace
