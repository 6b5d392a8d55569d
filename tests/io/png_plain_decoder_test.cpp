// The fast PNG path against the general image reader (libpng through Qt) on
// files built here chunk by chunk: every row filter, split image data,
// ancillary chunks, and the files it must leave to the general reader.
#include "editor/io/png_plain_decoder.h"

#include "editor/io/image_decoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace vl;

namespace {

using Bytes = std::vector<uint8_t>;

// Big-endian, as PNG stores chunk lengths and header sizes.
void put32(Bytes& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

// The length counts the body only, while the CRC covers type plus body; zlib's crc32 seeded with 0
// is the PNG checksum. A bad CRC differs only in its lowest bit, so the rest of the chunk stays
// intact.
void chunk(Bytes& out, const char* type, const Bytes& body, bool goodCrc = true)
{
    put32(out, uint32_t(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    const uint32_t crc = uint32_t(crc32(0, typed.data(), uInt(typed.size())));
    put32(out, goodCrc ? crc : crc ^ 1);
}

struct PngPlan {
    int w = 23, h = 9;
    int colour = 2; // 2 RGB, 6 RGBA, 3 palette
    int depth = 8;
    int interlace = 0;
    // With filterBase 2, rows 0 to 4 use filters 2, 3, 4, 0, 1, so any five consecutive rows cover
    // every filter type.
    int filterBase = 0;    // row y uses filter (filterBase + y) % 5, or `badFilter` on row 3
    int badFilter = -1;
    int idatParts = 1;     // the compressed stream split into this many chunks
    bool textBetweenData = false;
    bool badDataCrc = false;
    bool cutStream = false;
    std::vector<std::string> extra = {}; // ancillary chunks before the data ("gAMA", "tEXt", "tRNS", ...)
};

// Picks whichever of left, above or upper-left is nearest a + b - c, ties going to left, then
// above.
int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Pixel bytes of row y, filtered by the encoder rule for `filter`.
Bytes filteredRow(const Bytes& row, const Bytes& prior, int bpp, int filter)
{
    Bytes out(row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        // Bytes in the first pixel have no left neighbours and use 0 for both a and c.
        const int a = i >= size_t(bpp) ? row[i - bpp] : 0, b = prior[i], c = i >= size_t(bpp) ? prior[i - bpp] : 0;
        const int predictor = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? paeth(a, b, c) : 0;
        // The cast wraps the difference modulo 256, which a decoder undoes by adding modulo 256.
        out[i] = uint8_t(row[i] - predictor);
    }
    return out;
}

QByteArray buildPng(const PngPlan& s)
{
    // Only colour 6 gets four bytes per pixel; every other plan is written with three.
    const int bpp = s.colour == 6 ? 4 : 3;
    std::mt19937 rng(uint32_t(s.w * 131 + s.colour));
    Bytes raw, prior(size_t(s.w) * bpp, 0);
    for (int y = 0; y < s.h; ++y) {
        Bytes row(size_t(s.w) * bpp);
        for (int x = 0; x < s.w; ++x)
            for (int k = 0; k < bpp; ++k) // smooth ramps with noise, alpha sometimes 0 or 255
                row[size_t(x * bpp + k)] = uint8_t(k == 3 ? (x % 7 == 0 ? 0 : x % 5 == 0 ? 255 : rng() % 256)
                                                          : x * 9 + y * 5 * (k + 1) + rng() % 13);
        // badFilter takes effect only when the image has a row 3.
        const int filter = y == 3 && s.badFilter >= 0 ? s.badFilter : (s.filterBase + y) % 5;
        raw.push_back(uint8_t(filter));
        // The type byte keeps the raw value while the data is filtered with it modulo 5: badFilter
        // 7 filters as Up (2), so only the type byte is invalid.
        const Bytes f = filteredRow(row, prior, bpp, filter % 5);
        raw.insert(raw.end(), f.begin(), f.end());
        // Predictors use the previous row's unfiltered bytes; prior starts as zeros for row 0.
        prior = row;
    }
    // compress2 lowers packed from the worst-case bound to the real compressed length.
    uLongf packed = compressBound(uLong(raw.size()));
    Bytes z(packed);
    compress2(z.data(), &packed, raw.data(), uLong(raw.size()), 6);
    // Halving the compressed bytes ends the zlib stream early.
    z.resize(s.cutStream ? packed / 2 : packed);

    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    put32(ihdr, uint32_t(s.w));
    put32(ihdr, uint32_t(s.h));
    // Depth and interlace change only the header; the row bytes stay laid out as 8-bit and
    // non-interlaced.
    ihdr.insert(ihdr.end(), {uint8_t(s.depth), uint8_t(s.colour), 0, 0, uint8_t(s.interlace)});
    chunk(png, "IHDR", ihdr);
    for (const std::string& name : s.extra) {
        // tRNS holds three 16-bit samples, an RGB key; PLTE has two entries, black and white; any
        // other name gets a tEXt body with keyword Comment and text hi.
        Bytes body = name == "gAMA" ? Bytes{0, 0, 0xb1, 0x8f}
            : name == "tRNS"        ? Bytes{0, 1, 0, 2, 0, 3}
            : name == "PLTE"        ? Bytes{0, 0, 0, 255, 255, 255}
                                    : Bytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
        chunk(png, name.c_str(), body);
    }
    // Rounds up, so 100 bytes in 3 parts give chunks of 34, 34 and 32.
    const size_t part = (z.size() + size_t(s.idatParts) - 1) / size_t(s.idatParts);
    for (size_t at = 0; at < z.size(); at += part) {
        chunk(png, "IDAT", Bytes(z.begin() + long(at), z.begin() + long(std::min(z.size(), at + part))),
              !s.badDataCrc);
        // A tEXt chunk after the first IDAT separates the data chunks.
        if (s.textBetweenData && at == 0)
            chunk(png, "tEXt", Bytes{'a', 0, 'b'});
    }
    chunk(png, "IEND", {});
    return QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
}

QImage generalReader(const QByteArray& bytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Converted to the fast path's output format so the two images compare directly.
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST(PlainPng, DecodesAsTheGeneralReaderDoes)
{
    const struct {
        const char* what;
        PngPlan plan;
    } cases[] = {
        {"RGB, every filter", {.w = 23, .h = 11}},
        {"RGBA, every filter, split data", {.w = 17, .h = 12, .colour = 6, .filterBase = 2, .idatParts = 4}},
        {"RGB, one pixel wide", {.w = 1, .h = 7, .filterBase = 3}},
        {"RGBA, colour tags and text", {.w = 40, .h = 6, .colour = 6, .filterBase = 4, .extra = {"gAMA", "tEXt"}}},
    };
    for (const auto& c : cases) {
        const QByteArray png = buildPng(c.plan);
        const QImage expected = generalReader(png);
        ASSERT_FALSE(expected.isNull()) << c.what;
        // A pixel limit far above these small images.
        const std::optional<QImage> got = decodePlainPng(png, 1 << 20);
        ASSERT_TRUE(got.has_value()) << c.what;
        EXPECT_EQ(got->format(), QImage::Format_ARGB32_Premultiplied) << c.what;
        EXPECT_EQ(*got, expected) << c.what; // pixels and colour space
        // tEXt chunks surface as QImage text, so the fast path must carry them over too.
        EXPECT_EQ(got->text(), expected.text()) << c.what;
        EXPECT_EQ(got->dotsPerMeterX(), expected.dotsPerMeterX()) << c.what;
        EXPECT_EQ(decodeImage(png).image, expected) << c.what;
    }
}

TEST(PlainPng, FilesWrittenByLibpngDecodeTheSame)
{
    // libpng picks its filters adaptively, per row.
    for (const bool alpha : {false, true}) {
        QImage picture(301, 97, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        std::mt19937 rng(5);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgba(x % 256, (y * 3 + int(rng() % 9)) % 256, (x ^ y) % 256,
                                             alpha ? int(rng() % 256) : 255));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buffer, "png").write(picture));
        // Files from Qt's own writer, with whatever filters it chose, must also take the fast
        // path.
        const std::optional<QImage> got = decodePlainPng(png, 1 << 20);
        ASSERT_TRUE(got.has_value()) << alpha;
        EXPECT_EQ(*got, generalReader(png)) << alpha;
    }
}

TEST(PlainPng, LeavesOtherAndDamagedFilesToTheGeneralReader)
{
    const struct {
        const char* what;
        PngPlan plan;
        // The last case lowers this to 206, one below its 23 x 9 = 207 pixels.
        qint64 maxPixels = 1 << 20;
    } cases[] = {
        {"transparency key", {.extra = {"tRNS"}}},
        {"palette", {.colour = 3, .extra = {"PLTE"}}},
        {"16-bit", {.depth = 16}},
        {"interlaced", {.interlace = 1}},
        {"unknown row filter", {.badFilter = 7}},
        {"damaged data checksum", {.badDataCrc = true}},
        {"cut stream", {.cutStream = true}},
        {"data chunks apart", {.idatParts = 3, .textBetweenData = true}},
        {"more pixels than allowed", {.w = 23, .h = 9}, 23 * 9 - 1},
    };
    // Each plan must make the fast path return nullopt: unsupported features and damage alike.
    for (const auto& c : cases)
        EXPECT_FALSE(decodePlainPng(buildPng(c.plan), c.maxPixels).has_value()) << c.what;

    // The general reader then says what is wrong, as before.
    PngPlan damaged;
    // A refusal by the fast path must not hide the damage: decodeImage still fails with a message.
    damaged.badDataCrc = true;
    EXPECT_FALSE(decodeImage(buildPng(damaged)).ok());
    EXPECT_FALSE(decodeImage(buildPng(damaged)).error.isEmpty());
}
