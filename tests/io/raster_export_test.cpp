// Tests of the raster exports: every format read back by an independent
// decoder (ImageMagick, djpeg, dwebp), sizes and names, the banded renderer
// against a one-piece render, Quick Export, and Export Layer's transform,
// mask, trim and refusals.
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/io/jpeg_writer.h"
#include "editor/io/raster_export.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vl;
using vltest::Rgba;
using vltest::solid;

namespace {

// Decoded pixels as tightly packed 8-bit samples in row-major order with no row padding,
// `channels` per pixel (3 for PPM, 4 for PAM or raw RGBA).
struct Rgba8Image {
    int w = 0, h = 0, channels = 0;
    QByteArray data;
    Rgba at(int x, int y) const
    {
        // Offset is (y·w + x)·channels, widened to qsizetype before multiplying; for example (17,
        // 5) in a 20-wide four-channel image starts at (5·20 + 17)·4 = 468.
        const auto* p = reinterpret_cast<const uchar*>(data.constData()) + (qsizetype(y) * w + x) * channels;
        // Three-channel data has no alpha sample, so it reads as opaque.
        return channels == 4 ? Rgba{p[0], p[1], p[2], p[3]} : Rgba{p[0], p[1], p[2], 255};
    }
};

// Returns an empty string when the program is not on the search path; the tests use that to skip
// rather than fail.
QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Output counts only on exit code 0; any other exit gives empty bytes, which later size or header
// checks then reject.
QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

// Reads a binary PPM (P6) or PAM (P7) image.
Rgba8Image readNetpbm(const QByteArray& bytes)
{
    Rgba8Image img;
    qsizetype pos = 0;
    // Returns the bytes up to the next newline and moves past it; when no newline remains, indexOf
    // gives -1, so pos becomes 0, which the P7 loop's pos > 0 test uses to stop.
    auto line = [&] {
        const qsizetype end = bytes.indexOf('\n', pos);
        const QByteArray l = bytes.mid(pos, end - pos);
        pos = end + 1;
        return l;
    };
    const QByteArray magic = line();
    // A P6 header holds width, height and maximum sample value, spread over one or more lines;
    // lines starting with '#' are skipped until three fields are read.
    if (magic == "P6") {
        QList<QByteArray> fields;
        while (fields.size() < 3) {
            const QByteArray l = line();
            if (!l.startsWith('#'))
                fields += l.simplified().split(' ');
        }
        img.w = fields[0].toInt();
        img.h = fields[1].toInt();
        img.channels = 3;
    } else if (magic == "P7") {
        // PAM header lines are "KEY value" pairs up to ENDHDR; only WIDTH, HEIGHT and DEPTH are
        // taken, other keys are ignored.
        for (QByteArray l = line(); l != "ENDHDR" && pos > 0; l = line()) {
            const QList<QByteArray> kv = l.split(' ');
            if (kv[0] == "WIDTH") img.w = kv[1].toInt();
            if (kv[0] == "HEIGHT") img.h = kv[1].toInt();
            if (kv[0] == "DEPTH") img.channels = kv[1].toInt();
        }
    }
    // Everything after the header is the raster.
    img.data = bytes.mid(pos);
    return img;
}

// A w x h document of one layer: left half transparent, right half opaque
// red; render scale 2.
struct Fixture {
    EditorState s;
    vltest::FakePlatform platform;
    Fixture(int w, int h)
    {
        // The fake platform is attached before launchEditor, so every save and toast from the
        // tests lands in its lists.
        s.platform = &platform;
        s.docW = w;
        s.docH = h;
        Layer layer(QStringLiteral("Layer"), w, h);
        layer.canvas = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        layer.canvas.fill(0);
        for (int y = 0; y < h; ++y)
            for (int x = w / 2; x < w; ++x)
                layer.canvas.setPixel(x, y, 0xffff0000u);
        s.layers.push_back(std::move(layer));
        launchEditor(s);
        // A view scale other than 1, so tests that expect export pixels to ignore it are checked
        // against a real difference.
        s.renderScale = 2;
    }
};

} // namespace

TEST(RasterExport, FormatsReadBackByIndependentDecoders)
{
    QTemporaryDir dir;
    Fixture f(20, 10);
    // transparentArea is what the left, transparent half must decode to: PNG keeps alpha 0, while
    // JPEG and WebP are expected opaque white, so those exports are flattened onto white.
    struct Case {
        ExportFormat format;
        const char* decoder;
        QStringList args; // file path appended
        Rgba transparentArea;
    };
    const Case cases[] = {
        {ExportFormat::Png, "convert", {}, {0, 0, 0, 0}},
        {ExportFormat::Jpg, "djpeg", {QStringLiteral("-pnm")}, {255, 255, 255, 255}},
        {ExportFormat::Webp, "dwebp", {QStringLiteral("-pam"), QStringLiteral("-o"), QStringLiteral("-")}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatId(c.format).toStdString());
        const QString program = tool(c.decoder);
        // GTEST_SKIP returns from the whole test, so a missing decoder also leaves every later
        // format in the table unchecked.
        if (program.isEmpty())
            GTEST_SKIP() << c.decoder << " is not installed";
        if (c.format == ExportFormat::Webp && !QImageWriter::supportedImageFormats().contains("webp"))
            GTEST_SKIP() << "Qt's WebP plugin (qt6-image-formats-plugins) is not installed";
        // Cleared per case so saved[0] is this format's file.
        f.platform.saved.clear();
        ExportSettings settings;
        settings.format = c.format;
        settings.quality = 95;
        settings.fileName = QStringLiteral("out");
        ASSERT_TRUE(doExport(f.s, settings));
        ASSERT_EQ(f.platform.saved.size(), 1u);
        EXPECT_EQ(f.platform.saved[0].name, QStringLiteral("out.") + formatId(c.format));
        EXPECT_EQ(f.platform.saved[0].mediaType, formatMediaType(c.format));
        // The toast carries the output size and the upper-cased format id, e.g. "Exported 20×10
        // PNG".
        EXPECT_EQ(f.platform.toasts.last(), QStringLiteral("Exported 20×10 ") + formatId(c.format).toUpper());

        // The bytes go to a real file because each decoder is given a path.
        const QString path = dir.filePath(QStringLiteral("out.") + formatId(c.format));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.platform.saved[0].bytes);
        file.close();

        Rgba8Image img;
        if (c.format == ExportFormat::Png) {
            // convert's raw RGBA output has no header, so width, height and channel count are set
            // by hand and the byte count is checked instead.
            img.data = run(program, {path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")});
            img.w = 20;
            img.h = 10;
            img.channels = 4;
            // identify is optional; when it is missing or fails, the size check is skipped.
            const QByteArray size = run(tool("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), path});
            if (!size.isEmpty()) {
                EXPECT_EQ(size, "20 10");
            }
            // 20 × 10 pixels × 4 channels = 800 bytes.
            ASSERT_EQ(img.data.size(), 20 * 10 * 4);
        } else {
            img = readNetpbm(run(program, c.args + QStringList{path}));
        }
        ASSERT_EQ(img.w, 20);
        ASSERT_EQ(img.h, 10);
        // Lossy formats may move each channel by up to 12; PNG must match exactly.
        const int tolerance = c.format == ExportFormat::Png ? 0 : 12;
        for (int i = 0; i < 4; ++i) {
            // (2, 5) lies in the transparent left half and (17, 5) in the red right half.
            EXPECT_NEAR(img.at(2, 5)[i], c.transparentArea[i], tolerance) << "channel " << i;
            EXPECT_NEAR(img.at(17, 5)[i], (Rgba{255, 0, 0, 255})[i], tolerance) << "channel " << i;
        }
    }
}

// Tall pictures are encoded in bands joined by restart markers; an
// independent decoder must see exactly the pixels of a single-pass encoding
// by the same library (here through Qt's own writer), also for a width and a
// last band that are not whole MCUs.
TEST(RasterExport, BandedJpegDecodesLikeASinglePassEncoding)
{
    const QString djpeg = tool("djpeg");
    if (djpeg.isEmpty())
        GTEST_SKIP() << "djpeg is not installed";
    QImage picture(1301, 1100, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // A fixed-seed linear congruential step, so the picture is the same on every run; seed
            // >> 28 keeps the top four bits, noise 0 to 15, breaking up the smooth gradients.
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28);
            row[x] = qRgb((x / 5 + noise) & 255, (y / 4 + noise) & 255, ((x + y) / 9) & 255);
        }
    }
    const QByteArray banded = encodeJpeg(picture, 90);
    ASSERT_FALSE(banded.isEmpty());
    // The assertion's message names what this byte sequence is looked for: a restart interval in
    // the banded stream.
    EXPECT_TRUE(banded.contains(QByteArray("\xff\xdd\x00\x04", 4))) << "no restart interval";

    QByteArray single;
    {
        QBuffer buffer(&single);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        ASSERT_TRUE(writer.write(picture));
    }
    QTemporaryDir dir;
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void-returning function.
    auto decode = [&](const QByteArray& bytes, const QString& name) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        return readNetpbm(run(djpeg, {QStringLiteral("-pnm"), file.fileName()}));
    };
    const Rgba8Image a = decode(banded, QStringLiteral("banded.jpg"));
    const Rgba8Image b = decode(single, QStringLiteral("single.jpg"));
    ASSERT_EQ(a.w, 1301);
    ASSERT_EQ(a.h, 1100);
    ASSERT_EQ(b.w, a.w);
    ASSERT_EQ(b.h, a.h);
    // Decoded pixels must be byte-identical, with no tolerance.
    EXPECT_TRUE(a.data == b.data);
}

// At 1x the file holds the document's own pixels, whatever the view's
// render scale: a one-pixel checkerboard stays a checkerboard, not grey.
TEST(RasterExport, OneToOneExportsReproduceTheDocumentPixels)
{
    Fixture f(33, 17);
    QImage checker(33, 17, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x)
            checker.setPixel(x, y, (x + y) % 2 ? 0xff000000u : 0xffffffffu);
    f.s.layers[0].canvas = checker;
    // Alone, the layer is the picture; with a second (hidden) layer the
    // stack is drawn. Both give the same pixels.
    for (int extra : {0, 1})
    for (double renderScale : {2.0, 3.0, 4.0}) {
        SCOPED_TRACE(renderScale);
        SCOPED_TRACE(extra);
        // The hidden layer is inserted once, on the first extra = 1 pass, and stays for the
        // remaining scales.
        if (extra && f.s.layers.size() == 1) {
            Layer hidden(QStringLiteral("Hidden"), 33, 17);
            hidden.visible = false;
            f.s.layers.insert(f.s.layers.begin(), std::move(hidden));
        }
        f.s.renderScale = renderScale;
        f.platform.saved.clear();
        ExportSettings settings;
        settings.format = ExportFormat::Png;
        ASSERT_TRUE(doExport(f.s, settings));
        // Both Export and Quick Export run per combination, giving the two saved files checked
        // below.
        ASSERT_TRUE(quickExport(f.s));
        ASSERT_EQ(f.platform.saved.size(), 2u);
        for (const auto& saved : f.platform.saved) {
            // Converted to the checker's format so maxDiff compares like with like.
            const QImage back = QImage::fromData(saved.bytes).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            ASSERT_EQ(back.size(), checker.size());
            EXPECT_EQ(vltest::maxDiff(back, checker), 0) << saved.name.toStdString();
        }
    }
}

TEST(RasterExport, OutputSizeRoundsHalfUpAndNamesFollowTheTab)
{
    // 1201 × 0.5 = 600.5 and 801 × 0.5 = 400.5, both rounded up to 601 and 401.
    EXPECT_EQ(exportOutputSize(1201, 801, 0.5), QSize(601, 401));
    EXPECT_EQ(exportOutputText(1201, 801, 0.5), QStringLiteral("601 × 401 px"));
    EXPECT_EQ(exportOutputSize(100, 50, 3), QSize(300, 150));

    EditorState s;
    launchEditor(s);
    const struct {
        const char* tab;
        const char* name;
    } names[] = {{"Untitled 3", "vellumine-export"}, {"Untitled", "vellumine-export"}, {"my/photo:1", "myphoto1"},
                 {"Untitled-x", "Untitled-x"}, {"", "vellumine-export"}};
    for (const auto& n : names) {
        // exportBaseName reads the front project's name, so each case renames it.
        s.projects.front().name = QString::fromUtf8(n.tab);
        EXPECT_EQ(exportBaseName(s), QString::fromUtf8(n.name)) << n.tab;
    }
}

TEST(RasterExport, HalfScaleExportOfAnOddDocument)
{
    Fixture f(1201, 801);
    ExportSettings settings;
    // Only the scale is set; the toast and name below show the default format is PNG and the
    // default base name is used.
    settings.scale = 0.5;
    ASSERT_TRUE(doExport(f.s, settings));
    EXPECT_EQ(f.platform.toasts.last(), QStringLiteral("Exported 601×401 PNG"));
    EXPECT_EQ(f.platform.saved[0].name, QStringLiteral("vellumine-export.png"));
    const QImage back = QImage::fromData(f.platform.saved[0].bytes);
    EXPECT_EQ(back.size(), QSize(601, 401));
}

TEST(RasterExport, BandedRenderMatchesOnePieceRender)
{
    // 97 × 61 is odd in both sides, so neither size splits evenly into the bands.
    Fixture f(97, 61);
    // Something with edges in every direction: a rotated, scaled layer.
    Layer spot(QStringLiteral("Spot"), 40, 30);
    spot.canvas = solid(40, 30, {20, 200, 90, 200});
    spot.x = 30;
    spot.y = 12;
    spot.fx.rotate = 30;
    spot.fx.scale = 130;
    f.s.layers.insert(f.s.layers.begin(), std::move(spot));
    for (const double out : {1.0, 0.5, 3.0}) {
        SCOPED_TRACE(out);
        for (const bool white : {false, true}) {
            // A 2^40-byte budget lets the whole output render in one piece.
            const QImage whole = renderExportImage(f.s, 4, out, white, qint64(1) << 40);
            // 97 px × 4 bytes × 20 rows = 7760 bytes, the budget for 20-row bands.
            const QImage banded = renderExportImage(f.s, 4, out, white, 97 * 4 * 20); // 20-row bands
            ASSERT_EQ(whole.size(), exportOutputSize(97, 61, out));
            ASSERT_EQ(banded.size(), whole.size());
            // Up to 2 per channel is allowed between banded and one-piece output.
            EXPECT_LE(vltest::maxDiff(whole, banded), 2);
            if (white) {
                // (0, 0) is in the document's transparent left half and outside the rotated spot,
                // so with white on it must come out opaque white.
                EXPECT_EQ(vltest::pixel(banded, 0, 0), (Rgba{255, 255, 255, 255}));
            }
        }
    }
}

TEST(RasterExport, QuickExportNamesWithTheTimeStamp)
{
    Fixture f(30, 20);
    f.s.projects.front().name = QStringLiteral("photo");
    // The stamp is two-digit month and day, a dash, then two-digit hour and minute, appended to
    // the project name with an underscore.
    ASSERT_TRUE(quickExport(f.s, QDateTime(QDate(2026, 4, 1), QTime(13, 8))));
    EXPECT_EQ(f.platform.saved[0].name, QStringLiteral("photo_0401-1308.png"));
    EXPECT_EQ(f.platform.toasts.last(), QStringLiteral("Exported: photo_0401-1308.png"));
    const QImage back = QImage::fromData(f.platform.saved[0].bytes);
    EXPECT_EQ(back.size(), QSize(30, 20));
    // Quick Export keeps transparency: (2, 2) is in the clear left half.
    EXPECT_EQ(qAlpha(back.pixel(2, 2)), 0);

    // The platform refusing the bytes (cancel or failure) shows no success.
    f.platform.saveSucceeds = false;
    f.platform.toasts.clear();
    EXPECT_FALSE(quickExport(f.s));
    EXPECT_TRUE(f.platform.toasts.isEmpty());
}

TEST(RasterExport, ExportLayerAppliesTransformMaskAndTrim)
{
    Fixture f(200, 200);
    // The layer is 60 × 20, but only x 0 to 39 and y 5 to 14 get opaque blue, so trimming should
    // leave 40 × 10.
    Layer bar(QStringLiteral("Bar: 1/2"), 60, 20);
    bar.canvas.fill(0);
    for (int y = 5; y < 15; ++y)
        for (int x = 0; x < 40; ++x)
            bar.canvas.setPixel(x, y, 0xff0000ffu);
    f.s.layers.insert(f.s.layers.begin(), std::move(bar));

    ASSERT_TRUE(exportLayer(f.s, 0));
    // ":" and "/" in the layer name become "_" in the file name; the toast keeps the name
    // unchanged.
    EXPECT_EQ(f.platform.saved.back().name, QStringLiteral("Bar_ 1_2.png"));
    EXPECT_EQ(f.platform.toasts.last(), QStringLiteral("Exported layer: Bar: 1/2"));
    EXPECT_EQ(QImage::fromData(f.platform.saved.back().bytes).size(), QSize(40, 10));

    // A quarter turn swaps the trimmed sides to about 10 × 40; ±1 allows for edge pixels of the
    // turned bar.
    f.s.layers[0].fx.rotate = 90;
    ASSERT_TRUE(exportLayer(f.s, 0));
    const QSize turned = QImage::fromData(f.platform.saved.back().bytes).size();
    EXPECT_NEAR(turned.width(), 10, 1);
    EXPECT_NEAR(turned.height(), 40, 1);

    // A mask hiding the right half of the bar: only 20 columns remain.
    f.s.layers[0].fx.rotate = 0;
    QImage mask = solid(60, 20, {255, 255, 255, 255});
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 60; ++x)
            mask.setPixel(x, y, 0xff000000u);
    f.s.layers[0].mask = mask;
    ASSERT_TRUE(exportLayer(f.s, 0));
    EXPECT_EQ(QImage::fromData(f.platform.saved.back().bytes).size(), QSize(20, 10));
}

TEST(RasterExport, ExportLayerRefusals)
{
    Fixture f(50, 50);
    f.s.layers.insert(f.s.layers.begin(), Layer(QStringLiteral("Clear"), 10, 10));
    Layer group(QStringLiteral("Group 1"), 50, 50);
    group.isGroup = true;
    f.s.layers.insert(f.s.layers.begin(), std::move(group));

    // After the two inserts, index 0 is the group, 1 the blank "Clear" layer and 2 the fixture's
    // layer.
    EXPECT_FALSE(exportLayer(f.s, 0));
    EXPECT_EQ(f.platform.toasts.last(), QStringLiteral("Select a non-group layer to export"));
    // An index past the end gives the same message as a group.
    EXPECT_FALSE(exportLayer(f.s, 7));
    EXPECT_EQ(f.platform.toasts.last(), QStringLiteral("Select a non-group layer to export"));
    EXPECT_FALSE(exportLayer(f.s, 1));
    EXPECT_EQ(f.platform.toasts.last(), QStringLiteral("Layer is empty"));
    // None of the three refusals saves anything.
    EXPECT_TRUE(f.platform.saved.empty());

    QImage clear(4, 4, QImage::Format_ARGB32_Premultiplied);
    clear.fill(0);
    EXPECT_TRUE(trimTransparent(clear).isNull());
    // Premultiplied 0x01010101 has alpha 1, enough to keep a 1 × 1 box around (2, 1).
    clear.setPixel(2, 1, 0x01010101u); // the faintest alpha counts
    EXPECT_EQ(trimTransparent(clear).size(), QSize(1, 1));
    // An empty layer name falls back to "layer.png".
    EXPECT_EQ(layerExportFileName(QString()), QStringLiteral("layer.png"));
    // A null image encodes to no bytes.
    EXPECT_TRUE(encodeRaster(QImage(), ExportFormat::Png, 90).isEmpty());
}
