// The database's surface form: exact round trips (one band and several),
// damaged or lying bytes refused before or without a wrong picture, and the
// image decoder reading it like any other format.
#include "editor/io/surface_codec.h"

#include "editor/io/image_decoder.h"

#include <gtest/gtest.h>

#include <random>

using namespace vl;

namespace {

QImage noisy(int w, int h, QImage::Format format)
{
    QImage img(w, h, QImage::Format_ARGB32);
    // Seeded from w + h, so each size gives the same pixels on every run.
    std::mt19937 rng(uint32_t(w + h));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgba(int(rng() % 256), (x + y) % 256, (y * 3) % 256, x % 7 == 0 ? 0 : x % 3 == 0 ? 255 : int(rng() % 256));
    }
    // Drawn as straight ARGB32 and then converted, so premultiplied cases get valid premultiplied
    // values.
    return img.convertToFormat(format);
}

} // namespace

TEST(SurfaceCodec, RoundTripsExactly)
{
    const struct {
        const char* what;
        QImage image;
    } cases[] = {
        {"premultiplied, one band", noisy(97, 41, QImage::Format_ARGB32_Premultiplied)},
        {"premultiplied, several bands", noisy(1200, 1800, QImage::Format_ARGB32_Premultiplied)},
        {"straight alpha", noisy(13, 9, QImage::Format_ARGB32)},
        {"opaque", noisy(31, 17, QImage::Format_RGB32)},
        {"one pixel", noisy(1, 1, QImage::Format_ARGB32_Premultiplied)},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = encodeSurface(c.image);
        ASSERT_TRUE(isEncodedSurface(bytes)) << c.what;
        EXPECT_EQ(encodedSurfaceSize(bytes), c.image.size()) << c.what;
        // A budget of 2^30 pixels, well above every case.
        const std::optional<QImage> back = decodeSurface(bytes, 1LL << 30);
        ASSERT_TRUE(back.has_value()) << c.what;
        // Decoding always yields premultiplied ARGB32, so the input is converted before comparing.
        EXPECT_EQ(*back, c.image.convertToFormat(QImage::Format_ARGB32_Premultiplied)) << c.what;
        // The image decoder takes it like any file, and says its size first.
        EXPECT_EQ(decodeImage(bytes).image, *back) << c.what;
        EXPECT_EQ(peekImageSize(bytes), c.image.size()) << c.what;
    }
    // A null image encodes to no bytes.
    EXPECT_TRUE(encodeSurface(QImage()).isEmpty());
}

TEST(SurfaceCodec, DamagedOrLyingBytesAreRefused)
{
    // 1200 × 1800 spans several bands, so the band and frame cases below have something to damage.
    const QByteArray good = encodeSurface(noisy(1200, 1800, QImage::Format_ARGB32_Premultiplied));
    ASSERT_FALSE(good.isEmpty());
    const auto with = [&](const std::function<void(QByteArray&)>& change) {
        QByteArray b = good;
        change(b);
        return b;
    };
    // Writes v low byte first.
    const auto put32 = [](QByteArray& b, int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (8 * i));
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"cut short", good.left(good.size() - 100)},
        {"a byte flipped in a frame", with([](QByteArray& b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 0x20); })},
        {"trailing bytes", good + "x"},
        {"a huge width", with([&](QByteArray& b) { put32(b, 4, 0x7fff0000u); })},
        {"no bands", with([&](QByteArray& b) { put32(b, 12, 0); })},
        {"rows that do not add up", with([&](QByteArray& b) { put32(b, 16, 1); })},
        {"a frame longer than the bytes", with([&](QByteArray& b) { put32(b, 20, 0x7fffffffu); })},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decodeSurface(c.bytes, 1LL << 30).has_value()) << c.what;
        // Both the surface decoder and the general image decoder must refuse.
        EXPECT_FALSE(decodeImage(c.bytes).ok()) << c.what;
    }
    // Over the pixel budget: refused with the size message, nothing decoded.
    DecodeLimits small;
    small.maxPixels = 1000;
    // 1200 × 1800 = 2,160,000 pixels against a budget of 1000.
    EXPECT_FALSE(decodeSurface(good, 1000).has_value());
    EXPECT_TRUE(decodeImage(good, {}, small).error.startsWith(QStringLiteral("Image is too large")));
}

TEST(SurfaceCodec, ColoursAboveTheirAlphaAreClamped)
{
    QImage odd(4, 1, QImage::Format_ARGB32_Premultiplied);
    auto* px = reinterpret_cast<uint32_t*>(odd.scanLine(0));
    // In 0xAARRGGBB, alpha is 0x10 = 16 while red 0xff and green 0x20 exceed it, which is not a
    // valid premultiplied pixel.
    px[0] = 0x10ff2005u; // alpha 16 under red 255 and green 32
    px[1] = 0xff123456u;
    px[2] = 0x00000000u;
    px[3] = 0x80808080u;
    const std::optional<QImage> back = decodeSurface(encodeSurface(odd), 100);
    ASSERT_TRUE(back.has_value());
    const auto* out = reinterpret_cast<const uint32_t*>(back->constScanLine(0));
    // Red and green clamp to 16 (0x10); blue 5 is already at most 16 and stays.
    EXPECT_EQ(out[0], 0x10101005u);
    EXPECT_EQ(out[1], 0xff123456u);
    EXPECT_EQ(out[2], 0u);
    // Colour equal to alpha is valid and passes unchanged.
    EXPECT_EQ(out[3], 0x80808080u);
}
