// The project record's PNG writer, read back by libpng (through Qt's
// reader): every surface format it meets comes back pixel for pixel, alpha
// included.
#include "editor/io/png_fast_encoder.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

#include <random>

using namespace vl;

namespace {

// Seeds the generator from the size, so each call with the same size gives the same pixels, and
// converts only at the end so every format starts from one ARGB32 picture.
QImage noisy(int w, int h, QImage::Format format, bool translucent)
{
    QImage img(w, h, QImage::Format_ARGB32);
    std::mt19937 rng(uint32_t(w * 7 + h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // In translucent images alpha is 0 on every ninth column, 255 on the other fifth
            // columns and random elsewhere; column 45 gets 0 because the ninth-column test comes
            // first.
            const int a = !translucent ? 255 : x % 9 == 0 ? 0 : x % 5 == 0 ? 255 : int(rng() % 256);
            img.setPixel(x, y, qRgba(int(rng() % 256), (x * 3 + y) % 256, (y * 7) % 256, a));
        }
    return img.convertToFormat(format);
}

QImage readBack(const QByteArray& png)
{
    // QBuffer needs a non-const array to attach to, hence the copy.
    QByteArray data = png;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Naming the format makes Qt use its PNG reader rather than guess from the content.
    QImageReader reader(&buffer, "png");
    return reader.read();
}

} // namespace

TEST(FastPng, LibpngReadsBackEverySurfaceFormat)
{
    const struct {
        const char* what;
        QImage image;
        bool rgba;
    } cases[] = {
        {"premultiplied, translucent", noisy(37, 19, QImage::Format_ARGB32_Premultiplied, true), true},
        // Every pixel opaque: written as RGB, read back opaque.
        {"premultiplied, opaque", noisy(64, 8, QImage::Format_ARGB32_Premultiplied, false), false},
        {"straight alpha, opaque", noisy(9, 70, QImage::Format_ARGB32, false), false},
        {"straight alpha", noisy(5, 33, QImage::Format_ARGB32, true), true},
        {"no alpha", noisy(41, 13, QImage::Format_RGB32, false), false},
        {"grey", noisy(17, 6, QImage::Format_Grayscale8, false), false},
        {"one pixel", noisy(1, 1, QImage::Format_ARGB32_Premultiplied, true), true},
        {"tall enough for several bands of rows", noisy(300, 900, QImage::Format_ARGB32_Premultiplied, true), true},
    };
    for (const auto& c : cases) {
        const QByteArray png = encodePngFast(c.image);
        ASSERT_FALSE(png.isEmpty()) << c.what;
        const QImage back = readBack(png);
        ASSERT_FALSE(back.isNull()) << c.what;
        EXPECT_EQ(back.hasAlphaChannel(), c.rgba) << c.what;
        // Offset 25 is past the 8 signature bytes, the IHDR length and type, 8 bytes of width and
        // height and the bit depth; 6 means RGBA, 2 means RGB.
        EXPECT_EQ(png[25], c.rgba ? 6 : 2) << c.what; // the header's colour type
        // Premultiplied surfaces come back exactly once premultiplied again.
        const QImage::Format compare = c.image.format() == QImage::Format_ARGB32_Premultiplied
            ? QImage::Format_ARGB32_Premultiplied
            : QImage::Format_ARGB32;
        // Straight-alpha values lost to premultiplication cannot come back, so premultiplied
        // sources compare premultiplied; the rest, grey included, compare as straight ARGB32.
        EXPECT_EQ(back.convertToFormat(compare), c.image.convertToFormat(compare)) << c.what;
    }
    // A null image gives no bytes at all.
    EXPECT_TRUE(encodePngFast(QImage()).isEmpty());
}
