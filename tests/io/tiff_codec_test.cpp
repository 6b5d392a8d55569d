// Tests of the TIFF reader and writer: files written by ImageMagick and
// libtiff's tiffcp across compressions, bit depths, photometrics, alpha
// kinds, tiles and pages, each compared with ImageMagick's own decoding;
// damaged and hostile files refused with a message; exports read back by
// tiffinfo, tiffdump and ImageMagick.
#include "editor/io/image_decoder.h"
#include "editor/io/tiff_codec.h"
#include "io_test_data.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace vl;

namespace {

// Runs a tool; its standard output, or nothing when it is not installed or
// failed. `err` receives standard error.
std::optional<QByteArray> runTool(const QString& program, const QStringList& args, QByteArray* err = nullptr)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    if (err)
        *err = p.readAllStandardError();
    return p.readAllStandardOutput();
}

// A little-endian classic TIFF of one directory with `entries` (tag, type,
// count, value), followed by `tail` bytes of data at offset 8 + 2 + 12n + 4.
QByteArray craftedTiff(const std::vector<std::array<quint32, 4>>& entries, const QByteArray& tail = {})
{
    QByteArray b("II*\0\x08\0\0\0", 8);
    auto put16 = [&](quint16 v) { char c[2]; qToLittleEndian(v, c); b.append(c, 2); };
    auto put32 = [&](quint32 v) { char c[4]; qToLittleEndian(v, c); b.append(c, 4); };
    put16(quint16(entries.size()));
    for (const auto& e : entries) {
        put16(quint16(e[0]));
        put16(quint16(e[1]));
        put32(e[2]);
        put32(e[3]);
    }
    put32(0);
    return b + tail;
}

constexpr quint32 kShort = 3, kLong = 4;

} // namespace

// Every variant decodes to the pixels ImageMagick reads from the same file.
TEST(TiffCodec, ReadsFilesOfOtherWritersLikeImageMagick)
{
    const struct {
        const char* name;
        int tolerance; // JPEG decoders may round and upsample differently
    } files[] = {
        {"rgb8_none", 0},          {"rgb8_lzw", 0},           {"rgb8_deflate", 0},
        {"rgb8_packbits", 0},      {"rgb8_jpeg", 3},          {"ycbcr_jpeg", 6},
        {"rgb16_lzw", 1},          {"rgb8_bigendian", 0},     {"grey8_deflate", 0},
        {"grey16_none", 1},        {"palette8_lzw", 1},       {"bilevel_g4", 0},
        {"rgba8_unassociated", 1}, {"rgba8_associated", 1},   {"rgba16_unassociated", 1},
        {"cmyk8_lzw", 1},          {"rgb8_tiled_lzw", 0},     {"rgba8_tiled_deflate", 1},
        {"multipage", 0},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QByteArray tiff = vltest::readTestData(QStringLiteral("tiff/%1.tif").arg(QLatin1String(f.name)));
        ASSERT_FALSE(tiff.isEmpty());
        QImage reference;
        ASSERT_TRUE(reference.loadFromData(vltest::readTestData(QStringLiteral("tiff/%1.png").arg(QLatin1String(f.name))), "PNG"));
        reference = reference.convertToFormat(QImage::Format_ARGB32_Premultiplied);

        EXPECT_EQ(peekImageSize(tiff), QSize(24, 16));
        const DecodedImage d = decodeImage(tiff, QStringLiteral("%1.tif").arg(QLatin1String(f.name)));
        ASSERT_TRUE(d.ok()) << d.error.toStdString();
        EXPECT_EQ(d.image.format(), QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(d.image.size(), QSize(24, 16));
        const int diff = vltest::maxDiff(d.image, reference);
        EXPECT_LE(diff, f.tolerance);
        if (diff > f.tolerance)
            vltest::saveForInspection(QStringLiteral("tiff-%1").arg(QLatin1String(f.name)), d.image, reference);
    }
}

TEST(TiffCodec, AlphaComesOutPremultipliedAndWithinRange)
{
    // The pattern's top-left 4 x 4 cells are transparent, the right third
    // opaque, the rest translucent.
    for (const char* name : {"rgba8_unassociated", "rgba8_associated", "rgba16_unassociated"}) {
        SCOPED_TRACE(name);
        const DecodedImage d = decodeTiff(vltest::readTestData(QStringLiteral("tiff/%1.tif").arg(QLatin1String(name))));
        ASSERT_TRUE(d.ok());
        EXPECT_EQ(vltest::storedPixel(d.image, 1, 1), (vltest::Rgba{0, 0, 0, 0}));
        EXPECT_EQ(vltest::storedPixel(d.image, 20, 3)[3], 255);
        const vltest::Rgba half = vltest::storedPixel(d.image, 8, 8);
        EXPECT_GT(half[3], 0);
        EXPECT_LT(half[3], 255);
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(half[c], half[3]);
    }
}

// Damaged, hostile and foreign files: no image, a message, no crash.
TEST(TiffCodec, RefusesBadFilesWithAMessage)
{
    const QByteArray good = vltest::readTestData(QStringLiteral("tiff/rgb8_lzw.tif"));
    ASSERT_FALSE(good.isEmpty());
    const QByteArray pixels(16, '\x7f');
    const struct {
        const char* what;
        QByteArray bytes;
        const char* errorStart;
    } cases[] = {
        {"a text file", QByteArray("just some words, not an image\n"), "Not a valid TIFF file"},
        {"a byte-order mark and nothing else", QByteArray("MM\0*\0\0\0\x08", 8), "The file is damaged"},
        {"cut in half", good.left(good.size() / 2), "The file is damaged"},
        {"a header claiming 60000 x 60000",
         craftedTiff({{256, kLong, 1, 60000}, {257, kLong, 1, 60000}, {258, kShort, 1, 8}, {262, kShort, 1, 1},
                      {273, kLong, 1, 8}, {277, kShort, 1, 1}, {278, kLong, 1, 60000}, {279, kLong, 1, 16}}),
         "Image is too large (60000 \u00d7 60000)"},
        {"a width of zero",
         craftedTiff({{256, kLong, 1, 0}, {257, kLong, 1, 4}, {258, kShort, 1, 8}, {262, kShort, 1, 1},
                      {273, kLong, 1, 8}, {277, kShort, 1, 1}, {278, kLong, 1, 4}, {279, kLong, 1, 16}}),
         "The file is damaged"},
        {"strips beyond the end of the file",
         craftedTiff({{256, kLong, 1, 4}, {257, kLong, 1, 4}, {258, kShort, 1, 8}, {262, kShort, 1, 1},
                      {273, kLong, 1, 100000}, {277, kShort, 1, 1}, {278, kLong, 1, 4}, {279, kLong, 1, 16}},
                     pixels),
         "The file is damaged"},
        {"an unknown compression",
         craftedTiff({{256, kLong, 1, 4}, {257, kLong, 1, 4}, {258, kShort, 1, 8}, {259, kShort, 1, 60000},
                      {262, kShort, 1, 1}, {273, kLong, 1, 110}, {277, kShort, 1, 1}, {278, kLong, 1, 4},
                      {279, kLong, 1, 16}},
                     pixels),
         "This kind of TIFF is not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedImage d = decodeTiff(c.bytes);
        EXPECT_TRUE(d.image.isNull());
        EXPECT_TRUE(d.error.startsWith(QString::fromUtf8(c.errorStart))) << d.error.toStdString();
    }

    // The budget is checked on the header: a small limit refuses a file the
    // default one reads.
    DecodeLimits tight;
    tight.maxPixels = 100;
    const DecodedImage refused = decodeTiff(good, tight);
    EXPECT_TRUE(refused.image.isNull());
    EXPECT_TRUE(refused.error.startsWith(QStringLiteral("Image is too large (24 \u00d7 16)")));
}

namespace {

// A test picture with distinct values in every channel.
QImage rampImage(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, (x * y + 31) & 255));
    return img;
}

} // namespace

TEST(TiffCodec, ExportsAreReadByTiffinfoTiffdumpAndImageMagick)
{
    QTemporaryDir dir;
    const struct {
        int w, h;
    } sizes[] = {{37, 21}, {70000, 1}}; // the second is wider than a SHORT can say
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.w);
        const QImage source = rampImage(s.w, s.h);
        const QByteArray tiff = encodeTiff(source);
        ASSERT_FALSE(tiff.isEmpty());
        const QString path = dir.filePath(QStringLiteral("out%1.tif").arg(s.w));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tiff);
        f.close();

        QByteArray err;
        const auto info = runTool(QStringLiteral("tiffinfo"), {path}, &err);
        if (!info)
            GTEST_SKIP() << "tiffinfo is not installed";
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        const QString text = QString::fromUtf8(*info);
        EXPECT_TRUE(text.contains(QStringLiteral("Image Width: %1 Image Length: %2").arg(s.w).arg(s.h))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Resolution: 72, 72 pixels/inch"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Rows/Strip: %1").arg(s.h)));
        EXPECT_TRUE(text.contains(QStringLiteral("Compression Scheme: None")));
        EXPECT_TRUE(text.contains(QStringLiteral("Photometric Interpretation: RGB color")));

        const auto dump = runTool(QStringLiteral("tiffdump"), {path});
        ASSERT_TRUE(dump);
        const QString tags = QString::fromUtf8(*dump);
        EXPECT_TRUE(tags.contains(QStringLiteral("ImageWidth (256) LONG (4) 1<%1>").arg(s.w))) << tags.toStdString();
        EXPECT_TRUE(tags.contains(QStringLiteral("ImageLength (257) LONG (4) 1<%1>").arg(s.h)));
        EXPECT_TRUE(tags.contains(QStringLiteral("RowsPerStrip (278) LONG (4) 1<%1>").arg(s.h)));

        // ImageMagick's pixels are the source's (its stock policy refuses
        // widths beyond 16K pixels, whatever the file).
        if (s.w <= 16000) {
            const auto png = runTool(QStringLiteral("convert"), {path, QStringLiteral("png:-")});
            ASSERT_TRUE(png);
            QImage back;
            ASSERT_TRUE(back.loadFromData(*png, "PNG"));
            EXPECT_EQ(vltest::maxDiff(back, source), 0);
        }

        // And so are ours.
        const DecodedImage ours = decodeTiff(tiff);
        ASSERT_TRUE(ours.ok());
        EXPECT_EQ(vltest::maxDiff(ours.image, source), 0);
    }
}

TEST(TiffCodec, RecognisesSignaturesAndRefusesToWriteNothing)
{
    EXPECT_TRUE(hasTiffSignature(QByteArray("MM\0*", 4)));
    EXPECT_TRUE(hasTiffSignature(QByteArray("II*\0", 4)));
    EXPECT_TRUE(hasTiffSignature(QByteArray("II+\0", 4))); // BigTIFF
    EXPECT_FALSE(hasTiffSignature(QByteArray("II*", 3)));
    EXPECT_FALSE(hasTiffSignature(QByteArray("MMxx", 4)));
    EXPECT_FALSE(hasTiffSignature(QByteArray("\x89PNG", 4)));
    EXPECT_TRUE(encodeTiff(QImage()).isEmpty());
}
