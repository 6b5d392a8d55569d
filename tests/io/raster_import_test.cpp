// Tests of Open Image and Place Image as Layer: the fit rule, the new tab and
// history of an opened image, placed layers, and files that are skipped.
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/platform.h"
#include "editor/core/project_tabs.h"
#include "editor/io/project_layer_codec.h"
#include "editor/io/raster_import.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace vl;
using vltest::solid;

namespace {

ChosenFile pngFile(const QString& name, int w, int h)
{
    // The media type is always PNG whatever the name, so tests can vary the name or override the
    // type alone.
    return ChosenFile{name, QStringLiteral("image/png"), encodePng(solid(w, h, {200, 100, 50, 255}))};
}

} // namespace

TEST(RasterImport, FitRule)
{
    const struct {
        int w, h, docW, docH;
        PlacedRect expected;
    } cases[] = {
        {4000, 1000, 1200, 800, {120, 280, 960, 240}},
        {200, 100, 1200, 800, {500, 350, 200, 100}},
        {1200, 800, 1200, 800, {0, 0, 1200, 800}},
        {1300, 10, 1200, 800, {120, 397, 960, 7}}, // 1300 x 0.7385 = 960; 10 x 0.7385 = 7.38
        {1, 5000, 100, 100, {50, 10, 1, 80}},      // never below one pixel
    };
    for (const auto& c : cases) {
        const PlacedRect r = fitRule(c.w, c.h, c.docW, c.docH);
        EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(r.height, c.expected.height) << c.w << "x" << c.h;
    }
    // Only the last extension is removed; a name without one stays whole.
    EXPECT_EQ(nameWithoutExtension(QStringLiteral("photo.final.png")), QStringLiteral("photo.final"));
    EXPECT_EQ(nameWithoutExtension(QStringLiteral("README")), QStringLiteral("README"));
}

TEST(RasterImport, OpenImageMakesANewDocumentInANewTab)
{
    EditorState s;
    vltest::FakePlatform platform;
    s.platform = &platform;
    launchEditor(s);
    const QString firstId = activeProjectId(s);

    // Queues one chooser reply holding one file; openFile consumes it.
    platform.chooserReplies.push_back({pngFile(QStringLiteral("photo.final.png"), 90, 40)});
    openFile(s);
    EXPECT_EQ(s.docW, 90);
    EXPECT_EQ(s.docH, 40);
    ASSERT_EQ(s.layers.size(), 1u);
    EXPECT_EQ(s.layers[0].name, QStringLiteral("photo.final.png"));
    EXPECT_EQ(vltest::pixel(s.layers[0].canvas, 5, 5), (vltest::Rgba{200, 100, 50, 255}));
    ASSERT_EQ(s.projects.size(), 2u);
    EXPECT_EQ(s.activeTabIdx, 1);
    EXPECT_EQ(s.projects[1].name, QStringLiteral("photo.final"));
    // The previous document keeps its own single layer while the new tab is active.
    EXPECT_EQ(s.projects[0].layers.size(), 1u); // the first document was parked
    ASSERT_EQ(s.history.size(), 1u);
    EXPECT_EQ(s.history[0].label, QStringLiteral("Open Image"));
    EXPECT_NE(activeProjectId(s), firstId);
    EXPECT_EQ(projectIdAt(s, 0), firstId);

    // From the welcome screen with no tabs: the image's tab is the first one.
    EditorState w;
    ASSERT_TRUE(openImageFile(w, pngFile(QStringLiteral("a.png"), 8, 8)));
    EXPECT_EQ(w.screen, Screen::Editor);
    ASSERT_EQ(w.projects.size(), 1u);
    EXPECT_EQ(w.projects[0].name, QStringLiteral("a"));
}

TEST(RasterImport, UndecodableFilesChangeNothing)
{
    EditorState s;
    vltest::FakePlatform platform;
    s.platform = &platform;
    launchEditor(s);
    const ChosenFile junk{QStringLiteral("x.png"), QStringLiteral("image/png"), QByteArray("not an image")};
    EXPECT_FALSE(openImageFile(s, junk));
    EXPECT_FALSE(placeImageFile(s, junk));
    // Valid PNG bytes under a text media type are refused by type, before decoding.
    ChosenFile text = pngFile(QStringLiteral("notes.txt"), 4, 4);
    text.mediaType = QStringLiteral("text/plain");
    EXPECT_FALSE(placeImageFile(s, text));
    EXPECT_EQ(s.layers.size(), 1u);
    EXPECT_EQ(s.projects.size(), 1u);
    // Layers, tabs and history keep what launchEditor left.
    EXPECT_EQ(s.history.size(), 1u);
    // Each refusal says why.
    EXPECT_EQ(platform.toasts, (QStringList{
        QStringLiteral("Cannot open x.png: unsupported image format"),
        QStringLiteral("Cannot open x.png: unsupported image format"),
        QStringLiteral("Cannot open notes.txt: not an image file"),
    }));
}

// Files that cannot be opened say why, and leave the document as it was.
TEST(RasterImport, RefusedFilesSayWhy)
{
    const ChosenFile png = pngFile(QStringLiteral("ok.png"), 30, 20);
    ChosenFile truncated = png;
    truncated.name = QStringLiteral("cut.png");
    // Dropping the last 30 bytes leaves the start valid but the file incomplete.
    truncated.bytes.chop(30);
    ChosenFile mislabelled{QStringLiteral("photo.jpg"), QStringLiteral("image/jpeg"), QByteArray("GIF? no, plain text")};
    // One pixel over the side limit; the toast below shows the limit is 16384.
    const ChosenFile wide = pngFile(QStringLiteral("wide.png"), kMaxDocSide + 1, 2);
    // A header claiming 100000 x 100000 pixels: refused before decoding.
    QByteArray lying = png.bytes;
    const uchar side[4] = {0x00, 0x01, 0x86, 0xa0};
    lying.replace(16, 4, reinterpret_cast<const char*>(side), 4);
    lying.replace(20, 4, reinterpret_cast<const char*>(side), 4);
    const struct {
        ChosenFile file;
        const char* toastStart;
    } cases[] = {
        {truncated, "Cannot open cut.png: the file is damaged or incomplete"},
        {mislabelled, "Cannot open photo.jpg: unsupported image format"},
        {wide, "Cannot open wide.png: image too large: 16385 × 2 px"},
        {{QStringLiteral("huge.png"), QStringLiteral("image/png"), lying}, "Cannot open huge.png: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.name.toStdString());
        EditorState s;
        vltest::FakePlatform platform;
        s.platform = &platform;
        launchEditor(s);
        // Each file goes through both entry points, which is why two toasts are expected and the
        // document must still be the launch default of 1200 wide.
        EXPECT_FALSE(openImageFile(s, c.file));
        EXPECT_FALSE(openImageOnWelcome(s, c.file));
        EXPECT_EQ(s.layers.size(), 1u);
        EXPECT_EQ(s.docW, 1200);
        EXPECT_EQ(s.history.size(), 1u);
        ASSERT_EQ(platform.toasts.size(), 2);
        EXPECT_TRUE(platform.toasts[0].startsWith(QString::fromUtf8(c.toastStart))) << platform.toasts[0].toStdString();
    }
}

TEST(RasterImport, PlaceImagesAsCentredTopLayers)
{
    EditorState s;
    vltest::FakePlatform platform;
    s.platform = &platform;
    launchEditor(s); // 1200 x 800
    platform.chooserReplies.push_back(
        {pngFile(QStringLiteral("wide.png"), 4000, 1000), pngFile(QStringLiteral("small.jpg.png"), 200, 100)});
    placeImage(s);
    ASSERT_EQ(s.layers.size(), 3u);
    // The last placed file ends up at index 0, the top, with the first below it.
    const Layer& small = s.layers[0];
    EXPECT_EQ(small.name, QStringLiteral("small.jpg"));
    EXPECT_EQ(small.canvas.size(), QSize(200, 100));
    EXPECT_EQ(small.x, 500);
    EXPECT_EQ(small.y, 350);
    const Layer& wide = s.layers[1];
    EXPECT_EQ(wide.canvas.size(), QSize(960, 240));
    EXPECT_EQ(wide.x, 120);
    EXPECT_EQ(wide.y, 280);
    // The centre of the scaled canvas still carries the source colour.
    EXPECT_EQ(vltest::pixel(wide.canvas, 480, 120), (vltest::Rgba{200, 100, 50, 255}));
    EXPECT_EQ(s.activeLayerIdx, 0);
    ASSERT_EQ(s.history.size(), 3u);
    // History labels use the name without its extension, in placement order.
    EXPECT_EQ(s.history[1].label, QStringLiteral("Place \"wide\""));
    EXPECT_EQ(s.history[2].label, QStringLiteral("Place \"small.jpg\""));
}

TEST(RasterImport, ImageDroppedOnTheWelcomeScreenTakesTheActiveTab)
{
    EditorState s;
    launchEditor(s);
    // Back on the welcome screen, the project still exists and is active.
    backToLanding(s);
    const QString oldId = activeProjectId(s);
    ASSERT_TRUE(openImageOnWelcome(s, pngFile(QStringLiteral("scan.v2.png"), 30, 20)));
    EXPECT_EQ(s.screen, Screen::Editor);
    // The dropped image replaces the active tab's project instead of adding a tab.
    ASSERT_EQ(s.projects.size(), 1u); // no new tab, no snapshot
    EXPECT_EQ(s.projects[0].name, QStringLiteral("scan.v2"));
    EXPECT_EQ(s.docW, 30);
    EXPECT_EQ(s.layers[0].name, QStringLiteral("scan.v2.png"));
    EXPECT_EQ(s.history.back().label, QStringLiteral("Open Image"));
    EXPECT_NE(activeProjectId(s), oldId);
    ChosenFile text = pngFile(QStringLiteral("a.txt"), 2, 2);
    text.mediaType = QStringLiteral("text/plain");
    // A text media type is refused here too.
    EXPECT_FALSE(openImageOnWelcome(s, text));
}
