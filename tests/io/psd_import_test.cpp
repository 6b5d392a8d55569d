// Tests of Import PSD and Export as PSD: the layers a file opens with, group
// flattening, the merged-image fallback and refusals, the exported layer
// records and merged image, ImageMagick reading what we export, and the
// command line with PSD files.
#include "editor/core/compositor.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/platform.h"
#include "editor/io/command_line.h"
#include "editor/io/psd_import.h"
#include "editor/io/raster_export.h"
#include "editor/io/raster_import.h"
#include "psd_test_support.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vl;
using vltest::solid;

namespace {

// Builds one PSD layer record. Only a non-empty rect gets a solid pixel image of its size, so
// group records made with QRect() carry no pixels. For example, QRect(2, 3, 5, 4) yields a 5×4
// image of the colour.
PsdLayer record(const QString& name, QRect rect, vltest::Rgba colour, PsdLayerKind kind = PsdLayerKind::Pixel)
{
    PsdLayer l;
    l.name = name;
    l.rect = rect;
    if (!rect.isEmpty())
        l.pixels = solid(rect.width(), rect.height(), colour);
    l.kind = kind;
    return l;
}

// Bottom first: a background; a group (hidden, opacity 50%) holding a
// screen layer and a clipped layer; a masked multiply layer on top.
PsdDocument groupedDocument()
{
    // Records go in bottom first, as a PSD stores them. The GroupEnd marker sits below the members
    // and the GroupFolder record above them, so Glow and Shade are the group's members while Paper
    // and Ink are outside it.
    PsdDocument doc;
    doc.header.width = 16;
    doc.header.height = 10;
    doc.layers.push_back(record(QStringLiteral("Paper"), QRect(0, 0, 16, 10), {250, 250, 240, 255}));
    doc.layers.push_back(record(QStringLiteral("</Layer group>"), QRect(), {}, PsdLayerKind::GroupEnd));
    PsdLayer screen = record(QStringLiteral("Glow"), QRect(2, 3, 5, 4), {255, 200, 0, 200});
    screen.blendKey = "scrn";
    screen.opacity = 204;
    doc.layers.push_back(screen);
    PsdLayer clipped = record(QStringLiteral("Shade"), QRect(1, 1, 6, 6), {0, 0, 255, 255});
    clipped.clipped = true;
    doc.layers.push_back(clipped);
    PsdLayer folder = record(QStringLiteral("Group"), QRect(), {}, PsdLayerKind::GroupFolder);
    folder.hidden = true;
    folder.opacity = 128;
    doc.layers.push_back(folder);
    PsdLayer masked = record(QStringLiteral("Ink"), QRect(8, 2, 6, 6), {20, 30, 40, 255});
    masked.blendKey = "mul ";
    PsdMask mask;
    // The mask rect lies inside Ink's rect (8, 2, 6, 6), at layer coordinates (2, 2) to (3, 3).
    // Its defaultColor of 0 makes the rest of the layer black in the imported mask.
    mask.rect = QRect(10, 4, 2, 2);
    mask.defaultColor = 0;
    mask.pixels = QImage(2, 2, QImage::Format_Grayscale8);
    mask.pixels.fill(255);
    masked.mask = mask;
    doc.layers.push_back(masked);
    // The merged image has a colour no layer uses, so a test that finds {1, 2, 3} knows the import
    // fell back to the composite.
    doc.merged = solid(16, 10, {1, 2, 3, 255});
    return doc;
}

// Each test gets a freshly launched editor. The fake platform is wired in before launchEditor
// runs, and its recorded toasts, chooser replies and saved files are what the tests inspect.
struct Editor {
    EditorState state;
    vltest::FakePlatform platform;
    vltest::DataDir data;
    Editor()
    {
        state.platform = &platform;
        launchEditor(state);
    }
};

// Linear scan by name, returning the first match, or -1 when no layer has that name.
int layerIndex(const EditorState& s, const QString& name)
{
    for (size_t i = 0; i < s.layers.size(); ++i)
        if (s.layers[i].name == name)
            return int(i);
    return -1;
}

} // namespace

TEST(PsdImport, OpensTheLayersAsANewDocument)
{
    Editor e;
    // The tab count is taken first so the check below shows the import opens a new tab rather than
    // replacing the current document.
    const size_t tabsBefore = e.state.projects.size();
    ASSERT_TRUE(openPsdFile(e.state, {QStringLiteral("poster.psd"), {}, writePsd(groupedDocument())}));
    EditorState& s = e.state;
    EXPECT_EQ(s.docW, 16);
    EXPECT_EQ(s.docH, 10);
    EXPECT_EQ(s.projects.size(), tabsBefore + 1);
    // The tab takes the file name without its ".psd" ending.
    EXPECT_EQ(s.projects[size_t(s.activeTabIdx)].name, QStringLiteral("poster"));
    ASSERT_EQ(s.history.size(), size_t(1));
    EXPECT_EQ(s.history.front().label, QStringLiteral("Import PSD"));
    EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("PSD imported: 16×10"));
    // The progress toast comes before the final one, so it is looked for anywhere in the list
    // rather than as the last toast.
    EXPECT_TRUE(e.platform.toasts.contains(QStringLiteral("PSD: 16×10, 3ch — reading composite image…")));

    // Top first, group records gone, members keep their order.
    QStringList names;
    // Editor layers are top first, the reverse of the file's order, and the two group records
    // leave no layer of their own.
    for (const Layer& l : s.layers)
        names << l.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ink"), QStringLiteral("Shade"), QStringLiteral("Glow"), QStringLiteral("Paper")}));
    EXPECT_EQ(s.activeLayerIdx, 0);

    const Layer& ink = s.layers[0];
    EXPECT_EQ(ink.blendMode, QStringLiteral("multiply"));
    EXPECT_EQ(QPointF(ink.x, ink.y), QPointF(8, 2));
    EXPECT_EQ(ink.canvas.size(), QSize(6, 6));
    EXPECT_TRUE(ink.visible);
    ASSERT_TRUE(ink.mask);
    // The mask is widened to the layer's full 6×6 canvas, not kept at the record's 2×2 rect.
    EXPECT_EQ(ink.mask->size(), QSize(6, 6));
    // The mask's own pixels (white) at (10, 4)..(11, 5), its default (black)
    // elsewhere, in layer coordinates.
    EXPECT_EQ(qRed(ink.mask->pixel(2, 2)), 255);
    EXPECT_EQ(qRed(ink.mask->pixel(3, 3)), 255);
    EXPECT_EQ(qRed(ink.mask->pixel(1, 2)), 0);
    EXPECT_EQ(qRed(ink.mask->pixel(4, 4)), 0);

    // The hidden 50% group passes on to its members.
    const Layer& shade = s.layers[1];
    // Shade has full opacity of its own, so the group's 128 gives 128/255. Glow multiplies its own
    // 204 by the group's: 0.8 × 0.502 ≈ 0.402. The hidden group hides both.
    EXPECT_FALSE(shade.visible);
    EXPECT_TRUE(shade.clippedTo);
    EXPECT_NEAR(shade.opacity, 128 / 255.0, 1e-9);
    const Layer& glow = s.layers[2];
    EXPECT_FALSE(glow.visible);
    EXPECT_EQ(glow.blendMode, QStringLiteral("screen"));
    EXPECT_NEAR(glow.opacity, 204 / 255.0 * 128 / 255.0, 1e-9);
    // Glow's pixels keep their own alpha of 200; the opacity lives only in the layer's opacity
    // field.
    EXPECT_EQ(vltest::pixel(glow.canvas, 0, 0), (vltest::Rgba{255, 200, 0, 200}));
    const Layer& paper = s.layers[3];
    EXPECT_TRUE(paper.visible);
    // Paper sits outside the group, so none of the group's settings reach it.
    EXPECT_DOUBLE_EQ(paper.opacity, 1.0);
    EXPECT_FALSE(paper.clippedTo);
}

TEST(PsdImport, FallsBackToTheMergedImage)
{
    // Three inputs with no usable pixel layers: no layer records, only a pair of group records,
    // and a real layered file whose first layer bounds are overwritten.
    PsdDocument flat;
    flat.header.width = 7;
    flat.header.height = 5;
    flat.merged = solid(7, 5, {90, 120, 150, 255});
    PsdDocument onlyGroups = flat;
    onlyGroups.layers.push_back(record(QStringLiteral("</Layer group>"), QRect(), {}, PsdLayerKind::GroupEnd));
    onlyGroups.layers.push_back(record(QStringLiteral("Empty group"), QRect(), {}, PsdLayerKind::GroupFolder));
    QByteArray damaged = writePsd(groupedDocument());
    // The four big-endian values are top 50, left 0, bottom 10 and right 20, so the top lies below
    // the bottom.
    damaged.replace(44, 16, vltest::PsdBytes().u32(50).u32(0).u32(10).u32(20).b); // first bounds inverted

    const struct {
        QString file;
        QByteArray bytes;
        QString name; // of the tab and the one layer
        vltest::Rgba colour;
        bool damagedLayers;
    } cases[] = {
        {QStringLiteral("photo.psd"), writePsd(flat), QStringLiteral("photo"), {90, 120, 150, 255}, false},
        {QStringLiteral("PHOTO.PSD"), writePsd(flat), QStringLiteral("PHOTO.PSD"), {90, 120, 150, 255}, false},
        {QStringLiteral("a.psd.psd"), writePsd(onlyGroups), QStringLiteral("a.psd"), {90, 120, 150, 255}, false},
        {QStringLiteral("broken.psd"), damaged, QStringLiteral("broken"), {1, 2, 3, 255}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        Editor e;
        ASSERT_TRUE(openPsdFile(e.state, {c.file, {}, c.bytes}));
        ASSERT_EQ(e.state.layers.size(), size_t(1));
        EXPECT_EQ(e.state.layers[0].name, c.name);
        EXPECT_EQ(e.state.projects[size_t(e.state.activeTabIdx)].name, c.name);
        // Point (3, 2) lies inside the 7×5 image, so it samples the single layer's solid colour.
        EXPECT_EQ(vltest::pixel(e.state.layers[0].canvas, 3, 2), c.colour);
        EXPECT_EQ(e.platform.toasts.last().startsWith(QStringLiteral("PSD imported: ")), true);
        EXPECT_EQ(e.platform.toasts.last().contains(QStringLiteral("layers unreadable")), c.damagedLayers);
    }
}

TEST(PsdImport, RefusalsLeaveTheDocumentAsItWas)
{
    QByteArray cut = writePsd(groupedDocument());
    // Halving the file cuts it off before its end, so the reader runs out of bytes.
    cut.truncate(cut.size() / 2); // inside the layer section
    const struct {
        QByteArray bytes;
        QString toast;
    } cases[] = {
        {QByteArray("not a psd at all, just text"), QStringLiteral("Not a valid PSD file")},
        {vltest::handMadePsd(8001, 10, 3, 8, 3, {}, 0, {}), QStringLiteral("Image too large (max 8000×8000)")},
        {vltest::handMadePsd(4, 4, 3, 7, 3, {}, 0, {}), QStringLiteral("Only 1-, 8-, 16- and 32-bit PSD files are supported")},
        {vltest::handMadePsd(2, 2, 3, 8, 3, {}, 4, QByteArray(12, '\0')), QStringLiteral("Unsupported PSD compression format")},
        {vltest::handMadePsd(4, 4, 3, 8, 3, {}, 0, QByteArray(20, '\0')), QStringLiteral("PSD import failed: unexpected end of file")},
        {cut, QStringLiteral("PSD import failed: unexpected end of file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast.toStdString());
        Editor e;
        // A snapshot of width, tab count, first layer id and history length. Comparing the id
        // rather than the content shows the layers were not replaced, even by equal ones.
        const int w = e.state.docW;
        const size_t tabs = e.state.projects.size();
        const uint64_t firstLayer = e.state.layers.front().id();
        const size_t history = e.state.history.size();
        EXPECT_FALSE(openPsdFile(e.state, {QStringLiteral("x.psd"), {}, c.bytes}));
        EXPECT_EQ(e.platform.toasts.last(), c.toast);
        EXPECT_EQ(e.state.docW, w);
        EXPECT_EQ(e.state.projects.size(), tabs);
        EXPECT_EQ(e.state.layers.front().id(), firstLayer);
        EXPECT_EQ(e.state.history.size(), history);
    }
}

TEST(PsdImport, ImportCommandAsksForPsdFiles)
{
    Editor e;
    // With no platform there is no file chooser, and importPSD must return without touching the
    // document.
    e.state.platform = nullptr;
    importPSD(e.state); // no platform: nothing happens
    e.state.platform = &e.platform;
    // The queued reply is what the fake chooser hands back for the next request, one reply per
    // call.
    e.platform.chooserReplies.push_back({{QStringLiteral("art.psd"), {}, writePsd(groupedDocument())}});
    importPSD(e.state);
    EXPECT_EQ(e.state.layers.size(), size_t(4));
    // Open Image takes a PSD the same way.
    e.platform.chooserReplies.push_back({{QStringLiteral("again.psd"), {}, writePsd(groupedDocument())}});
    // Open Image routes a .psd file to the PSD import, which opens it in a new tab named "again".
    openFile(e.state);
    EXPECT_EQ(e.state.projects[size_t(e.state.activeTabIdx)].name, QStringLiteral("again"));
    EXPECT_EQ(e.state.layers.size(), size_t(4));
}

TEST(PsdExport, BlendModeKeys)
{
    const struct {
        const char* mode;
        const char* key;
    } table[] = {
        {"source-over", "norm"}, {"multiply", "mul "},   {"screen", "scrn"},     {"overlay", "over"},
        {"darken", "dark"},      {"lighten", "lite"},    {"color-dodge", "div "}, {"color-burn", "idiv"},
        {"hard-light", "hLit"},  {"soft-light", "sLit"}, {"difference", "diff"}, {"exclusion", "smud"},
        {"hue", "hue "},         {"saturation", "sat "}, {"color", "colr"},      {"luminosity", "lum "},
    };
    for (const auto& row : table) {
        // Each row must map both ways, so the two functions stay inverse for every supported mode.
        EXPECT_EQ(psdBlendKey(QString::fromLatin1(row.mode)), QByteArray(row.key)) << row.mode;
        EXPECT_EQ(blendModeForPsdKey(QByteArray(row.key)), QString::fromLatin1(row.mode)) << row.key;
    }
    // Unknown modes are written as "norm". A pass-through group key reads as normal, and a key
    // with no exact editor mode reads as the nearest one.
    EXPECT_EQ(psdBlendKey(QStringLiteral("lighter")), QByteArray("norm"));
    EXPECT_EQ(blendModeForPsdKey("pass"), QStringLiteral("source-over"));
    EXPECT_EQ(blendModeForPsdKey("dkCl"), QStringLiteral("darken"));
    // Keys stored back to front by some writers.
    EXPECT_EQ(blendModeForPsdKey("nrcs"), QStringLiteral("screen"));
}

TEST(PsdExport, WritesEveryLayerBottomFirstWithTheMergedImageOverWhite)
{
    Editor e;
    EditorState& s = e.state;
    s.docW = 12;
    s.docH = 8;
    // The launch document's layers are dropped so the export sees exactly the four layers below,
    // kept top first at index 0.
    s.layers.clear();
    // Top first: a clipped layer over a half-covering base, a group header,
    // a hidden 50% screen layer, and nothing else: the rest is transparent.
    Layer clipped(QStringLiteral("Clipped"), 12, 8);
    clipped.canvas = solid(12, 8, {255, 0, 0, 255});
    clipped.clippedTo = true;
    // Base has an empty name, a width of 6 and an offset of x = 2. The export names it "Layer" and
    // pads it to the full document, so column 1 is transparent and column 2 is blue.
    Layer base(QStringLiteral(""), 6, 8);
    base.canvas = solid(6, 8, {0, 0, 255, 255});
    base.x = 2;
    Layer group(QStringLiteral("Group 1"), 12, 8);
    group.isGroup = true;
    Layer hidden(QStringLiteral("Hidden"), 4, 4);
    hidden.canvas = solid(4, 4, {0, 255, 0, 255});
    hidden.visible = false;
    hidden.opacity = 0.5;
    hidden.blendMode = QStringLiteral("screen");
    s.layers.push_back(std::move(clipped));
    s.layers.push_back(std::move(base));
    s.layers.push_back(std::move(group));
    s.layers.push_back(std::move(hidden));
    s.activeLayerIdx = 0;

    ASSERT_TRUE(exportAsPSD(s));
    // The group layer is not written, so three of the four layers are counted.
    EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("PSD exported — 3 layers"));
    ASSERT_EQ(e.platform.saved.size(), size_t(1));
    EXPECT_EQ(e.platform.saved[0].name, QStringLiteral("vellumine-export.psd"));
    EXPECT_EQ(e.platform.saved[0].mediaType, QStringLiteral("application/octet-stream"));
    // The document is as it was.
    EXPECT_FALSE(s.layers[3].visible);
    EXPECT_DOUBLE_EQ(s.layers[3].opacity, 0.5);
    EXPECT_EQ(s.layers[3].blendMode, QStringLiteral("screen"));
    EXPECT_TRUE(s.layers[0].clippedTo);

    PsdReadOptions options;
    // The test reads read.doc.merged below, so it asks for the merged image as well as the layers.
    options.alwaysMerged = true;
    const PsdReadResult read = readPsd(e.platform.saved[0].bytes, options);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_EQ(read.doc.layers.size(), size_t(3));
    const PsdLayer& h = read.doc.layers[0];
    EXPECT_EQ(h.name, QStringLiteral("Hidden"));
    EXPECT_TRUE(h.hidden);
    // An opacity of 0.5 becomes byte 128, since 0.5 × 255 = 127.5 rounds up.
    EXPECT_EQ(h.opacity, 128);
    EXPECT_EQ(h.blendKey, QByteArray("scrn"));
    // Every exported layer spans the whole 12×8 document. The 4×4 hidden layer is therefore
    // transparent at (5, 5).
    EXPECT_EQ(h.rect, QRect(0, 0, 12, 8));
    EXPECT_EQ(vltest::pixel(h.pixels, 1, 1), (vltest::Rgba{0, 255, 0, 255}));
    EXPECT_EQ(vltest::pixel(h.pixels, 5, 5), (vltest::Rgba{0, 0, 0, 0}));
    const PsdLayer& b = read.doc.layers[1];
    EXPECT_EQ(b.name, QStringLiteral("Layer"));
    EXPECT_EQ(vltest::pixel(b.pixels, 1, 0), (vltest::Rgba{0, 0, 0, 0}));
    EXPECT_EQ(vltest::pixel(b.pixels, 2, 0), (vltest::Rgba{0, 0, 255, 255}));
    // Unclipped in its own layer...
    const PsdLayer& c = read.doc.layers[2];
    EXPECT_EQ(c.name, QStringLiteral("Clipped"));
    EXPECT_FALSE(c.clipped);
    EXPECT_EQ(vltest::pixel(c.pixels, 0, 0), (vltest::Rgba{255, 0, 0, 255}));
    // ...clipped in the merged image, which is white where nothing is.
    EXPECT_EQ(vltest::pixel(read.doc.merged, 0, 0), (vltest::Rgba{255, 255, 255, 255}));
    EXPECT_EQ(vltest::pixel(read.doc.merged, 3, 3), (vltest::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(vltest::pixel(read.doc.merged, 10, 3), (vltest::Rgba{255, 255, 255, 255}));
    EXPECT_EQ(read.doc.header.channels, 3);
}

TEST(PsdExport, ImportOfTheExportKeepsTheLook)
{
    Editor e;
    ASSERT_TRUE(openPsdFile(e.state, {QStringLiteral("poster.psd"), {}, writePsd(groupedDocument())}));
    // The group's members shown; a clipping is not written, so none here.
    e.state.layers[1].visible = true;
    e.state.layers[1].clippedTo = false;
    e.state.layers[2].visible = true;
    QImage before = renderExportImage(e.state, 1, 1, true);
    ASSERT_TRUE(exportAsPSD(e.state));
    Editor again;
    ASSERT_TRUE(openPsdFile(again.state, {QStringLiteral("vellumine-export.psd"), {}, e.platform.saved[0].bytes}));
    ASSERT_EQ(again.state.layers.size(), e.state.layers.size());
    for (size_t i = 0; i < e.state.layers.size(); ++i) {
        EXPECT_EQ(again.state.layers[i].name, e.state.layers[i].name);
        EXPECT_EQ(again.state.layers[i].blendMode, e.state.layers[i].blendMode);
        // Opacity is stored as a byte, so half a 1/255 step is the most a round trip may move it.
        EXPECT_NEAR(again.state.layers[i].opacity, e.state.layers[i].opacity, 0.5 / 255);
    }
    // The second import must render within one level of the first, pixel for pixel.
    EXPECT_LE(vltest::maxDiff(renderExportImage(again.state, 1, 1, true), before), 1);
}

TEST(PsdExport, ImageMagickReadsTheExportedLayers)
{
    const QString convert = vltest::findTool("convert");
    // The test runs only when ImageMagick is on the path.
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    Editor e;
    ASSERT_TRUE(openPsdFile(e.state, {QStringLiteral("poster.psd"), {}, writePsd(groupedDocument())}));
    ASSERT_TRUE(exportAsPSD(e.state));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.psd"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(e.platform.saved[0].bytes);
    f.close();
    const QString identify = vltest::findTool("identify");
    const QByteArray labels = vltest::runProcess(identify, {QStringLiteral("-format"), QStringLiteral("%l|"), path});
    // identify prints one label per frame: the merged image first with no label, then the layers
    // bottom first.
    EXPECT_EQ(labels, QByteArray("|Paper|Glow|Shade|Ink|"));
    PsdReadOptions options;
    options.alwaysMerged = true;
    const PsdReadResult ours = readPsd(e.platform.saved[0].bytes, options);
    ASSERT_TRUE(ours.ok());
    // Frame 0 is the merged image and must match ours exactly.
    EXPECT_EQ(vltest::maxDiff(vltest::magickFrame(path, 0, 16, 10), ours.doc.merged), 0);
    // ImageMagick folds a layer's opacity into its pixels.
    for (int i = 0; i < 4; ++i) {
        const PsdLayer& l = ours.doc.layers[size_t(i)];
        QImage faded = l.pixels;
        for (int y = 0; y < faded.height(); ++y) {
            auto* px = reinterpret_cast<uint32_t*>(faded.scanLine(y));
            for (int x = 0; x < faded.width(); ++x)
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t c = (px[x] >> shift) & 0xff;
                    px[x] = (px[x] & ~(0xffu << shift)) | (((c * l.opacity * 2 + 255) / 510) << shift);
                }
        }
        // Layer i is frame i + 1, because frame 0 is the merged image. The layers are full 16×10
        // surfaces, so they compare directly.
        EXPECT_LE(vltest::maxDiff(vltest::magickFrame(path, i + 1, 16, 10), faded), 1) << i;
    }
}

TEST(PsdCommandLine, ConvertsAndDescribesPsdFiles)
{
    vltest::DataDir data;
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.psd"));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(writePsd(groupedDocument()));
    f.close();

    const CommandLineResult info = runCommandLine({QStringLiteral("info"), in});
    ASSERT_EQ(info.status, 0) << info.err.toStdString();
    // The info output quotes each layer name and the blend mode names of the imported layers.
    for (const char* name : {"\"Ink\"", "\"Shade\"", "\"Glow\"", "\"Paper\"", "\"multiply\"", "\"screen\""})
        EXPECT_TRUE(info.out.contains(QString::fromLatin1(name))) << name;

    const QString out = dir.filePath(QStringLiteral("out.psd"));
    // Converting PSD to PSD keeps all four layers, and converting to PNG renders the 16×10
    // document.
    const CommandLineResult convert = runCommandLine({QStringLiteral("convert"), in, out});
    ASSERT_EQ(convert.status, 0) << convert.err.toStdString();
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const PsdReadResult read = readPsd(written.readAll());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.doc.layers.size(), size_t(4));

    const QString png = dir.filePath(QStringLiteral("out.png"));
    EXPECT_EQ(runCommandLine({QStringLiteral("convert"), in, png}).status, 0);
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(16, 10));

    const QString bad = dir.filePath(QStringLiteral("bad.psd"));
    QFile b(bad);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // A 16-bit 4×4 RGB raw image needs 4×4×3×2 = 96 bytes, but only 8 are given. The command exits
    // with status 1 and the import error on its error stream.
    b.write(vltest::handMadePsd(4, 4, 3, 16, 3, {}, 0, QByteArray(8, '\0')));
    b.close();
    const CommandLineResult refused = runCommandLine({QStringLiteral("convert"), bad, png});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.trimmed(), QStringLiteral("PSD import failed: unexpected end of file"));
}
