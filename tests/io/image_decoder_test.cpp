// Tests of the untrusted-image decoder on real encoded files: round trips per
// format, cut-off and bit-flipped files, lying headers, EXIF orientation.
#include "editor/io/image_decoder.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace vl;

namespace {

const QString kDamaged = QStringLiteral("The file is damaged or incomplete");

// Smooth colour ramps (kind to lossy codecs) with an alpha ramp when asked.
QImage testImage(int w, int h, bool withAlpha)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba(x * 255 / (w - 1), y * 255 / (h - 1), 128,
                                     withAlpha ? 64 + x * 191 / (w - 1) : 255));
    return img;
}

QByteArray encode(const QImage& img, const char* format, bool progressive = false)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, format);
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(img)) << format << ": " << writer.errorString().toStdString();
    return out;
}

// A GIF with a 3-3-2 palette and "uncompressed" LZW (a clear code before the
// code width would grow), so the test needs no GIF encoder. Returns the
// palette-quantised image it encodes in `expected`.
QByteArray encodeGif(const QImage& src, QImage* expected)
{
    const int w = src.width(), h = src.height();
    QByteArray out("GIF89a");
    auto le16 = [&](int v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    le16(w);
    le16(h);
    out.append(char(0xF7)).append('\0').append('\0'); // global table of 256 entries
    for (int i = 0; i < 256; ++i)
        out.append(char((i >> 5) * 255 / 7)).append(char(((i >> 2) & 7) * 255 / 7)).append(char((i & 3) * 255 / 3));
    out.append(',');
    le16(0);
    le16(0);
    le16(w);
    le16(h);
    out.append('\0').append(char(8)); // no local table; LZW minimum code size 8

    QByteArray codes;
    quint32 acc = 0;
    int bits = 0;
    auto put = [&](int code) {
        acc |= quint32(code) << bits;
        for (bits += 9; bits >= 8; bits -= 8, acc >>= 8)
            codes.append(char(acc & 0xff));
    };
    *expected = QImage(w, h, QImage::Format_ARGB32);
    int sinceClear = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = src.pixel(x, y);
            const int idx = (qRed(c) >> 5) << 5 | (qGreen(c) >> 5) << 2 | qBlue(c) >> 6;
            expected->setPixel(x, y, qRgb((idx >> 5) * 255 / 7, ((idx >> 2) & 7) * 255 / 7, (idx & 3) * 255 / 3));
            if (sinceClear++ % 200 == 0)
                put(256);
            put(idx);
        }
    }
    put(257);
    if (bits > 0)
        codes.append(char(acc & 0xff));
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray chunk = codes.mid(i, 255);
        out.append(char(chunk.size())).append(chunk);
    }
    out.append('\0').append(';');
    return out;
}

quint32 crc32(const QByteArray& data)
{
    quint32 c = 0xffffffffu;
    for (char ch : data) {
        c ^= uchar(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

QByteArray pngChunk(const char* type, const QByteArray& payload)
{
    QByteArray body = QByteArray(type) + payload;
    QByteArray out;
    auto be32 = [&](quint32 v) { for (int s = 24; s >= 0; s -= 8) out.append(char((v >> s) & 0xff)); };
    be32(quint32(payload.size()));
    out.append(body);
    be32(crc32(body));
    return out;
}

// A well-formed PNG whose header claims `w` x `h` RGBA pixels but carries
// only one row of data.
QByteArray lyingPng(quint32 w, quint32 h)
{
    QByteArray ihdr;
    for (quint32 v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            ihdr.append(char((v >> s) & 0xff));
    ihdr.append(char(8)).append(char(6)).append('\0').append('\0').append('\0');
    const QByteArray idat = qCompress(QByteArray(1 + 4 * 16, '\0')).mid(4); // zlib stream
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", idat)
        + pngChunk("IEND", {});
}

// Writes `bytes` to a file and reads it back, as the editor receives them.
QByteArray throughFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

struct Sample {
    const char* name;
    QByteArray bytes;
    QImage expected;
    int maxErr;      // per-channel codec tolerance
    double meanErr;
};

std::vector<Sample> samples()
{
    const QImage rgba = testImage(96, 64, true);
    const QImage opaque = testImage(96, 64, false);
    std::vector<Sample> out;
    out.push_back({"png", encode(rgba, "png"), rgba, 0, 0});
    out.push_back({"jpg", encode(opaque, "jpeg"), opaque, 24, 2.0});
    out.push_back({"progressive.jpg", encode(opaque, "jpeg", true), opaque, 24, 2.0});
    out.push_back({"webp", encode(rgba, "webp"), rgba, 24, 2.0});
    out.push_back({"bmp", encode(opaque, "bmp"), opaque, 0, 0});
    out.push_back({"tiff", encode(rgba, "tiff"), rgba, 1, 0.01}); // stored premultiplied
    QImage gifExpected;
    QByteArray gif = encodeGif(opaque, &gifExpected);
    out.push_back({"gif", gif, gifExpected, 0, 0});
    return out;
}

} // namespace

TEST(ImageDecoder, RoundTripsEveryFormatFromRealFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        const QByteArray bytes = throughFile(dir, QStringLiteral("in.%1").arg(QLatin1String(s.name)), s.bytes);
        const DecodedImage d = decodeImage(bytes);
        ASSERT_TRUE(d.ok()) << d.error.toStdString();
        EXPECT_TRUE(d.error.isEmpty());
        EXPECT_EQ(d.image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_LE(vltest::maxDiff(d.image, s.expected), s.maxErr);
        EXPECT_LE(vltest::meanDiff(d.image, s.expected), s.meanErr);
        EXPECT_EQ(peekImageSize(bytes), s.expected.size());
        if (vltest::maxDiff(d.image, s.expected) > s.maxErr)
            vltest::saveForInspection(QStringLiteral("decode-%1").arg(QLatin1String(s.name)), d.image, s.expected);

        // A second, unrelated reader agrees on what the file holds.
        if (!identify.isEmpty()) {
            QProcess p;
            p.start(identify, {QStringLiteral("-format"), QStringLiteral("%w %h"),
                               dir.filePath(QStringLiteral("in.%1").arg(QLatin1String(s.name)))});
            ASSERT_TRUE(p.waitForFinished(30000));
            EXPECT_EQ(QString::fromLatin1(p.readAllStandardOutput()).trimmed(),
                      QStringLiteral("%1 %2").arg(s.expected.width()).arg(s.expected.height()));
        }
    }
}

TEST(ImageDecoder, CutOffFilesAreRefused)
{
    for (const Sample& s : samples()) {
        const qsizetype n = s.bytes.size();
        for (qsizetype cut : {qsizetype(12), n / 4, n / 2, n * 3 / 4, n - 2}) {
            SCOPED_TRACE(std::string(s.name) + " cut at " + std::to_string(cut) + " of " + std::to_string(n));
            const DecodedImage d = decodeImage(s.bytes.left(cut));
            EXPECT_FALSE(d.ok());
            EXPECT_TRUE(d.image.isNull());
            EXPECT_FALSE(d.error.isEmpty());
            if (cut >= n / 4) {
                EXPECT_EQ(d.error.toStdString(), kDamaged.toStdString());
            }
        }
    }
}

TEST(ImageDecoder, GifMissingOnlyItsTrailerKeepsEveryPixel)
{
    QImage expected;
    const QByteArray gif = encodeGif(testImage(40, 30, false), &expected);
    const DecodedImage d = decodeImage(gif.left(gif.size() - 1));
    ASSERT_TRUE(d.ok()) << d.error.toStdString();
    EXPECT_EQ(vltest::maxDiff(d.image, expected), 0);
}

TEST(ImageDecoder, JpegThumbnailEoiDoesNotHideACutMainImage)
{
    // An EXIF-like APP1 segment carrying its own complete JPEG; cutting the main
    // image must still be noticed even though an EOI marker is in the data.
    const QByteArray thumb = encode(testImage(8, 8, false), "jpeg");
    const QByteArray main = encode(testImage(96, 64, false), "jpeg");
    QByteArray app1 = QByteArray("\xFF\xE1", 2);
    const int len = int(thumb.size()) + 2;
    app1.append(char(len >> 8)).append(char(len & 0xff)).append(thumb);
    const QByteArray withThumb = main.left(2) + app1 + main.mid(2);
    EXPECT_TRUE(decodeImage(withThumb).ok());
    EXPECT_EQ(decodeImage(withThumb.left(withThumb.size() * 3 / 4)).error.toStdString(), kDamaged.toStdString());
}

TEST(ImageDecoder, FlippedBytesGiveAnImageOrAnErrorNeverACrash)
{
    std::mt19937 rng(1234);
    DecodeLimits small;
    small.maxPixels = 4'000'000; // flipped size fields must not make the test decode giant images
    int refused = 0, decoded = 0;
    for (const Sample& s : samples()) {
        for (int round = 0; round < 150; ++round) {
            QByteArray bytes = s.bytes;
            const int flips = 1 + int(rng() % 8);
            for (int i = 0; i < flips; ++i)
                bytes[qsizetype(rng() % quint32(bytes.size()))] ^= char(1 + rng() % 255);
            const DecodedImage d = decodeImage(bytes, {}, small);
            if (d.ok()) {
                ++decoded;
                EXPECT_EQ(d.image.format(), QImage::Format_ARGB32_Premultiplied);
                EXPECT_LE(qint64(d.image.width()) * d.image.height(), small.maxPixels);
            } else {
                ++refused;
                EXPECT_TRUE(d.image.isNull()) << s.name;
                EXPECT_FALSE(d.error.isEmpty()) << s.name;
            }
        }
    }
    // Both outcomes occur: damage is neither always fatal nor always ignored.
    EXPECT_GT(refused, 0);
    EXPECT_GT(decoded, 0);
}

TEST(ImageDecoder, OversizeHeaderIsRefusedBeforeDecoding)
{
    const QByteArray png = lyingPng(100000, 100000);
    QString format;
    EXPECT_EQ(peekImageSize(png, &format), QSize(100000, 100000));
    EXPECT_EQ(format, QStringLiteral("png"));
    // Had it been decoded, the missing rows would report a damaged file.
    const DecodedImage d = decodeImage(png);
    EXPECT_TRUE(d.image.isNull());
    EXPECT_EQ(d.error.toStdString(), std::string("Image is too large (100000 \u00d7 100000); the limit is 268 megapixels"));

    DecodeLimits tight;
    tight.maxPixels = 50'000;
    const DecodedImage small = decodeImage(encode(testImage(300, 200, false), "png"), {}, tight);
    EXPECT_EQ(small.error.toStdString(), std::string("Image is too large (300 \u00d7 200); the limit is 0.05 megapixels"));
    tight.maxPixels = 60'000;
    EXPECT_TRUE(decodeImage(encode(testImage(300, 200, false), "png"), {}, tight).ok());
}

TEST(ImageDecoder, LargePhotoDecodesWithDefaultLimits)
{
    // A 36-megapixel photo decodes to 144 MB, past Qt's default 128 MB
    // allocation cap. JPEG keeps the test quick; the cap is the same for
    // every format.
    QImage big(6000, 6000, QImage::Format_RGB32);
    big.fill(qRgb(10, 200, 30));
    const DecodedImage d = decodeImage(encode(big, "jpeg"));
    ASSERT_TRUE(d.ok()) << d.error.toStdString();
    EXPECT_EQ(d.image.size(), QSize(6000, 6000));
    const vltest::Rgba corner = vltest::pixel(d.image, 5999, 5999);
    EXPECT_NEAR(corner[1], 200, 3);
    EXPECT_EQ(corner[3], 255);
}

TEST(ImageDecoder, EmptyGarbageOversizeAndVectorInputsAreRefused)
{
    EXPECT_EQ(decodeImage({}).error.toStdString(), std::string("The file is empty"));
    EXPECT_FALSE(peekImageSize({}).isValid());

    QByteArray garbage(4096, '\0');
    std::mt19937 rng(7);
    for (char& c : garbage)
        c = char(rng() % 256);
    garbage[0] = 'x'; // no format's signature
    const DecodedImage g = decodeImage(garbage, QStringLiteral("photo.png"));
    EXPECT_TRUE(g.image.isNull());
    EXPECT_FALSE(g.error.isEmpty());
    EXPECT_EQ(decodeImage(QByteArray("hello, world")).error.toStdString(), std::string("Unsupported image format"));

    DecodeLimits tiny;
    tiny.maxBytes = 1 << 20;
    const DecodedImage big = decodeImage(QByteArray((1 << 20) + 1, 'x'), {}, tiny);
    EXPECT_EQ(big.error.toStdString(), std::string("The file is too large (2 MB); the limit is 1 MB"));

    const QByteArray svg("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
    EXPECT_EQ(decodeImage(svg, QStringLiteral("a.svg")).error.toStdString(), std::string("Unsupported image format"));
}

TEST(ImageDecoder, NameHintOpensFormatsWithoutSignature)
{
    // Uncompressed true-colour TGA, 2 x 1, bottom-up: blue then red.
    QByteArray tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 24;
    tga.append(QByteArray("\xff\x00\x00\x00\x00\xff", 6)); // BGR
    tga.append(QByteArray(8, '\0')).append("TRUEVISION-XFILE.").append('\0'); // version 2 footer
    // The header also reads as a cursor file, so content alone gets it wrong.
    EXPECT_FALSE(decodeImage(tga).ok());
    const DecodedImage d = decodeImage(tga, QStringLiteral("sprite.tga"));
    ASSERT_TRUE(d.ok()) << d.error.toStdString();
    EXPECT_EQ(vltest::pixel(d.image, 0, 0), (vltest::Rgba{0, 0, 255, 255}));
    EXPECT_EQ(vltest::pixel(d.image, 1, 0), (vltest::Rgba{255, 0, 0, 255}));
}

TEST(ImageDecoder, ExifOrientationIsApplied)
{
    // 40 x 20, red top-left corner, blue elsewhere; tagged "rotate 90° clockwise".
    QImage src(40, 20, QImage::Format_RGB32);
    src.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            src.setPixel(x, y, qRgb(255, 0, 0));
    const QByteArray jpeg = encode(src, "jpeg");
    // APP1: "Exif\0\0", little-endian TIFF header, IFD0 with one entry:
    // Orientation (0x0112), SHORT, count 1, value 6.
    const QByteArray exif = QByteArray("Exif\0\0II*\0\x08\0\0\0" "\x01\0" "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0" "\0\0\0\0", 32);
    QByteArray app1("\xFF\xE1", 2);
    app1.append(char(0)).append(char(exif.size() + 2)).append(exif);
    const DecodedImage d = decodeImage(jpeg.left(2) + app1 + jpeg.mid(2));
    ASSERT_TRUE(d.ok()) << d.error.toStdString();
    ASSERT_EQ(d.image.size(), QSize(20, 40));
    // The top-left corner of the stored image is shown at the top right.
    EXPECT_GT(vltest::pixel(d.image, 16, 3)[0], 200);
    EXPECT_LT(vltest::pixel(d.image, 3, 3)[0], 60);
    EXPECT_EQ(decodeImage(jpeg).image.size(), QSize(40, 20));
}
