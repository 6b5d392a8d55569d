// Noted surface writes: the chain from a version to the current one, broken
// by any write not noted; and what is built from it (history tiles,
// zoomed-out levels) equal to building from the whole surface.
#include "editor/core/canvas/context2d.h"
#include "editor/core/canvas/image_cache.h"
#include "editor/core/history_tiles.h"
#include "editor/core/layer_thumbnails.h"
#include "editor/core/surface_changes.h"
#include "editor/core/zero_surface.h"
#include "editor/io/png_fast_encoder.h"
#include "editor/io/surface_codec.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <random>

using namespace vl;

namespace {

QImage noise(int w, int h, uint32_t seed)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint32_t a = 128 + rng() % 128;
            row[x] = a << 24 | (rng() % (a + 1)) << 16 | (rng() % (a + 1)) << 8 | rng() % (a + 1);
        }
    }
    return img;
}

// Fills `r` and notes it, as a brush merge does.
void paintNoted(QImage& img, const QRect& r, uint32_t colour)
{
    const qint64 before = img.cacheKey();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        std::fill(row + r.left(), row + r.right() + 1, colour);
    }
    noteSurfaceWrite(img, before, r);
}

// The image drawn shrunk to 1 / `divisor` with smoothing "high", as a view
// zoomed out draws a layer: at a fifth two shrunk levels, at a tenth three.
QImage drawnShrunk(const QImage& img, int divisor = 5)
{
    QImage out(img.width() / divisor + 1, img.height() / divisor + 1, QImage::Format_ARGB32_Premultiplied);
    out.fill(0);
    Context2D c(out);
    c.setImageSmoothingQuality(QStringLiteral("high"));
    c.scale(1.0 / divisor, 1.0 / divisor);
    c.drawImage(img, 0, 0);
    return out;
}

} // namespace

TEST(SurfaceChanges, ChainsOfNotedWritesGiveTheirArea)
{
    QImage img = noise(100, 80, 1);
    const qint64 start = img.cacheKey();
    EXPECT_EQ(changedSince(img, start), QRect());
    paintNoted(img, QRect(10, 10, 5, 5), 0xff000000u);
    const qint64 middle = img.cacheKey();
    paintNoted(img, QRect(50, 60, 3, 3), 0xff000000u);
    EXPECT_EQ(changedSince(img, start), QRect(10, 10, 5, 5) | QRect(50, 60, 3, 3));
    EXPECT_EQ(changedSince(img, middle), QRect(50, 60, 3, 3));
    EXPECT_FALSE(changedSince(img, 12345)); // a version never seen

    // A write nobody noted breaks the chain for every earlier version.
    img.bits()[0] = 1;
    EXPECT_FALSE(changedSince(img, start));
    EXPECT_FALSE(changedSince(img, middle));
    const qint64 after = img.cacheKey();
    paintNoted(img, QRect(0, 0, 2, 2), 0);
    EXPECT_EQ(changedSince(img, after), QRect(0, 0, 2, 2));

    // A copy is another surface: nothing carries over.
    QImage copy = img;
    const qint64 shared = copy.cacheKey();
    paintNoted(copy, QRect(1, 1, 1, 1), 0); // detaches: a new surface
    EXPECT_FALSE(changedSince(copy, shared));
}

TEST(SurfaceChanges, ShrunkLevelsRefreshedOverAStrokeEqualAWholeShrink)
{
    clearImageCache();
    // Odd sides, so the last mip row and column average with themselves.
    QImage layer = noise(1003, 701, 2);
    (void)drawnShrunk(layer); // builds and keeps the levels
    std::mt19937 rng(3);
    for (int i = 0; i < 12; ++i) {
        const QRect r(int(rng() % 1003) - 10, int(rng() % 701) - 10, 3 + int(rng() % 60), 3 + int(rng() % 60));
        paintNoted(layer, r & layer.rect(), 0xff000000u | rng());
        const QImage refreshed = drawnShrunk(layer);
        clearImageCache();
        const QImage whole = drawnShrunk(layer);
        ASSERT_EQ(vltest::maxDiff(refreshed, whole), 0) << i;
    }
}

TEST(SurfaceChanges, TilesTakenOverTheChangedAreaEqualTilesTakenWhole)
{
    QImage img = noise(300, 200, 4);
    const auto before = tilesOf(img, nullptr);
    const qint64 version = img.cacheKey();
    paintNoted(img, QRect(60, 60, 10, 10), 0xff00ff00u);
    paintNoted(img, QRect(250, 150, 50, 50), 0);
    const std::optional<QRect> changed = changedSince(img, version);
    ASSERT_TRUE(changed);
    const auto hinted = tilesOf(img, before.get(), false, &*changed);
    const auto looked = tilesOf(img, before.get());
    EXPECT_EQ(vltest::maxDiff(surfaceOf(*hinted), img), 0);
    EXPECT_EQ(sharedTileCount(*hinted, *before), sharedTileCount(*looked, *before));
    EXPECT_EQ(int(hinted->tiles.size()) - sharedTileCount(*hinted, *before), 8); // 4 + 4 tiles touched
}

TEST(SurfaceChanges, AFreshSurfaceIsReadOnlyWhereItWasPainted)
{
    clearImageCache();
    QImage fresh = zeroSurface(1500, 900); // large enough to be mapped
    ASSERT_EQ(nonZeroArea(fresh), QRect());
    paintNoted(fresh, QRect(700, 400, 90, 40), 0xff3366ccu);
    paintNoted(fresh, QRect(10, 880, 30, 20), 0x80402010u);
    EXPECT_EQ(nonZeroArea(fresh), QRect(700, 400, 90, 40) | QRect(10, 880, 30, 20));

    // Levels and thumbnails drawn from the painted part alone equal those
    // drawn from a copy nothing is known of.
    const QImage copy = fresh.copy();
    EXPECT_FALSE(nonZeroArea(copy));
    const QImage levels = drawnShrunk(fresh);
    clearImageCache();
    EXPECT_EQ(vltest::maxDiff(levels, drawnShrunk(copy)), 0);
    EXPECT_EQ(vltest::maxDiff(stretchThumbnail(fresh, 28, 28), stretchThumbnail(copy, 28, 28)), 0);
    // So do the database's and the files' encodings.
    EXPECT_EQ(encodeSurface(fresh), encodeSurface(copy));
    EXPECT_EQ(encodePngFast(fresh), encodePngFast(copy));

    // A write nobody noted: nothing is known any more.
    fresh.bits()[0] = 1;
    EXPECT_FALSE(nonZeroArea(fresh));
}

TEST(SurfaceChanges, LevelsStartedFromAKeptLevelEqualAWholeShrink)
{
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        const QImage picture = noise(1003, 701, 6).convertToFormat(format);
        clearImageCache();
        keepShrunkLevels(picture);
        const QImage fromKept = drawnShrunk(picture, 10);
        clearImageCache();
        EXPECT_EQ(vltest::maxDiff(fromKept, drawnShrunk(picture, 10)), 0) << int(format);
    }
}
