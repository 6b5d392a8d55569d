// Tests of Import TIFF, Import SVG and the TIFF and SVG exports as the File
// menu runs them, the SVG reader's refusal to load anything outside the
// file, and the command line with TIFF and SVG in and out.
#include "editor/core/command_registry.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/platform.h"
#include "editor/io/command_line.h"
#include "editor/io/image_decoder.h"
#include "editor/io/project_layer_codec.h"
#include "editor/io/svg_codec.h"
#include "editor/io/tiff_codec.h"
#include "editor/io/tiff_svg_files.h"
#include "io_test_data.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vl;
using vltest::Rgba;

namespace {

using Editor = vltest::TestEditor;

// Wraps SVG text as a chosen file with the SVG media type, in the form the import code receives
// from the platform's chooser.
ChosenFile svgFile(const QString& name, const QByteArray& text)
{
    return ChosenFile{name, QStringLiteral("image/svg+xml"), text};
}

// What can be observed of a document without its pixels.
struct DocShape {
    int w, h;
    // Counts of layers, history steps and open tabs; comparing them before and after shows that a
    // refused import added nothing.
    size_t layers, history, tabs;
    // The defaulted equality compares every field memberwise, so EXPECT_EQ fails on any one
    // difference.
    bool operator==(const DocShape&) const = default;
};
// Reads only sizes and counts, so two states with different pixels but the same structure compare
// equal.
DocShape shapeOf(const EditorState& s)
{
    return {s.docW, s.docH, s.layers.size(), s.history.size(), s.projects.size()};
}

} // namespace

// Goes through the registered command, which reads its file from the chooser reply queued below
// rather than from a dialog.
TEST(TiffSvgFiles, ImportTiffOpensANewDocumentInANewTab)
{
    Editor e;
    const QByteArray tiff = vltest::readTestData(QStringLiteral("tiff/rgb8_lzw.tif"));
    ASSERT_FALSE(tiff.isEmpty());
    // The fake platform hands this reply to the next chooser request; without it the command would
    // have no file to import.
    e.platform.chooserReplies.push_back({ChosenFile{QStringLiteral("scan.final.tif"), QStringLiteral("image/tiff"), tiff}});
    ASSERT_TRUE(CommandRegistry::instance().run(e.s, QStringLiteral("importTIFF")));
    EXPECT_EQ(e.s.docW, 24);
    EXPECT_EQ(e.s.docH, 16);
    ASSERT_EQ(e.s.layers.size(), 1u);
    EXPECT_EQ(e.s.layers[0].name, QStringLiteral("scan.final.tif"));
    // Two projects means the import opened a tab beside the starting one instead of replacing it.
    ASSERT_EQ(e.s.projects.size(), 2u);
    // Only the last extension is dropped: "scan.final.tif" names the tab "scan.final", while the
    // layer keeps the full file name.
    EXPECT_EQ(e.s.projects[size_t(e.s.activeTabIdx)].name, QStringLiteral("scan.final"));
    ASSERT_EQ(e.s.history.size(), 1u);
    EXPECT_EQ(e.s.history[0].label, QStringLiteral("Import TIFF"));
    EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("TIFF imported"));
}

TEST(TiffSvgFiles, ImportTiffRefusalsLeaveTheDocumentAlone)
{
    const QByteArray good = vltest::readTestData(QStringLiteral("tiff/rgb8_lzw.tif"));
    // Bytes that do not start like a TIFF get "Not a valid TIFF file"; bytes with a byte-order
    // mark that then fail to decode get the advice to convert first, whether Motorola or Intel
    // order.
    const struct {
        const char* what;
        QByteArray bytes;
        QString toast;
    } cases[] = {
        {"a text file named .tif", "plain text, not a picture", QStringLiteral("Not a valid TIFF file")},
        {"a Motorola mark and garbage", QByteArray("MM") + QByteArray(40, '\x01'),
         QStringLiteral("Complex TIFF \u2014 try converting to PNG/JPEG first for full compatibility")},
        {"an Intel file cut short", good.left(good.size() / 3),
         QStringLiteral("Complex TIFF \u2014 try converting to PNG/JPEG first for full compatibility")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh editor for each case, so the last toast and the shape comparison belong to that
        // case alone.
        Editor e;
        const DocShape before = shapeOf(e.s);
        // Calls the import directly with the bytes, skipping the chooser and the command.
        EXPECT_FALSE(importTiffFile(e.s, ChosenFile{QStringLiteral("x.tif"), QStringLiteral("image/tiff"), c.bytes}));
        EXPECT_EQ(e.platform.toasts.last(), c.toast);
        EXPECT_EQ(shapeOf(e.s), before);
    }
}

// TIFF export has no alpha here: transparency is composited over white before writing.
TEST(TiffSvgFiles, TiffExportFlattensOntoWhite)
{
    // One transparent pixel: 255, 255, 255 in the file.
    Editor one(1, 1);
    // Clearing the only layer leaves nothing but the white background to show in the file.
    one.s.layers[0].canvas.fill(Qt::transparent);
    ASSERT_TRUE(CommandRegistry::instance().run(one.s, QStringLiteral("exportAsTIFF")));
    ASSERT_EQ(one.platform.saved.size(), 1u);
    const auto& saved = one.platform.saved[0];
    // The export uses a fixed file name and the TIFF media type whatever the document is called.
    EXPECT_EQ(saved.name, QStringLiteral("vellumine-export.tiff"));
    EXPECT_EQ(saved.mediaType, QStringLiteral("image/tiff"));
    EXPECT_EQ(one.platform.toasts.last(), QStringLiteral("Exported as TIFF"));
    const DecodedImage white = decodeTiff(saved.bytes);
    ASSERT_TRUE(white.ok());
    EXPECT_EQ(vltest::pixel(white.image, 0, 0), (Rgba{255, 255, 255, 255}));

    // A translucent red layer over a transparent one: red over white.
    Editor e(4, 2);
    e.s.layers[0].canvas.fill(Qt::transparent);
    // A 2 x 2 layer in a 4 x 2 document covers only the left half, leaving the right half as a
    // control.
    Layer red(QStringLiteral("red"), 2, 2);
    // Alpha 128 over white gives red 255 and green and blue 255 × 127 / 255 = 127, hence the
    // tolerance of 1 on those two.
    red.canvas = vltest::solid(2, 2, {255, 0, 0, 128});
    // Inserting at the front puts the red layer above the transparent one, as index 0 is the top
    // of the stack.
    e.s.layers.insert(e.s.layers.begin(), red);
    const DecodedImage d = decodeTiff(exportTiffBytes(e.s));
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(d.image.size(), QSize(4, 2));
    const Rgba left = vltest::pixel(d.image, 0, 1);
    EXPECT_EQ(left[0], 255);
    EXPECT_NEAR(left[1], 127, 1);
    EXPECT_NEAR(left[2], 127, 1);
    // Column 3 is outside the red layer, so only white remains there.
    EXPECT_EQ(vltest::pixel(d.image, 3, 0), (Rgba{255, 255, 255, 255}));
}

TEST(TiffSvgFiles, SvgImportSizesAndPlacesTheDrawing)
{
    // Sizes follow the cases: 3000 × 3000 is scaled down to 640 × 640 and centred at ((1200 − 640)
    // / 2, (800 − 640) / 2) = (280, 80); no size gives 400 × 400 at (400, 200); a percentage width
    // falls back to 400 beside the given height of 50, at (400, 375); 2in × 1in is 192 × 96 at 96
    // pixels per inch, at (504, 352).
    const struct {
        const char* what;
        QByteArray svg;
        int docW, docH;
        QRect layer;
    } cases[] = {
        {"3000 x 3000 into 1200 x 800",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="3000" height="3000"><rect width="3000" height="3000" fill="#0a0"/></svg>)",
         1200, 800, QRect(280, 80, 640, 640)},
        {"no size: 400 x 400",
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#0a0"/></svg>)",
         1200, 800, QRect(400, 200, 400, 400)},
        {"percentages count as undefined",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="100%" height="50"><rect width="10000" height="10000" fill="#0a0"/></svg>)",
         1200, 800, QRect(400, 375, 400, 50)},
        {"units: 2in x 1in",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="2in" height="1in"><rect width="192" height="96" fill="#0a0"/></svg>)",
         1200, 800, QRect(504, 352, 192, 96)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e(c.docW, c.docH);
        // The layer name drops only the last extension, as the tab name does for TIFF.
        ASSERT_TRUE(importSvgFile(e.s, svgFile(QStringLiteral("logo.mark.svg"), c.svg)));
        ASSERT_EQ(e.s.layers.size(), 2u);
        const Layer& l = e.s.layers[0];
        EXPECT_EQ(l.name, QStringLiteral("logo.mark"));
        // Position and size are compared as one rectangle, with the layer's offset truncated to
        // whole pixels.
        EXPECT_EQ(QRect(int(l.x), int(l.y), l.width(), l.height()), c.layer);
        EXPECT_EQ(e.s.activeLayerIdx, 0);
        EXPECT_EQ(e.s.history.back().label, QStringLiteral("Import SVG"));
        EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("SVG imported as layer"));
        const Rgba centre = vltest::pixel(l.canvas, l.width() / 2, l.height() / 2);
        // #0a0 is 0, 170, 0, and the rectangle is opaque, so the centre pixel must match exactly.
        EXPECT_EQ(centre, (Rgba{0, 170, 0, 255}));
    }
}

TEST(TiffSvgFiles, SvgImportRefusesWhatIsNotADrawing)
{
    // Empty input, plain words, HTML, an SVG cut off inside a tag and a PNG signature must all be
    // refused.
    const QByteArray cases[] = {
        "",
        "just words",
        "<html><body>not svg</body></html>",
        R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="10")",
        "\x89PNG\r\n\x1a\n",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        Editor e;
        const DocShape before = shapeOf(e.s);
        EXPECT_FALSE(importSvgFile(e.s, svgFile(QStringLiteral("bad.svg"), bytes)));
        EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("Failed to load SVG"));
        // A refusal must leave layers, history and tabs as they were.
        EXPECT_EQ(shapeOf(e.s), before);
    }
}

namespace {

// A TCP listener on a free loopback port that records whether anyone
// connected.
struct LoopbackListener {
    // Stays -1 when the socket cannot be created; the destructor closes only a valid descriptor.
    int fd = -1;
    // Stays 0 unless bind, listen and getsockname all succeed, which the test asserts against.
    int port = 0;
    LoopbackListener()
    {
        // Non-blocking, so accept in someoneConnected returns at once when no connection is queued
        // instead of hanging the test.
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // The port is left at 0 by the value initialisation, so bind picks a free one and
        // getsockname reads it back.
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(fd, 4) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    ~LoopbackListener()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A connection completed against the listen backlog waits there until accepted, so checking
    // after the import still catches any attempt made during it.
    bool someoneConnected() const
    {
        const int c = ::accept(fd, nullptr, nullptr);
        if (c >= 0) {
            ::close(c);
            return true;
        }
        return false;
    }
};

} // namespace

// Outside images, entities and style sheets are never read: the red
// picture on disk and the listener on loopback stay untouched, while a
// reference inside the file and an embedded picture still draw.
TEST(TiffSvgFiles, SvgImportLoadsNothingFromOutside)
{
    QTemporaryDir dir;
    const QString redPath = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(vltest::solid(8, 8, {255, 0, 0, 255}).save(redPath));
    LoopbackListener listener;
    ASSERT_GT(listener.port, 0);
    // A URL pointing at the listener: any fetch of it would show up as a queued connection.
    const QByteArray http = "http://127.0.0.1:" + QByteArray::number(listener.port) + "/red.png";
    const QByteArray greenPng = encodePng(vltest::solid(4, 4, {0, 255, 0, 255})).toBase64();

    // Columns 0–10 and 10–20 reference the red file by path, file URL and relative name; 20–30 by
    // HTTP, then a green data image over it; 30–40 reuse an internal blue rectangle; the
    // stylesheet and the entity reach outside too.
    const QByteArray svg =
        "<?xml version=\"1.0\"?>\n"
        "<?xml-stylesheet href=\"" + http + "\" type=\"text/css\"?>\n"
        "<!DOCTYPE svg [ <!ENTITY secret SYSTEM \"file://" + redPath.toUtf8() + "\"> ]>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"10\">\n"
        "  <defs><rect id=\"blue\" width=\"10\" height=\"10\" fill=\"#00f\"/></defs>\n"
        "  <image x=\"0\" width=\"10\" height=\"10\" xlink:href=\"" + redPath.toUtf8() + "\"/>\n"
        "  <image x=\"10\" width=\"10\" height=\"10\" href=\"file://" + redPath.toUtf8() + "\"/>\n"
        "  <image x=\"20\" width=\"10\" height=\"10\" xlink:href=\"" + http + "\"/>\n"
        "  <image x=\"0\" width=\"10\" height=\"10\" xlink:href=\"red.png\"/>\n"
        "  <use x=\"30\" xlink:href=\"#blue\"/>\n"
        "  <image x=\"20\" width=\"10\" height=\"10\" xlink:href=\"data:image/png;base64," + greenPng + "\"/>\n"
        "  <text>&secret;</text>\n"
        "</svg>\n";

    const QString cwd = QDir::currentPath();
    // Restored right after the import and before any ASSERT, since a failing ASSERT returns early
    // and would leave the process in the temporary directory.
    QDir::setCurrent(dir.path()); // a relative "red.png" would resolve here
    Editor e(40, 10);
    const bool imported = importSvgFile(e.s, svgFile(QStringLiteral("refs.svg"), svg));
    QDir::setCurrent(cwd);
    ASSERT_TRUE(imported);

    const QImage& px = e.s.layers[0].canvas;
    ASSERT_EQ(px.size(), QSize(40, 10));
    // Red is below 100 for green, blue and untouched pixels alike, so any red image drawn anywhere
    // along row 5 fails here.
    for (int x = 0; x < 40; ++x)
        EXPECT_LT(vltest::pixel(px, x, 5)[0], 100) << "red at column " << x;
    EXPECT_EQ(vltest::pixel(px, 25, 5), (Rgba{0, 255, 0, 255})); // embedded picture
    EXPECT_EQ(vltest::pixel(px, 35, 5), (Rgba{0, 0, 255, 255})); // internal reference
    EXPECT_FALSE(listener.someoneConnected());

    // The parsed content must no longer contain the outside references or the entity declaration,
    // not merely skip them when drawing.
    const auto drawing = readSvg(svg);
    ASSERT_TRUE(drawing);
    EXPECT_FALSE(drawing->content.contains("red.png"));
    EXPECT_FALSE(drawing->content.contains("127.0.0.1"));
    EXPECT_FALSE(drawing->content.contains("ENTITY"));
}

TEST(TiffSvgFiles, SvgExportWrapsAPngOfTheDocumentOnWhite)
{
    Editor e(30, 20);
    // The base layer is cleared so the background of the export can only come from the white
    // flattening.
    e.s.layers[0].canvas.fill(Qt::transparent);
    Layer dot(QStringLiteral("dot"), 10, 10);
    dot.canvas = vltest::solid(10, 10, {0, 0, 255, 255});
    // The 10 × 10 dot spans document pixels 5 to 14 on both axes.
    dot.x = 5;
    dot.y = 5;
    e.s.layers.insert(e.s.layers.begin(), dot);
    ASSERT_TRUE(CommandRegistry::instance().run(e.s, QStringLiteral("exportAsSVG")));
    ASSERT_EQ(e.platform.saved.size(), 1u);
    const auto& saved = e.platform.saved[0];
    EXPECT_EQ(saved.name, QStringLiteral("vellumine-export.svg"));
    EXPECT_EQ(saved.mediaType, QStringLiteral("image/svg+xml"));
    EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("Exported as SVG (rasterized PNG embedded)"));

    const QList<QByteArray> lines = saved.bytes.split('\n');
    // Exactly four pieces means no trailing newline follows the closing tag.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>)"));
    EXPECT_EQ(lines[1], QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="30" height="20" viewBox="0 0 30 20">)"));
    const QByteArray prefix = R"(  <image width="30" height="20" xlink:href="data:image/png;base64,)";
    ASSERT_TRUE(lines[2].startsWith(prefix));
    ASSERT_TRUE(lines[2].endsWith("\"/>"));
    EXPECT_EQ(lines[3], QByteArray("</svg>"));
    QImage png;
    // The base64 data lies between the prefix and the closing quote, slash and bracket, which are
    // 3 characters.
    ASSERT_TRUE(png.loadFromData(QByteArray::fromBase64(lines[2].mid(prefix.size(), lines[2].size() - prefix.size() - 3)), "PNG"));
    ASSERT_EQ(png.size(), QSize(30, 20));
    // (1, 1) is outside the dot and flattened onto white; (10, 10) is inside it.
    EXPECT_EQ(vltest::pixel(png, 1, 1), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(vltest::pixel(png, 10, 10), (Rgba{0, 0, 255, 255}));

    // Our own reader takes it back at its pixel size.
    const auto drawing = readSvg(saved.bytes);
    ASSERT_TRUE(drawing);
    // The intrinsic size comes from the width and height the export wrote.
    EXPECT_EQ(drawing->intrinsic, QSize(30, 20));
}

TEST(TiffSvgFiles, CommandLineConvertsTiffAndSvgBothWays)
{
    QTemporaryDir dir;
    auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    QFile in(path("in.tif"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(vltest::readTestData(QStringLiteral("tiff/rgba8_unassociated.tif")));
    in.close();

    // TIFF to SVG and back to TIFF, so both exports and both imports run in one chain.
    CommandLineResult r = runCommandLine({QStringLiteral("convert"), path("in.tif"), path("out.svg")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    r = runCommandLine({QStringLiteral("convert"), path("out.svg"), path("again.tiff")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile again(path("again.tiff"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    const DecodedImage d = decodeTiff(again.readAll());
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.image.size(), QSize(24, 16));
    // The transparent corner went through white; the opaque right side kept its colour.
    EXPECT_EQ(vltest::pixel(d.image, 1, 1), (Rgba{255, 255, 255, 255}));
    QImage reference;
    ASSERT_TRUE(reference.loadFromData(vltest::readTestData(QStringLiteral("tiff/rgba8_unassociated.png")), "PNG"));
    // On the opaque right side the colour must survive both conversions unchanged against the
    // reference decoding.
    EXPECT_EQ(vltest::pixel(d.image, 20, 8), vltest::pixel(reference.convertToFormat(QImage::Format_ARGB32_Premultiplied), 20, 8));

    r = runCommandLine({QStringLiteral("info"), path("in.tif")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The info command prints JSON on standard output; only the width is checked here.
    const QJsonObject info = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(info.value(QStringLiteral("width")).toInt(), 24);

    QFile bad(path("bad.svg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // An SVG cut off inside its opening tag must make the conversion fail with status 1 and a
    // message.
    bad.write("<svg");
    bad.close();
    r = runCommandLine({QStringLiteral("convert"), path("bad.svg"), path("x.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.err.isEmpty());
}
