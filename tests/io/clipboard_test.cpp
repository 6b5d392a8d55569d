// Tests of cut, copy and paste (the selection's shape and place kept, whole
// layers cloned), the system clipboard in both directions, and dropped
// image files as one history step.
#include "editor/core/command_registry.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/platform.h"
#include "editor/core/project_tabs.h"
#include "editor/io/clipboard.h"
#include "editor/io/image_decoder.h"
#include "editor/io/project_layer_codec.h"
#include "io_test_data.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace vl;
using vltest::Rgba;

namespace {

// A 200 x 100 document whose only layer "Photo" holds a pattern that
// differs at every pixel; the system clipboard starts empty.
struct Editor : vltest::TestEditor {
    // Clearing matters because paste prefers an image on the system clipboard; a PNG left by an
    // earlier test would otherwise be pasted instead of the editor's own clipboard.
    explicit Editor(int w = 200, int h = 100) : TestEditor(w, h)
    {
        s.layers[0].name = QStringLiteral("Photo");
        s.layers[0].canvas = pattern(w, h);
        QGuiApplication::clipboard()->clear();
    }
    // Pixel (x, y) is (x, y, 3x + y) modulo 256, so within 256 x 256 no two pixels are equal and
    // any shifted copy is noticed.
    static QImage pattern(int w, int h)
    {
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, qRgb(x & 255, y & 255, (x * 3 + y) & 255));
        return img;
    }
    // The assertion inside a void helper ends only the helper on failure; the test body continues.
    void run(const char* id) { ASSERT_TRUE(CommandRegistry::instance().run(s, QString::fromLatin1(id))); }
};

// Builds a selection of the given type from its bounding box; every other selection field keeps
// its default.
Selection shape(const char* type, double x, double y, double w, double h)
{
    Selection sel;
    sel.type = QString::fromLatin1(type);
    sel.x = x;
    sel.y = y;
    sel.w = w;
    sel.h = h;
    return sel;
}

} // namespace

TEST(Clipboard, CopyAndPasteKeepTheSelectionsShapeAndPlace)
{
    Editor e;
    setSelection(e.s, shape("ellipse", 40, 20, 80, 60));
    const size_t steps = e.s.history.size();
    e.run("ctxCopy");
    EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("Copied to clipboard"));
    EXPECT_EQ(e.s.history.size(), steps); // a copy is no step
    ASSERT_TRUE(e.s.clipboard);
    EXPECT_TRUE(e.s.clipboard->fromSelection);
    // The clipboard holds only the 80 x 60 box with its document position (40, 20), not the whole
    // layer.
    EXPECT_EQ(QRect(QPoint(e.s.clipboard->sx, e.s.clipboard->sy), e.s.clipboard->canvas.size()), QRect(40, 20, 80, 60));

    // Paste adds a document-sized layer on top, holding the cut-out at its old place.
    e.run("ctxPaste");
    ASSERT_EQ(e.s.layers.size(), 2u);
    const Layer& pasted = e.s.layers[0];
    EXPECT_EQ(pasted.name, QStringLiteral("Photo (pasted)"));
    EXPECT_EQ(pasted.canvas.size(), QSize(200, 100));
    EXPECT_EQ(e.s.activeLayerIdx, 0);
    EXPECT_FALSE(e.s.selection); // pasting clears the selection
    EXPECT_EQ(e.s.history.back().label, QStringLiteral("Paste"));
    EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("Pasted: Photo"));
    // The source layer moved down to index 1 when the paste went on top.
    const QImage& source = e.s.layers[1].canvas;
    // Inside the ellipse: the very pixels beneath; its box's corners and
    // everything outside the box: transparent.
    for (QPoint p : {QPoint(80, 50), QPoint(60, 40), QPoint(100, 60)})
        EXPECT_EQ(vltest::storedPixel(pasted.canvas, p.x(), p.y()), vltest::storedPixel(source, p.x(), p.y())) << p.x();
    // (41, 21) and (118, 78) lie inside the box near its corners but outside the ellipse; (10, 10)
    // and (150, 50) lie outside the box.
    for (QPoint p : {QPoint(41, 21), QPoint(118, 78), QPoint(10, 10), QPoint(150, 50)})
        EXPECT_EQ(vltest::storedPixel(pasted.canvas, p.x(), p.y())[3], 0) << p.x();

    // The clipboard keeps its content: a second paste adds another copy.
    e.run("ctxPaste");
    EXPECT_EQ(e.s.layers.size(), 3u);
}

TEST(Clipboard, CutWithoutSelectionEmptiesTheLayerAndPasteBringsItBack)
{
    Editor e;
    Layer& l = e.s.layers[0];
    // Offset, opacity and blend mode are set away from their defaults so the paste has to carry
    // each of them back.
    l.x = 7;
    l.y = -3;
    l.opacity = 0.5;
    l.blendMode = QStringLiteral("multiply");
    const QImage original = l.canvas;
    e.run("ctxCut");
    EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("Cut to clipboard"));
    EXPECT_EQ(e.s.history.back().label, QStringLiteral("Cut"));
    // Cut clears the pixels but keeps the layer and its name.
    ASSERT_EQ(e.s.layers.size(), 1u);
    EXPECT_EQ(e.s.layers[0].name, QStringLiteral("Photo"));
    EXPECT_EQ(vltest::storedPixel(e.s.layers[0].canvas, 50, 50), (Rgba{0, 0, 0, 0}));

    // With no selection the clipboard holds the layer itself, so the paste is a clone: same
    // offset, opacity, blend mode and pixels.
    e.run("ctxPaste");
    ASSERT_EQ(e.s.layers.size(), 2u);
    const Layer& back = e.s.layers[0];
    EXPECT_EQ(back.name, QStringLiteral("Photo (pasted)"));
    EXPECT_EQ(back.x, 7);
    EXPECT_EQ(back.y, -3);
    EXPECT_EQ(back.opacity, 0.5);
    EXPECT_EQ(back.blendMode, QStringLiteral("multiply"));
    EXPECT_EQ(vltest::maxDiff(back.canvas, original), 0);
}

TEST(Clipboard, CutOutStartsAtTheSelectionsPlaceInTheLayer)
{
    // A 120 x 80 layer at (100, 50) in a 400 x 300 document, so document and layer coordinates
    // differ.
    Editor e(400, 300);
    Layer& l = e.s.layers[0];
    l.canvas = Editor::pattern(120, 80);
    l.x = 100;
    l.y = 50;
    // Document box (120, 60)..(150, 80) minus the layer offset (100, 50) is layer box (20,
    // 10)..(50, 30).
    setSelection(e.s, shape("rect", 120, 60, 30, 20));
    e.run("ctxCut");
    ASSERT_TRUE(e.s.clipboard);
    const QImage& cut = e.s.clipboard->canvas;
    ASSERT_EQ(cut.size(), QSize(30, 20));
    // The cut's first pixel is thus layer pixel (20, 10) and its last, (29, 19), is layer pixel
    // (49, 29).
    EXPECT_EQ(vltest::storedPixel(cut, 0, 0), vltest::storedPixel(Editor::pattern(120, 80), 20, 10));
    EXPECT_EQ(vltest::storedPixel(cut, 29, 19), vltest::storedPixel(Editor::pattern(120, 80), 49, 29));
    // The cut cleared exactly the selected part of the layer.
    EXPECT_EQ(vltest::storedPixel(e.s.layers[0].canvas, 25, 15)[3], 0);
    // Columns 19 and 50 lie just outside the layer box's columns 20..49 and keep full alpha.
    EXPECT_EQ(vltest::storedPixel(e.s.layers[0].canvas, 19, 15)[3], 255);
    EXPECT_EQ(vltest::storedPixel(e.s.layers[0].canvas, 50, 15)[3], 255);
}

TEST(Clipboard, RefusalsChangeNothing)
{
    Editor e;
    // With the editor clipboard emptied and the system clipboard cleared by the constructor, there
    // is nothing to paste.
    e.s.clipboard.reset();
    e.run("ctxPaste");
    EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("Nothing to paste"));
    EXPECT_EQ(e.s.layers.size(), 1u);

    // A locked layer makes cut refuse.
    e.s.layers[0].locked = true;
    setSelection(e.s, shape("rect", 0, 0, 10, 10));
    const QImage before = e.s.layers[0].canvas;
    const size_t steps = e.s.history.size();
    e.run("ctxCut");
    EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("Layer is locked"));
    EXPECT_EQ(vltest::maxDiff(e.s.layers[0].canvas, before), 0);
    EXPECT_EQ(e.s.history.size(), steps);
    // A refused cut also leaves the editor clipboard empty.
    EXPECT_FALSE(e.s.clipboard);
}

TEST(Clipboard, ClipboardSurvivesTabSwitches)
{
    Editor e;
    setSelection(e.s, shape("rect", 10, 10, 20, 20));
    e.run("ctxCopy");
    // The clipboard lives in the editor state, not in the project, so it reaches the new tab.
    newTab(e.s);
    ASSERT_EQ(e.s.projects.size(), 2u);
    const size_t layers = e.s.layers.size();
    e.run("ctxPaste");
    ASSERT_EQ(e.s.layers.size(), layers + 1);
    // The copied box 10..30 covers (15, 15), and the pasted layer keeps the copy at the same
    // document position.
    EXPECT_EQ(vltest::storedPixel(e.s.layers[0].canvas, 15, 15), vltest::storedPixel(Editor::pattern(200, 100), 15, 15));
}

TEST(Clipboard, CopiesReachTheSystemClipboardAsPng)
{
    Editor e;
    setSelection(e.s, shape("rect", 5, 6, 30, 20));
    e.run("ctxCopy");
    // Copy also places PNG bytes on the system clipboard, which decode to exactly the clipboard's
    // cut-out.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    ASSERT_TRUE(mime->hasFormat(QStringLiteral("image/png")));
    const DecodedImage png = decodeImage(mime->data(QStringLiteral("image/png")));
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(vltest::maxDiff(png.image, e.s.clipboard->canvas), 0);

    // Our own copy on the system clipboard pastes as the shaped cut-out.
    e.run("ctxPaste");
    // Because the system clipboard's PNG is the editor's own copy, paste uses the shaped cut-out
    // and its name, not "Pasted Image".
    EXPECT_EQ(e.s.layers[0].name, QStringLiteral("Photo (pasted)"));
}

TEST(Clipboard, ImagesFromOtherProgramsPasteFittedAndCentred)
{
    Editor e(1000, 1000);
    setSelection(e.s, shape("rect", 0, 0, 10, 10));
    e.run("ctxCopy"); // the editor's clipboard holds something too
    // QClipboard takes ownership of the mime data, so nothing deletes it here; it carries text and
    // a 4000 x 2000 PNG.
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain"), "not an image");
    mime->setData(QStringLiteral("image/png"), encodePng(vltest::solid(4000, 2000, {10, 200, 30, 255})));
    QGuiApplication::clipboard()->setMimeData(mime);

    // An image on the system clipboard wins over the editor's own clipboard.
    e.run("ctxPaste");
    ASSERT_EQ(e.s.layers.size(), 2u);
    const Layer& l = e.s.layers[0];
    EXPECT_EQ(l.name, QStringLiteral("Pasted Image"));
    // The layer is document-sized; the image inside is 800 wide (four fifths of 1000), scale 0.2,
    // so 400 high, and centring gives ((1000 - 800) / 2, (1000 - 400) / 2) = (100, 300).
    EXPECT_EQ(l.canvas.size(), QSize(1000, 1000));
    EXPECT_EQ(e.s.history.back().label, QStringLiteral("Paste Image"));
    EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("Image pasted as new layer"));
    EXPECT_FALSE(e.s.selection);
    // 800 x 400 at (100, 300).
    EXPECT_EQ(vltest::pixel(l.canvas, 101, 301), (Rgba{10, 200, 30, 255}));
    // (898, 698) lies inside the box, whose last pixel is (899, 699).
    EXPECT_EQ(vltest::pixel(l.canvas, 898, 698), (Rgba{10, 200, 30, 255}));
    // Points two pixels past the left, top and bottom edges: column 98, row 298, and row 702
    // beyond the last row 699.
    EXPECT_EQ(vltest::pixel(l.canvas, 98, 500)[3], 0);
    EXPECT_EQ(vltest::pixel(l.canvas, 500, 298)[3], 0);
    EXPECT_EQ(vltest::pixel(l.canvas, 500, 702)[3], 0);

    // Text, or image bytes that do not decode: the editor's own clipboard.
    for (const char* type : {"text/plain", "image/png"}) {
        // Text alone, or image/png bytes that do not decode, both fall back to the editor's
        // clipboard.
        auto* other = new QMimeData;
        other->setData(QString::fromLatin1(type), "words");
        QGuiApplication::clipboard()->setMimeData(other);
        e.run("ctxPaste");
        EXPECT_EQ(e.s.layers[0].name, QStringLiteral("Photo (pasted)")) << type;
    }
}

namespace {

// A dropped file as name, MIME type and PNG bytes of a solid colour.
ChosenFile pngFile(const QString& name, int w, int h, Rgba colour)
{
    return ChosenFile{name, QStringLiteral("image/png"), encodePng(vltest::solid(w, h, colour))};
}

} // namespace

TEST(Clipboard, DroppedFilesBecomeLayersInOneStep)
{
    Editor e(1200, 800);
    const size_t steps = e.s.history.size();
    // Files are added in order, each going on top of the one before.
    const int added = dropImageFiles(e.s, {pngFile(QStringLiteral("a.png"), 100, 50, {255, 0, 0, 255}),
                                           pngFile(QStringLiteral("b.png"), 4000, 1000, {0, 255, 0, 255}),
                                           pngFile(QStringLiteral("c.final.png"), 10, 10, {0, 0, 255, 255})});
    EXPECT_EQ(added, 3);
    ASSERT_EQ(e.s.layers.size(), 4u);
    // Only the final extension is dropped from the file name.
    EXPECT_EQ(e.s.layers[0].name, QStringLiteral("c.final")); // the last on top
    EXPECT_EQ(e.s.layers[1].name, QStringLiteral("b"));
    EXPECT_EQ(e.s.layers[2].name, QStringLiteral("a"));
    // b: 4000 x 1000 into 1200 x 800 is 960 x 240 at (120, 280).
    EXPECT_EQ(QRect(int(e.s.layers[1].x), int(e.s.layers[1].y), e.s.layers[1].width(), e.s.layers[1].height()),
              QRect(120, 280, 960, 240));
    // All three layers form a single history step.
    EXPECT_EQ(e.s.history.size(), steps + 1);
    EXPECT_EQ(e.s.history.back().label, QStringLiteral("Drop 3 Images"));
    EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("3 images added as layers"));
    // The top layer, from the last file, becomes active.
    EXPECT_EQ(e.s.activeLayerIdx, 0);

    // A single file gets its own label and toast wording, with the name in quotes.
    dropImageFiles(e.s, {pngFile(QStringLiteral("logo.png"), 8, 8, {1, 2, 3, 255})});
    EXPECT_EQ(e.s.history.back().label, QStringLiteral("Place \"logo\""));
    EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("\"logo\" added as layer"));
}

TEST(Clipboard, DropsSkipWhatIsNotAnImageAndReportWhatDoesNotDecode)
{
    const ChosenFile good1 = pngFile(QStringLiteral("one.png"), 10, 10, {255, 0, 0, 255});
    const ChosenFile good2 = pngFile(QStringLiteral("two.png"), 10, 10, {0, 255, 0, 255});
    // Typed image/png, but the bytes do not decode as an image.
    const ChosenFile bad{QStringLiteral("broken.png"), QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\nrubbish", 16)};
    const ChosenFile text{QStringLiteral("notes.txt"), QStringLiteral("text/plain"), "hello"};

    {
        // A text file alone: nothing at all.
        Editor e;
        const size_t steps = e.s.history.size();
        // A file of another type is skipped with no toast and no step.
        EXPECT_EQ(dropImageFiles(e.s, {text}), 0);
        EXPECT_EQ(e.s.layers.size(), 1u);
        EXPECT_EQ(e.s.history.size(), steps);
        EXPECT_TRUE(e.platform.toasts.isEmpty());
    }
    {
        // One bad file among several: the others stay, in one step, and the
        // bad one is named.
        Editor e;
        const size_t steps = e.s.history.size();
        // Of good1, bad, text, good2 the text is skipped silently, the bad one is named in the
        // toast, and the two good ones are added in order, so "two" ends on top.
        EXPECT_EQ(dropImageFiles(e.s, {good1, bad, text, good2}), 2);
        ASSERT_EQ(e.s.layers.size(), 3u);
        EXPECT_EQ(e.s.layers[0].name, QStringLiteral("two"));
        EXPECT_EQ(e.s.layers[1].name, QStringLiteral("one"));
        EXPECT_EQ(e.s.history.size(), steps + 1);
        EXPECT_EQ(e.s.history.back().label, QStringLiteral("Drop 2 Images"));
        const QString toast = e.platform.toasts.last();
        EXPECT_TRUE(toast.startsWith(QStringLiteral("2 images added as layers. Cannot open broken.png: "))) << toast.toStdString();
        // Undo takes the whole drop back.
        ASSERT_TRUE(CommandRegistry::instance().run(e.s, QStringLiteral("undo")));
        EXPECT_EQ(e.s.layers.size(), 1u);
    }
    {
        // Nothing decodes: the document is as it was; the user hears why.
        Editor e;
        const size_t steps = e.s.history.size();
        // When every image fails, no step is recorded, yet the toast still names the file.
        EXPECT_EQ(dropImageFiles(e.s, {bad}), 0);
        EXPECT_EQ(e.s.layers.size(), 1u);
        EXPECT_EQ(e.s.history.size(), steps);
        EXPECT_TRUE(e.platform.toasts.last().startsWith(QStringLiteral("Cannot open broken.png: ")));
    }
}
