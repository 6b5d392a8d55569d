// Tests of the PSD reader and writer: round trips through both, through
// psd-tools reading what we write, files written by ImageMagick and psd-tools
// read against their own decoding, the run-length rules, the pixel budget and
// damaged or foreign files refused with a message.
#include "editor/io/psd_file.h"
#include "psd_test_support.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vl;
using vltest::PsdBytes;

namespace {

// A pattern with flat stretches and noise, so rows hold both kinds of run.
QImage pattern(int w, int h, int seed, bool translucent)
{
    // Each pixel hashes x, y and the seed. Cells where (x/4 + y/3 + seed) % 3 == 0 take fixed red
    // and green values, giving runs of at least four equal bytes in those planes, while the other
    // cells take hash bytes. Blue is a (x*255)/w ramp.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t n = uint32_t((x * 73856093) ^ (y * 19349663) ^ (seed * 83492791));
            const bool flat = (x / 4 + y / 3 + seed) % 3 == 0;
            const int r = flat ? 200 : int(n & 0xff), g = flat ? 40 : int((n >> 8) & 0xff), b = (x * 255) / w;
            // When translucent is set, noise pixels take a hash byte as alpha, which can be 0,
            // while the flat cells stay opaque.
            const int a = translucent ? (flat ? 255 : int((n >> 16) & 0xff)) : 255;
            // setPixel on a premultiplied image expects premultiplied values, so the colour is
            // premultiplied first.
            img.setPixel(x, y, qPremultiply(qRgba(r, g, b, a)));
        }
    return img;
}

QImage greyPattern(int w, int h)
{
    // The left half is all zero, a single repeat run. The right half varies with x and y.
    QImage img(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.scanLine(y)[x] = uchar(x < w / 2 ? 0 : (x * 40 + y * 7) & 0xff);
    return img;
}

// An empty rect leaves the pixels null, and the reader must return them null. Seed 0 gives opaque
// pixels; any other seed gives translucent ones.
PsdLayer layer(const QString& name, QRect rect, int seed, uint8_t opacity, const char* key, bool hidden, bool clipped)
{
    PsdLayer l;
    l.name = name;
    l.rect = rect;
    if (!rect.isEmpty())
        l.pixels = pattern(rect.width(), rect.height(), seed, seed != 0);
    l.opacity = opacity;
    l.blendKey = key;
    l.hidden = hidden;
    l.clipped = clipped;
    return l;
}

// Four layers: an opaque background, a hidden translucent screen layer
// with a Unicode name, a masked multiply layer reaching past the left edge
// and clipped, and a layer without pixels.
PsdDocument sampleDocument()
{
    PsdDocument doc;
    doc.header.width = 20;
    doc.header.height = 14;
    doc.layers.push_back(layer(QStringLiteral("Background"), QRect(0, 0, 20, 14), 0, 255, "norm", false, false));
    doc.layers.push_back(
        layer(QStringLiteral("Ünïcode ✓ name"), QRect(3, 2, 8, 5), 1, 128, "scrn", true, false));
    // The rect starts at x = -2, past the document's left edge. The mask rect differs from the
    // layer rect, and defaultColor 255 covers the area outside the mask.
    PsdLayer masked = layer(QStringLiteral("Masked"), QRect(-2, 6, 10, 6), 2, 200, "mul ", false, true);
    PsdMask mask;
    mask.rect = QRect(0, 7, 6, 4);
    mask.defaultColor = 255;
    mask.pixels = greyPattern(6, 4);
    masked.mask = mask;
    doc.layers.push_back(masked);
    // A zero-size layer at (5, 5). expectSameLayers expects its top-left kept and its size read
    // back as 0 x 0.
    doc.layers.push_back(layer(QStringLiteral("Empty"), QRect(5, 5, 0, 0), 3, 255, "diff", false, false));
    // The merged image is opaque, so the writer writes three channels, as the header check in the
    // round-trip test expects.
    doc.merged = pattern(20, 14, 9, false);
    return doc;
}

void expectSameLayers(const std::vector<PsdLayer>& actual, const std::vector<PsdLayer>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const PsdLayer& a = actual[i];
        const PsdLayer& e = expected[i];
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_EQ(a.name, e.name);
        EXPECT_EQ(a.rect.topLeft(), e.rect.topLeft());
        // An empty rect only has to come back as 0 x 0 at the same top-left. A non-empty rect must
        // keep its size.
        EXPECT_EQ(a.rect.size(), e.rect.isEmpty() ? QSize(0, 0) : e.rect.size());
        EXPECT_EQ(a.opacity, e.opacity);
        EXPECT_EQ(a.blendKey, e.blendKey);
        EXPECT_EQ(a.hidden, e.hidden);
        EXPECT_EQ(a.clipped, e.clipped);
        // Null pixels must stay null, and non-null pixels must match exactly. Masks are compared
        // byte for byte through QImage equality.
        EXPECT_EQ(a.pixels.isNull(), e.pixels.isNull());
        if (!e.pixels.isNull())
            EXPECT_EQ(vltest::maxDiff(a.pixels, e.pixels), 0);
        ASSERT_EQ(a.mask.has_value(), e.mask.has_value());
        if (e.mask) {
            EXPECT_EQ(a.mask->rect, e.mask->rect);
            EXPECT_EQ(a.mask->defaultColor, e.mask->defaultColor);
            EXPECT_EQ(a.mask->pixels, e.mask->pixels);
        }
    }
}

QString writeTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // Returns an empty path if the open or the full write fails; callers assert that the path is
    // not empty.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// `file` with `bytes` written over it at `at`.
QByteArray patched(QByteArray file, int at, const QByteArray& bytes)
{
    // Replacing with bytes of the same length overwrites in place, so the file size and every
    // later offset stay the same.
    file.replace(at, bytes.size(), bytes);
    return file;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // Returns empty when the file cannot be read. The ImageMagick test uses that to detect a
    // failed convert.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(PsdFile, PackBitsEncodesThePublishedExample)
{
    // The example of Apple's PackBits description.
    const QByteArray plain = QByteArray::fromHex("AAAAAA80002AAAAAAAAA80002A22AAAAAAAAAAAAAAAAAAAAAA");
    const QByteArray packed = QByteArray::fromHex("FEAA02800000" "2AFDAA0380002A22F7AA");
    uint8_t out[64];
    // The plain row holds 24 bytes, and the worst case adds one byte per 128, so 64 bytes of
    // output is enough.
    const size_t n = packBitsRow(reinterpret_cast<const uint8_t*>(plain.constData()), size_t(plain.size()), out);
    // Encoders may split literals differently; the example's encoding is
    // the shortest, so ours is at most as long and decodes to the same.
    EXPECT_LE(n, size_t(packed.size()));
    // Wraps the packed row in a one-row, one-channel 8-bit file with run-length compression and a
    // one-entry byte-count table holding n. Reading it back decodes our output with the reader's
    // own decoder.
    const QByteArray file = vltest::handMadePsd(plain.size(), 1, 1, 8, 1, {}, 1,
                                                PsdBytes().u16(int(n)).b + QByteArray(reinterpret_cast<char*>(out), qsizetype(n)));
    const PsdReadResult read = readPsd(file);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    for (int x = 0; x < plain.size(); ++x)
        EXPECT_EQ(qRed(read.doc.merged.pixel(x, 0)), uchar(plain[x])) << x;

    // The worst case (no two neighbours alike) grows by one byte in 128.
    std::vector<uint8_t> noise(1000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 7 + (i & 1));
    std::vector<uint8_t> buf(2000);
    EXPECT_LE(packBitsRow(noise.data(), noise.size(), buf.data()), noise.size() + (noise.size() + 127) / 128);
}

TEST(PsdFile, WriterAndReaderRoundTripLayers)
{
    const PsdDocument doc = sampleDocument();
    const QByteArray bytes = writePsd(doc);
    ASSERT_FALSE(bytes.isEmpty());
    const auto header = readPsdHeader(bytes);
    ASSERT_TRUE(header);
    // Version 1 is the plain PSD layout. Three channels means no transparency channel for the
    // opaque merged image.
    EXPECT_EQ(header->version, 1);
    EXPECT_EQ(header->depth, 8);
    EXPECT_EQ(header->colorMode, int(PsdColorMode::Rgb));
    EXPECT_EQ(header->channels, 3);

    PsdReadOptions options;
    // With alwaysMerged set, the merged image is compared below along with the layers.
    options.alwaysMerged = true;
    const PsdReadResult read = readPsd(bytes, options);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    // layerError is reported apart from error: a file can read as ok while its layers failed.
    EXPECT_TRUE(read.layerError.isEmpty()) << read.layerError.toStdString();
    EXPECT_EQ(read.doc.header.width, 20);
    EXPECT_EQ(read.doc.header.height, 14);
    expectSameLayers(read.doc.layers, doc.layers);
    EXPECT_EQ(vltest::maxDiff(read.doc.merged, doc.merged), 0);

    // A translucent merged image gets its transparency channel.
    PsdDocument clear = doc;
    clear.merged = pattern(20, 14, 4, true);
    const PsdReadResult clearRead = readPsd(writePsd(clear), options);
    ASSERT_TRUE(clearRead.ok());
    // A translucent merged image adds a fourth channel, and its pixels still match exactly.
    EXPECT_EQ(clearRead.doc.header.channels, 4);
    EXPECT_EQ(vltest::maxDiff(clearRead.doc.merged, clear.merged), 0);
    expectSameLayers(clearRead.doc.layers, doc.layers);
}

TEST(PsdFile, WriterRefusesWhatTheFormatCannotHold)
{
    PsdDocument wrongPixels = sampleDocument();
    // The layer's rect is 8 x 5, but it now holds 3 x 3 pixels.
    wrongPixels.layers[1].pixels = pattern(3, 3, 1, true);
    PsdDocument tooWide = sampleDocument();
    // 30001 is wider than the PSD format allows. The merged image is cleared as well.
    tooWide.header.width = 30001;
    tooWide.merged = QImage();
    PsdDocument badKey = sampleDocument();
    // The key has two characters instead of the four a blend key takes.
    badKey.layers[0].blendKey = "no";
    for (const PsdDocument* doc : {&wrongPixels, &tooWide, &badKey})
        EXPECT_TRUE(writePsd(*doc).isEmpty());
}

TEST(PsdFile, PsdToolsReadsOurLayers)
{
    const QString python = vltest::psdToolsPython();
    // The test is skipped, not failed, when the reference tool is missing.
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with psd-tools is not installed (Debian: python3-psd-tools)";
    QTemporaryDir dir;
    const PsdDocument doc = sampleDocument();
    const QString path = writeTemp(dir, QStringLiteral("ours.psd"), writePsd(doc));
    ASSERT_FALSE(path.isEmpty());
    // For each layer, the script reports the record's bounds, its blend key as a string, its
    // clipping flag, its pixels as RGBA hex when the layer is not empty, and its mask as a list.
    // It then reports the composite as RGB hex.
    const char* script = R"(
import json, sys
from psd_tools import PSDImage
psd = PSDImage.open(sys.argv[1])
out = {"size": list(psd.size), "layers": []}
for l in psd:
    rec = l._record
    d = {"name": l.name, "left": rec.left, "top": rec.top, "right": rec.right, "bottom": rec.bottom,
         "opacity": l.opacity, "visible": l.visible, "blend": rec.blend_mode.value.decode("latin-1"),
         "clipping": int(rec.clipping.value)}
    if rec.right > rec.left and rec.bottom > rec.top:
        d["rgba"] = l.topil().convert("RGBA").tobytes().hex()
    if l.mask is not None and l.mask.width > 0:
        m = l.mask
        d["mask"] = [m.left, m.top, m.width, m.height, m.background_color, m.topil().tobytes().hex()]
    out["layers"].append(d)
out["merged"] = psd.topil().convert("RGB").tobytes().hex()
print(json.dumps(out))
)";
    QString error;
    const QByteArray json = vltest::runProcess(python, {QStringLiteral("-c"), QString::fromLatin1(script), path}, &error);
    ASSERT_FALSE(json.isEmpty()) << error.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    // psd-tools reports the size as width, then height.
    EXPECT_EQ(root[QStringLiteral("size")].toArray(), (QJsonArray{20, 14}));
    const QJsonArray layers = root[QStringLiteral("layers")].toArray();
    ASSERT_EQ(layers.size(), qsizetype(doc.layers.size()));
    for (size_t i = 0; i < doc.layers.size(); ++i) {
        const PsdLayer& e = doc.layers[i];
        const QJsonObject a = layers[qsizetype(i)].toObject();
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_EQ(a[QStringLiteral("name")].toString(), e.name);
        EXPECT_EQ(a[QStringLiteral("left")].toInt(), e.rect.left());
        EXPECT_EQ(a[QStringLiteral("top")].toInt(), e.rect.top());
        // psd-tools gives right and bottom as exclusive edges, so the expected values are left +
        // width and top + height.
        EXPECT_EQ(a[QStringLiteral("right")].toInt(), e.rect.left() + e.rect.width());
        EXPECT_EQ(a[QStringLiteral("bottom")].toInt(), e.rect.top() + e.rect.height());
        EXPECT_EQ(a[QStringLiteral("opacity")].toInt(), e.opacity);
        EXPECT_EQ(a[QStringLiteral("visible")].toBool(), !e.hidden);
        EXPECT_EQ(a[QStringLiteral("blend")].toString().toLatin1(), e.blendKey);
        EXPECT_EQ(a[QStringLiteral("clipping")].toInt(), e.clipped ? 1 : 0);
        if (!e.pixels.isNull()) {
            // The layer's RGBA bytes are turned back into an image of the rect's size, which must
            // match the written pixels exactly.
            const QImage theirs = vltest::fromRgbaBytes(QByteArray::fromHex(a[QStringLiteral("rgba")].toString().toLatin1()),
                                                        e.rect.width(), e.rect.height());
            ASSERT_FALSE(theirs.isNull());
            EXPECT_EQ(vltest::maxDiff(theirs, e.pixels), 0);
        }
        ASSERT_EQ(a.contains(QStringLiteral("mask")), e.mask.has_value());
        if (e.mask) {
            const QJsonArray m = a[QStringLiteral("mask")].toArray();
            EXPECT_EQ(QRect(m[0].toInt(), m[1].toInt(), m[2].toInt(), m[3].toInt()), e.mask->rect);
            EXPECT_EQ(m[4].toInt(), e.mask->defaultColor);
            const QByteArray grey = QByteArray::fromHex(m[5].toString().toLatin1());
            // The mask bytes are row-major grey, one byte per pixel, so there are width * height
            // of them.
            ASSERT_EQ(grey.size(), qsizetype(e.mask->rect.width() * e.mask->rect.height()));
            for (int y = 0; y < e.mask->rect.height(); ++y)
                for (int x = 0; x < e.mask->rect.width(); ++x)
                    EXPECT_EQ(uchar(grey[y * e.mask->rect.width() + x]), e.mask->pixels.constScanLine(y)[x]);
        }
    }
    const QByteArray merged = QByteArray::fromHex(root[QStringLiteral("merged")].toString().toLatin1());
    // RGB only, three bytes per pixel. Pixel i lies at (i % 20, i / 20).
    ASSERT_EQ(merged.size(), 20 * 14 * 3);
    for (int i = 0; i < 20 * 14; ++i) {
        const QRgb e = doc.merged.pixel(i % 20, i / 20);
        EXPECT_EQ(uchar(merged[3 * i]), qRed(e));
        EXPECT_EQ(uchar(merged[3 * i + 1]), qGreen(e));
        EXPECT_EQ(uchar(merged[3 * i + 2]), qBlue(e));
    }
}

TEST(PsdFile, ReadsImageMagickFilesAsImageMagickDoes)
{
    const QString convert = vltest::findTool("convert");
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    QTemporaryDir dir;
    // Written by ImageMagick: the merged image, then the layers with labels
    // and page offsets, in several colour modes and depths. Tolerances: the
    // two sides premultiply translucent pixels with different roundings;
    // 16-bit samples round to 8 bits on both sides; CMYK converts.
    const QStringList layers = {
        QStringLiteral("("), QStringLiteral("-size"), QStringLiteral("24x16"), QStringLiteral("gradient:#ff3010-#1040c0"), QStringLiteral(")"),
        QStringLiteral("("), QStringLiteral("-size"), QStringLiteral("24x16"), QStringLiteral("gradient:#ff3010-#1040c0"), QStringLiteral("-set"), QStringLiteral("label"), QStringLiteral("Sky"), QStringLiteral(")"),
        QStringLiteral("("), QStringLiteral("-size"), QStringLiteral("9x7"), QStringLiteral("plasma:fractal"), QStringLiteral("-alpha"), QStringLiteral("set"),
        QStringLiteral("-channel"), QStringLiteral("A"), QStringLiteral("-fx"), QStringLiteral("i/w"), QStringLiteral("+channel"),
        QStringLiteral("-set"), QStringLiteral("label"), QStringLiteral("Cloud"), QStringLiteral("-repage"), QStringLiteral("+5+3"), QStringLiteral(")"),
        QStringLiteral("("), QStringLiteral("-size"), QStringLiteral("6x10"), QStringLiteral("xc:#20c040"), QStringLiteral("-set"), QStringLiteral("label"), QStringLiteral("Tree"),
        QStringLiteral("-repage"), QStringLiteral("+16+4"), QStringLiteral(")"),
    };
    const struct {
        const char* name;
        QStringList options;
        int depth;
        int mode;
        int version;
        int tolerance;
    } cases[] = {
        {"rgb8.psd", {QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("-type"), QStringLiteral("TrueColorAlpha")}, 8, 3, 1, 1},
        {"rgb16.psd", {QStringLiteral("-depth"), QStringLiteral("16"), QStringLiteral("-type"), QStringLiteral("TrueColorAlpha")}, 16, 3, 1, 1},
        {"grey8.psd", {QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-depth"), QStringLiteral("8")}, 8, 1, 1, 1},
        {"grey16.psd", {QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-depth"), QStringLiteral("16")}, 16, 1, 1, 1},
        {"cmyk8.psd", {QStringLiteral("-colorspace"), QStringLiteral("CMYK"), QStringLiteral("-depth"), QStringLiteral("8")}, 8, 4, 1, 2},
        {"large.psb", {QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("-type"), QStringLiteral("TrueColorAlpha")}, 8, 3, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // The PSB: prefix makes ImageMagick write the large-document format, which reads back as
        // version 2.
        const QString target = c.version == 2 ? QStringLiteral("PSB:") + path : path;
        QString error;
        // The exit status is not checked; a failed convert shows up as a missing file.
        vltest::runProcess(convert, QStringList(layers) << c.options << target, &error);
        const QByteArray bytes = readFile(path);
        ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();

        PsdReadOptions options;
        options.alwaysMerged = true;
        const PsdReadResult read = readPsd(bytes, options);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_TRUE(read.layerError.isEmpty()) << read.layerError.toStdString();
        EXPECT_EQ(read.doc.header.depth, c.depth);
        EXPECT_EQ(read.doc.header.colorMode, c.mode);
        EXPECT_EQ(read.doc.header.version, c.version);

        // Frame 0, decoded by ImageMagick at 24 x 16, is the reference for the merged image.
        const QImage merged = vltest::magickFrame(path, 0, 24, 16);
        ASSERT_FALSE(merged.isNull());
        EXPECT_LE(vltest::maxDiff(read.doc.merged, merged), c.tolerance);

        const QStringList names = {QStringLiteral("Sky"), QStringLiteral("Cloud"), QStringLiteral("Tree")};
        const QRect rects[] = {QRect(0, 0, 24, 16), QRect(5, 3, 9, 7), QRect(16, 4, 6, 10)};
        ASSERT_EQ(read.doc.layers.size(), size_t(3));
        for (int i = 0; i < 3; ++i) {
            const PsdLayer& l = read.doc.layers[size_t(i)];
            EXPECT_EQ(l.name, names[i]);
            // The expected rects come from each image's -size and its -repage offset.
            EXPECT_EQ(l.rect, rects[i]);
            const QImage theirs = vltest::magickFrame(path, i + 1, rects[i].width(), rects[i].height());
            ASSERT_FALSE(theirs.isNull());
            EXPECT_LE(vltest::maxDiff(l.pixels, theirs), c.tolerance) << names[i].toStdString();
        }
    }
}

TEST(PsdFile, ReadsPsdToolsGreyAndCmykFilesAsPsdToolsDoes)
{
    const QString python = vltest::psdToolsPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with psd-tools is not installed (Debian: python3-psd-tools)";
    QTemporaryDir dir;
    // psd-tools writes a single-image file from a Pillow image and reads it
    // back; its composite is the reference.
    const char* script = R"(
import sys
from PIL import Image
from psd_tools import PSDImage
mode, path = sys.argv[1], sys.argv[2]
img = Image.new("RGB", (13, 9))
img.putdata([((x * 19) % 256, (y * 28) % 256, (x * y * 5) % 256) for y in range(9) for x in range(13)])
PSDImage.frompil(img.convert(mode)).save(path)
print(PSDImage.open(path).topil().convert("RGB").tobytes().hex())
)";
    for (const char* mode : {"L", "CMYK", "RGB"}) {
        SCOPED_TRACE(mode);
        const QString path = dir.filePath(QStringLiteral("%1.psd").arg(QString::fromLatin1(mode)));
        QString error;
        const QByteArray hex = vltest::runProcess(python, {QStringLiteral("-c"), QString::fromLatin1(script),
                                                           QString::fromLatin1(mode), path}, &error);
        ASSERT_FALSE(hex.isEmpty()) << error.toStdString();
        // The print adds a trailing newline, which trimmed() drops before hex decoding.
        const QByteArray rgb = QByteArray::fromHex(hex.trimmed());
        ASSERT_EQ(rgb.size(), 13 * 9 * 3);
        const PsdReadResult read = readPsd(readFile(path));
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        int worst = 0;
        for (int i = 0; i < 13 * 9; ++i) {
            const QRgb p = read.doc.merged.pixel(i % 13, i / 13);
            // 255 - alpha counts any transparency as an error, so the merged image must also be
            // opaque.
            worst = std::max({worst, std::abs(qRed(p) - uchar(rgb[3 * i])), std::abs(qGreen(p) - uchar(rgb[3 * i + 1])),
                              std::abs(qBlue(p) - uchar(rgb[3 * i + 2])), 255 - qAlpha(p)});
        }
        EXPECT_LE(worst, 1);
    }
}

TEST(PsdFile, MergedRunLengthRows)
{
    // One-channel 4 x 2 images, run-length coded; the byte-count table is
    // deliberately wrong in some cases: the reader must not trust it.
    const struct {
        const char* what;
        // Byte count of each row. In the third through fifth cases the counts are wrong (for
        // example 9 and 9 for six bytes of data), so rows must be decoded from the runs
        // themselves.
        QByteArray table;
        // Trace of the first case: FD is -3, so 07 repeats 1 + 3 = 4 times and fills row 0. Row 1
        // starts with 01, a literal of two bytes (09, 08), and its last two pixels stay 0. In the
        // repeat-stop case, F0 asks for 17 copies of 03, but only 4 fit in the row.
        QByteArray rows;
        // Grey values in row-major order, four per row.
        std::vector<int> expected; // row-major grey; empty: refused
    } cases[] = {
        {"repeat and literal", PsdBytes().u16(2).u16(3).b, QByteArray::fromHex("FD07" "0109" "08"), {7, 7, 7, 7, 9, 8, 0, 0}},
        {"-128 is skipped without a byte", PsdBytes().u16(3).u16(5).b, QByteArray::fromHex("80FD05" "03010203 04"),
         {5, 5, 5, 5, 1, 2, 3, 4}},
        // The literal's two uncut bytes start the next row: 01 is a literal
        // of two, 02 03 its bytes.
        {"a literal crossing the row is cut there", PsdBytes().u16(3).u16(3).b,
         QByteArray::fromHex("050A0B0C0D" "010203" "FE09"), {10, 11, 12, 13, 2, 3, 9, 9}},
        {"a repeat run stops at the row's end", PsdBytes().u16(2).u16(2).b, QByteArray::fromHex("F0 03 FD04"),
         {3, 3, 3, 3, 4, 4, 4, 4}},
        {"the data ends between runs", PsdBytes().u16(9).u16(9).b, QByteArray::fromHex("FD01 FF02"), {1, 1, 1, 1, 2, 2, 0, 0}},
        {"the data ends inside a literal", PsdBytes().u16(2).u16(2).b, QByteArray::fromHex("FD01 0305"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = vltest::handMadePsd(4, 2, 1, 8, 1, {}, 1, c.table + c.rows);
        const PsdReadResult read = readPsd(file);
        if (c.expected.empty()) {
            EXPECT_FALSE(read.ok());
            // Running out inside a literal is refused. Running out between runs leaves the missing
            // pixels at 0.
            EXPECT_EQ(read.error, QStringLiteral("unexpected end of file"));
            continue;
        }
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        // Pixel i lies at (i % 4, i / 4). Red and blue equal the grey value, and alpha is opaque.
        for (int i = 0; i < 8; ++i) {
            const QRgb p = read.doc.merged.pixel(i % 4, i / 4);
            EXPECT_EQ(qRed(p), c.expected[size_t(i)]) << i;
            EXPECT_EQ(qBlue(p), c.expected[size_t(i)]) << i; // grey
            EXPECT_EQ(qAlpha(p), 255) << i;
        }
    }
}

TEST(PsdFile, ChannelMappingOfTheMergedImage)
{
    // Raw 2 x 1 images: RGB opaque, RGBA with alpha, a fifth channel
    // ignored, greyscale with alpha, CMYK stored inverted.
    const struct {
        int channels;
        int mode;
        // The planes are stored one after another, two bytes (one per pixel) each. In the RGBA
        // case the first pixel is red FF, green 00, blue 80 and alpha 80, which is then
        // premultiplied. In the CMYK case FF means no ink, so C FF, M 00, Y FF and K FF give red
        // 255, green 0 and blue 255.
        QByteArray planes;
        QRgb first;
    } cases[] = {
        {3, 3, QByteArray::fromHex("1020" "3040" "5060"), qRgba(0x10, 0x30, 0x50, 255)},
        {4, 3, QByteArray::fromHex("FF20" "0040" "8060" "80FF"), qPremultiply(qRgba(0xff, 0, 0x80, 0x80))},
        {5, 3, QByteArray::fromHex("1020" "3040" "5060" "FFFF" "0000"), qRgba(0x10, 0x30, 0x50, 255)},
        {2, 1, QByteArray::fromHex("6420" "FF00"), qRgba(0x64, 0x64, 0x64, 255)},
        {4, 4, QByteArray::fromHex("FF00" "00FF" "FFFF" "FF80"), qRgba(255, 0, 255, 255)},
    };
    for (const auto& c : cases) {
        // Labels each case with channels*10 + mode, for example 43 for RGBA and 44 for CMYK.
        SCOPED_TRACE(c.channels * 10 + c.mode);
        // Compression 0 stores the planes raw.
        const PsdReadResult read = readPsd(vltest::handMadePsd(2, 1, c.channels, 8, c.mode, {}, 0, c.planes));
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_EQ(read.doc.merged.pixel(0, 0), c.first);
    }
}

TEST(PsdFile, RefusesForeignAndDamagedFiles)
{
    const QByteArray good = writePsd(sampleDocument());
    const struct {
        const char* what;
        // Patch offsets follow the header layout: 4 is the version after the signature, 14 the
        // height, 22 the depth and 24 the colour mode. 34 is the layer section length, after the
        // 26 header bytes and two 4-byte lengths of empty sections. A 4 x 4 RGB raw image needs 48
        // bytes, one more than given.
        QByteArray bytes;
        QString error;
        // True for header-level refusals and false for truncations, which report unexpected end of
        // file.
        bool refusal;
    } cases[] = {
        {"not a PSD", QByteArray("GIF89a") + QByteArray(40, '\0'), QStringLiteral("Not a valid PSD file"), true},
        {"too short", good.left(20), QStringLiteral("Not a valid PSD file"), true},
        {"version 3", patched(good, 4, PsdBytes().u16(3).b), QStringLiteral("Unsupported PSD version 3"), true},
        {"depth 7", patched(good, 22, PsdBytes().u16(7).b), QStringLiteral("Only 1-, 8-, 16- and 32-bit PSD files are supported"), true},
        {"8001 wide", vltest::handMadePsd(8001, 10, 3, 8, 3, {}, 0, {}), QStringLiteral("Image too large (max 8000×8000)"), true},
        {"no pixels", patched(good, 14, PsdBytes().u32(0).b), QStringLiteral("Not a valid PSD file"), true},
        {"multichannel", patched(good, 24, PsdBytes().u16(7).b), QStringLiteral("Unsupported PSD colour mode: multichannel"), true},
        {"compression 5", vltest::handMadePsd(2, 2, 3, 8, 3, {}, 5, QByteArray(12, '\0')),
         QStringLiteral("Unsupported PSD compression format"), true},
        {"cut in the layer section", good.left(good.size() / 2), QStringLiteral("unexpected end of file"), false},
        {"cut in the merged image", vltest::handMadePsd(4, 4, 3, 8, 3, {}, 0, QByteArray(47, '\0')),
         QStringLiteral("unexpected end of file"), false},
        {"section length past the end", patched(good, 34, PsdBytes().u32(0x7fffffff).b), QStringLiteral("unexpected end of file"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PsdReadResult read = readPsd(c.bytes);
        EXPECT_FALSE(read.ok());
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.refusal, c.refusal);
        // A failed read returns no partial merged image and no layers.
        EXPECT_TRUE(read.doc.merged.isNull());
        EXPECT_TRUE(read.doc.layers.empty());
    }
}

TEST(PsdFile, DamagedLayersFallBackToTheMergedImage)
{
    const PsdDocument doc = sampleDocument();
    const QByteArray good = writePsd(doc);
    // The layer info starts after the header (26), two empty sections (8)
    // and the two section lengths (8): the count, then the first record
    // (16 bytes of bounds, 2 of channel count, then 6 per channel).
    const int firstRecord = 26 + 8 + 8 + 2;
    const struct {
        const char* what;
        // +16 is the channel count. +18 + 2 skips the first channel's id and reaches its 4-byte
        // length. +18 + 4 * 6 is past four channel entries, at the blend signature. The
        // inverted-bounds case writes top 50, left 0, bottom 10, right 20.
        QByteArray bytes;
    } cases[] = {
        {"inverted bounds", patched(good, firstRecord, PsdBytes().u32(50).u32(0).u32(10).u32(20).b)},
        {"a channel longer than the data", patched(good, firstRecord + 18 + 2, PsdBytes().u32(0x00ffffff).b)},
        {"a bad blend signature", patched(good, firstRecord + 18 + 4 * 6, QByteArray("XXXX"))},
        {"too many channels", patched(good, firstRecord + 16, PsdBytes().u16(900).b)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PsdReadResult read = readPsd(c.bytes);
        // Damaged layers do not fail the read. The whole layer list is discarded, and the merged
        // image must still match exactly.
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_FALSE(read.layerError.isEmpty());
        EXPECT_TRUE(read.doc.layers.empty());
        EXPECT_EQ(vltest::maxDiff(read.doc.merged, doc.merged), 0);
    }
}

TEST(PsdFile, PixelBudgetIsCheckedBeforeDecoding)
{
    // Layers claiming far more pixels than allowed: skipped for the merged
    // image; a header past the merged budget: refused.
    PsdReadOptions tight;
    tight.maxLayerPixels = 100;
    // The 20 x 14 background alone is 280 pixels, more than the 100 allowed, so every layer is
    // skipped.
    const PsdReadResult layers = readPsd(writePsd(sampleDocument()), tight);
    ASSERT_TRUE(layers.ok());
    EXPECT_TRUE(layers.doc.layers.empty());
    // Only the start of the message is checked.
    EXPECT_TRUE(layers.layerError.startsWith(QStringLiteral("the layers are too large")));

    // The 280-pixel merged image is now over the limit, so the whole file is refused, and the
    // message names its size.
    tight.limits.maxPixels = 100;
    const PsdReadResult merged = readPsd(writePsd(sampleDocument()), tight);
    EXPECT_FALSE(merged.ok());
    EXPECT_EQ(merged.error, QStringLiteral("Image too large (20×14)"));

    // A 16384 x 16384 layer in a file of a few hundred bytes cannot hold
    // its run-length rows: refused before its surface is made.
    PsdBytes record;
    // One layer with bounds 0, 0, 16384, 16384 and one channel, id 0. The channel's length claims
    // a compression word plus 16384 two-byte row counts.
    record.u16(1).u32(0).u32(0).u32(16384).u32(16384).u16(1).u16(0).u32(2 + 16384 * 2);
    // Blend signature and key, then opacity 255, clipping, flags and filler. The 12 extra bytes
    // are a zero mask length, zero blending ranges and the Pascal name big (a length byte plus
    // three letters).
    record.raw("8BIMnorm").u8(255).u8(0).u8(0).u8(0).u32(12).u32(0).u32(0).u8(3).raw("big");
    // Run-length compression with 16384 zero row counts and no row data at all.
    record.u16(1).raw(QByteArray(16384 * 2, '\0'));
    PsdBytes section;
    // The layer info length, the record, then a zero-length global mask section.
    section.u32(record.b.size()).raw(record.b).u32(0);
    // A 2 x 2 RGB raw merged image: 12 bytes, all 0x40.
    const PsdReadResult big = readPsd(vltest::handMadePsd(2, 2, 3, 8, 3, section.b, 0, QByteArray(12, '\x40')));
    ASSERT_TRUE(big.ok()) << big.error.toStdString();
    EXPECT_TRUE(big.doc.layers.empty());
    // The file reads as a whole, while its layer is refused with an end-of-file error.
    EXPECT_EQ(big.layerError, QStringLiteral("unexpected end of file"));
}
