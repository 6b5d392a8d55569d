// The span flood against a cell-by-cell 4-neighbour flood on random grids,
// the extents and spans it reports, and the match pass over a surface.
#include "editor/imaging/kernels/flood_fill.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vl {
namespace {

// The plain definition: a stack of single cells, four neighbours each.
std::vector<uint8_t> referenceFlood(const std::vector<uint8_t>& open, int w, int h, int sx, int sy)
{
    std::vector<uint8_t> in(open.size(), 0);
    if (open[size_t(sy * w + sx)] != kFloodOpen)
        return in;
    std::vector<std::pair<int, int>> stack{{sx, sy}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (x < 0 || y < 0 || x >= w || y >= h)
            continue;
        const size_t i = size_t(y * w + x);
        if (in[i] || open[i] != kFloodOpen)
            continue;
        in[i] = 1;
        stack.push_back({x - 1, y});
        stack.push_back({x + 1, y});
        stack.push_back({x, y - 1});
        stack.push_back({x, y + 1});
    }
    return in;
}

TEST(FloodCells, JoinsExactlyTheFourConnectedComponentOnRandomGrids)
{
    std::mt19937 rng(7);
    // Densities around the percolation threshold give long, twisted regions
    // with holes, where a span flood that misses a run would show.
    for (double density : {0.45, 0.6, 0.75, 0.95}) {
        for (int round = 0; round < 12; ++round) {
            const int w = 5 + int(rng() % 60), h = 3 + int(rng() % 40);
            std::bernoulli_distribution on(density);
            std::vector<uint8_t> open(size_t(w * h));
            for (auto& c : open)
                c = on(rng) ? kFloodOpen : 0;
            const int sx = int(rng() % unsigned(w)), sy = int(rng() % unsigned(h));
            SCOPED_TRACE(testing::Message() << "density " << density << " grid " << w << "x" << h << " seed " << sx
                                            << "," << sy);

            const std::vector<uint8_t> expected = referenceFlood(open, w, h, sx, sy);
            std::vector<uint8_t> cells = open;
            std::vector<int> perCellSpans(size_t(w * h), 0);
            const FloodExtent e = floodCells(cells, w, h, sx, sy, [&](int y, int x0, int x1) {
                for (int x = x0; x <= x1; ++x)
                    ++perCellSpans[size_t(y * w + x)];
            });

            int64_t count = 0;
            int minX = w, minY = h, maxX = -1, maxY = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const size_t i = size_t(y * w + x);
                    ASSERT_EQ(cells[i] == kFloodJoined, expected[i] == 1) << "cell " << x << "," << y;
                    // Every joined cell is reported once; others keep their value.
                    ASSERT_EQ(perCellSpans[i], expected[i]);
                    if (!expected[i]) {
                        ASSERT_EQ(cells[i], open[i]);
                        continue;
                    }
                    ++count;
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
            EXPECT_EQ(e.count, count);
            if (count) {
                EXPECT_EQ(e.minX, minX);
                EXPECT_EQ(e.maxX, maxX);
                EXPECT_EQ(e.minY, minY);
                EXPECT_EQ(e.maxY, maxY);
            }
        }
    }
}

TEST(FloodCells, SeedsThatCannotJoinJoinNothing)
{
    std::vector<uint8_t> cells = {kFloodOpen, 0, kFloodOpen, kFloodOpen};
    const std::vector<uint8_t> before = cells;
    struct Case {
        int x, y;
    } seeds[] = {{1, 0}, {-1, 0}, {2, 0}, {0, 2}, {0, -1}};
    for (const Case& c : seeds) {
        int spans = 0;
        const FloodExtent e = floodCells(cells, 2, 2, c.x, c.y, [&](int, int, int) { ++spans; });
        EXPECT_EQ(e.count, 0);
        EXPECT_EQ(spans, 0);
        EXPECT_EQ(cells, before);
    }
    // A grid smaller than its stated size is refused, not overrun.
    std::vector<uint8_t> tooSmall(3, kFloodOpen);
    EXPECT_EQ(floodCells(tooSmall, 2, 2, 0, 0, [](int, int, int) {}).count, 0);
}

TEST(MatchCells, ComparesNonPremultipliedChannels)
{
    QImage img(3, 1, QImage::Format_ARGB32_Premultiplied);
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(0));
    row[0] = qPremultiply(qRgba(200, 100, 50, 255));
    row[1] = qPremultiply(qRgba(200, 100, 50, 128)); // same colour, half transparent
    row[2] = qPremultiply(qRgba(10, 100, 50, 128));
    const auto cells = matchCells(img, [](uint8_t r, uint8_t, uint8_t, uint8_t) { return std::abs(r - 200) <= 2; });
    EXPECT_EQ(cells, (std::vector<uint8_t>{kFloodOpen, kFloodOpen, 0}));
    // Other formats are read through their premultiplied equivalent.
    const auto fromArgb = matchCells(img.convertToFormat(QImage::Format_ARGB32),
                                     [](uint8_t r, uint8_t, uint8_t, uint8_t a) { return r > 100 && a == 128; });
    EXPECT_EQ(fromArgb, (std::vector<uint8_t>{0, kFloodOpen, 0}));
}

// The four-at-a-time test agrees with the plain per-pixel one on mixed
// opaque and translucent rows whose widths are not multiples of four, near
// the limit on both sides, with and without alpha.
TEST(MatchCells, NearTestAgreesWithThePerPixelTest)
{
    std::mt19937 rng(11);
    for (const int w : {1, 3, 4, 7, 33}) {
        QImage img(w, 9, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < w; ++x) {
                // Colours around the target, mostly opaque; every fifth translucent.
                const int spread = int(rng() % 60);
                const int a = (x + y) % 5 == 0 ? int(rng() % 256) : 255;
                img.setPixel(x, y, qPremultiply(qRgba(std::clamp(120 + spread - 30, 0, 255),
                                                      std::clamp(90 + int(rng() % 40) - 20, 0, 255),
                                                      std::clamp(60 + int(rng() % 40) - 20, 0, 255), a)));
            }
        const uint8_t target[4] = {120, 90, 60, 255};
        for (const bool withAlpha : {true, false})
            for (const int limit : {0, 20, 45, 90, 765}) {
                const auto reference = matchCells(img, [&](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
                    int d = std::abs(r - target[0]) + std::abs(g - target[1]) + std::abs(b - target[2]);
                    if (withAlpha)
                        d += std::abs(a - target[3]);
                    return d <= limit;
                });
                EXPECT_EQ(matchCellsNear(img, target, limit, withAlpha), reference)
                    << "width " << w << " limit " << limit << " alpha " << withAlpha;
            }
    }
}

} // namespace
} // namespace vl
