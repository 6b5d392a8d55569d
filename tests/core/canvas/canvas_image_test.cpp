// Context2D images: the three drawImage forms, source-rectangle clipping,
// smoothing (nearest, bilinear, and no aliasing on strong downscales with
// "high"), and raw pixel access with getImageData / putImageData.
#include "editor/core/canvas/context2d.h"
#include "editor/core/canvas/image_cache.h"

#include "canvas_test_util.h"

#include <cmath>

using namespace vl;
using namespace vltest;

namespace {

// 4x4 red with one blue pixel at (1, 1).
QImage marked()
{
    QImage img = solid(4, 4, {255, 0, 0, 255});
    img.setPixelColor(1, 1, Qt::blue);
    return img;
}

QImage checkerboard(int n)
{
    QImage img(n, n, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            img.setPixel(x, y, (x + y) % 2 ? 0xffffffffu : 0xff000000u);
    return img;
}

// Largest distance of the red channel from 128 over pixels fully covered.
int worstGreyDeviation(const QImage& img)
{
    int worst = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (alphaAt(img, x, y) == 255)
                worst = std::max(worst, std::abs(pixel(img, x, y)[0] - 128));
    return worst;
}

} // namespace

TEST(CanvasImage, ThreeFormsAndSourceClipping)
{
    const Rgba blue{0, 0, 255, 255};
    {
        QImage img = blank(12, 12);
        Context2D ctx(img);
        ctx.drawImage(marked(), 2, 3);
        EXPECT_EQ(inkBounds(img), QRect(2, 3, 4, 4));
        EXPECT_EQ(pixel(img, 3, 4), blue);
    }
    {
        QImage img = blank(12, 12);
        Context2D ctx(img);
        ctx.setImageSmoothingEnabled(false);
        ctx.drawImage(marked(), 0, 0, 8, 8);
        EXPECT_EQ(inkBounds(img), QRect(0, 0, 8, 8));
        EXPECT_EQ(pixel(img, 2, 2), blue);
        EXPECT_EQ(pixel(img, 3, 3), blue);
        EXPECT_EQ(pixel(img, 4, 3), (Rgba{255, 0, 0, 255}));
    }
    {
        QImage img = blank(16, 16);
        Context2D ctx(img);
        ctx.setImageSmoothingEnabled(false);
        ctx.drawImage(marked(), 1, 1, 2, 2, 10, 10, 4, 4);
        EXPECT_EQ(inkBounds(img), QRect(10, 10, 4, 4));
        EXPECT_EQ(pixel(img, 11, 11), blue);
        EXPECT_EQ(pixel(img, 12, 12), (Rgba{255, 0, 0, 255}));
    }
    {
        // Source x from -2 to 6 on a 4-pixel image: only 0..4 is drawn, at
        // the matching part of the (twice as large) destination.
        QImage img = blank(16, 16);
        Context2D ctx(img);
        ctx.setImageSmoothingEnabled(false);
        ctx.drawImage(marked(), -2, 0, 8, 4, 0, 0, 16, 8);
        EXPECT_EQ(inkBounds(img), QRect(4, 0, 8, 8));
        EXPECT_EQ(pixel(img, 6, 2), blue);
        // Negative extents name the same rectangles.
        QImage same = blank(16, 16);
        Context2D c2(same);
        c2.setImageSmoothingEnabled(false);
        c2.drawImage(marked(), 6, 4, -8, -4, 16, 8, -16, -8);
        expectClose(same, img, 0, "negative-extents");
        // Nothing for non-finite or empty arguments, or a source outside the image.
        c2.drawImage(marked(), NAN, 0);
        c2.drawImage(marked(), 0, 0, 0, 5);
        c2.drawImage(marked(), 10, 10, 2, 2, 0, 0, 4, 4);
        expectClose(same, img, 0, "ignored-calls");
    }
}

TEST(CanvasImage, SmoothingOffKeepsHardEdgesOnBilinearBlends)
{
    QImage src = blank(2, 1);
    src.setPixel(0, 0, 0xff000000u);
    src.setPixel(1, 0, 0xffffffffu);
    for (bool smooth : {false, true}) {
        QImage img = blank(20, 1);
        Context2D ctx(img);
        ctx.setImageSmoothingEnabled(smooth);
        ctx.drawImage(src, 0, 0, 20, 1);
        int intermediate = 0;
        for (int x = 0; x < 20; ++x) {
            const int v = pixel(img, x, 0)[0];
            intermediate += (v > 5 && v < 250);
            EXPECT_EQ(alphaAt(img, x, 0), 255);
        }
        if (smooth) {
            EXPECT_GE(intermediate, 6);
            EXPECT_LT(pixel(img, 4, 0)[0], pixel(img, 8, 0)[0]);
        } else {
            EXPECT_EQ(intermediate, 0);
            EXPECT_EQ(pixel(img, 9, 0)[0], 0);
            EXPECT_EQ(pixel(img, 10, 0)[0], 255);
        }
    }
    // A rotated image keeps antialiased edges even without smoothing.
    QImage img = blank(20, 20);
    Context2D ctx(img);
    ctx.setImageSmoothingEnabled(false);
    ctx.translate(10, 2);
    ctx.rotate(0.5);
    ctx.drawImage(solid(10, 10, {255, 255, 255, 255}), 0, 0);
    EXPECT_NEAR(coveredArea(img), 100, 0.5);
}

TEST(CanvasImage, HighQualityDownscaleDoesNotAlias)
{
    const QImage fine = checkerboard(256);
    auto draw = [&](const char* quality, double angle) {
        QImage img = blank(48, 48);
        Context2D ctx(img);
        ctx.setImageSmoothingQuality(QString::fromLatin1(quality));
        ctx.translate(24, 24);
        ctx.rotate(angle);
        ctx.drawImage(fine, -15.5, -15.5, 31, 31); // 8.26x smaller
        return img;
    };
    for (double angle : {0.0, 0.4}) {
        const QImage high = draw("high", angle), medium = draw("medium", angle), low = draw("low", angle);
        EXPECT_LE(worstGreyDeviation(high), 6) << angle;
        EXPECT_LE(worstGreyDeviation(medium), 6) << angle;
        EXPECT_GE(worstGreyDeviation(low), 40) << "the check itself must see aliasing, angle " << angle;
        EXPECT_NEAR(coveredArea(high), 31 * 31, 2);
    }
    // Anisotropic: only the squeezed axis is pre-shrunk.
    QImage img = blank(40, 40);
    Context2D ctx(img);
    ctx.setImageSmoothingQuality(QStringLiteral("high"));
    ctx.drawImage(fine, 0, 0, 31, 256 / 8 * 1.0);
    EXPECT_LE(worstGreyDeviation(img), 6);
}

TEST(CanvasImage, ImageDataRoundTripsRawPixels)
{
    QImage surface = blank(4, 3);
    Context2D ctx(surface);
    // None of these apply to putImageData.
    ctx.translate(1, 1);
    ctx.setGlobalAlpha(0.5);
    ctx.setGlobalCompositeOperation(QStringLiteral("multiply"));
    ctx.rect(0, 0, 1, 1);
    ctx.clip();

    PixelBlock block = ctx.createImageData(-2, 2);
    ASSERT_EQ(block.width, 2);
    ASSERT_EQ(block.height, 2);
    EXPECT_TRUE(std::all_of(block.data.begin(), block.data.end(), [](uint8_t v) { return v == 0; }));
    const uint8_t values[4][4] = {{10, 20, 30, 128}, {255, 128, 0, 255}, {1, 2, 3, 1}, {200, 100, 50, 3}};
    for (int i = 0; i < 4; ++i)
        std::copy_n(values[i], 4, block.at(i % 2, i / 2));
    ctx.putImageData(block, 0, 0);

    const PixelBlock back = ctx.getImageData(-1, 0, 3, 2);
    ASSERT_EQ(back.width, 3);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(back.at(0, 0)[c], 0) << "outside the surface reads as transparent black";
    for (int i = 0; i < 4; ++i) {
        const uint8_t a = values[i][3];
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(back.at(1 + i % 2, i / 2)[c], unpremultiplyChannel(premultiplyChannel(values[i][c], a), a))
                << "pixel " << i << " channel " << c;
        EXPECT_EQ(back.at(1 + i % 2, i / 2)[3], a);
    }
    EXPECT_EQ(back.at(1, 0)[0], 10); // half alpha survives the store
    EXPECT_EQ(back.at(2, 0)[1], 128); // opaque pixels are exact

    // The dirty rectangle limits what is written.
    QImage target = blank(4, 4);
    Context2D c2(target);
    c2.putImageData(block, 1, 1, 1, 0, 5, 1);
    EXPECT_EQ(inkBounds(target), QRect(2, 1, 1, 1));
}

// A zoomed-out draw of most of an image shrinks the whole image once and,
// from its second unchanged draw on, keeps the resampled copy; a draw of a
// small part shrinks just that part. All of them must show the same picture
// (up to Qt's one-level rounding of sample positions from another origin),
// kept copies must repeat exactly, and a write must show at the next draw.
TEST(CanvasImage, KeptShrinkAndResampleMatchDrawingTheVisiblePart)
{
    QImage source(1203, 901, QImage::Format_ARGB32_Premultiplied);
    quint32 seed = 7;
    for (int y = 0; y < source.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(source.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int a = int(seed >> 24);
            row[x] = qRgba((int(seed >> 8) & 0xff) * a / 255, (int(seed >> 16) & 0xff) * a / 255, (x * a / 1203), a);
        }
    }
    const double scale = 0.23; // two halvings, then bilinear
    const double ox = 3.4, oy = -1.7;
    auto draw = [&](QSize size, QPoint corner) {
        QImage target(size, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        vl::Context2D ctx(target);
        ctx.setImageSmoothingQuality(QStringLiteral("high"));
        ctx.setTransform(scale, 0, 0, scale, ox - corner.x(), oy - corner.y());
        ctx.drawImage(source, 0, 0);
        return target;
    };
    vl::clearImageCache();
    const QImage first = draw(QSize(290, 220), QPoint(0, 0));  // kept shrink, resampled as drawn
    const QImage second = draw(QSize(290, 220), QPoint(0, 0)); // resample kept from here on
    const QImage part = draw(QSize(40, 30), QPoint(150, 120));  // a small part: shrunk on its own
    EXPECT_LE(vltest::maxDiff(first, second), 1);
    EXPECT_LE(vltest::maxDiff(part, second.copy(150, 120, 40, 30)), 1);
    EXPECT_EQ(vltest::maxDiff(draw(QSize(290, 220), QPoint(0, 0)), second), 0);
    // A view moved by whole pixels uses the same kept copy.
    EXPECT_EQ(vltest::maxDiff(draw(QSize(290, 220), QPoint(-7, 3)).copy(7, 0, 283, 217), second.copy(0, 3, 283, 217)), 0);

    // Paint the top-left quarter opaque red: the next whole draw sees it.
    for (int y = 0; y < 400; ++y) {
        auto* row = reinterpret_cast<QRgb*>(source.scanLine(y));
        std::fill_n(row, 600, qRgba(255, 0, 0, 255));
    }
    for (int pass = 0; pass < 2; ++pass) {
        const QImage after = draw(QSize(290, 220), QPoint(0, 0));
        EXPECT_EQ(vltest::storedPixel(after, 40, 40), (vltest::Rgba{255, 0, 0, 255})) << pass;
    }
}
