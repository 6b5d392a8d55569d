// Contiguous-region floods over a grid of cells, one byte each: 1 = may join,
// anything else = may not. The region is the 4-connected component of
// joinable cells around the seed; its cells become kFloodJoined. The flood
// works span by span (a row run at a time) with a flat stack of run starts,
// so every cell is looked at a bounded number of times and the stack stays
// small: the same region a cell-by-cell 4-neighbour flood finds.
#pragma once

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace vl {

inline constexpr uint8_t kFloodOpen = 1;
inline constexpr uint8_t kFloodJoined = 2;

// The bounding box of the joined cells (inclusive); count 0 when nothing joined.
struct FloodExtent {
    int64_t count = 0;
    int minX = 0, minY = 0, maxX = -1, maxY = -1;
};

// Floods `cells` (w * h, row-major) from (sx, sy). Each joined run is
// reported to span(y, x0, x1) (inclusive) as it is joined. A seed outside
// the grid or on a cell that may not join joins nothing.
template <class Span>
FloodExtent floodCells(std::vector<uint8_t>& cells, int w, int h, int sx, int sy, Span&& span)
{
    FloodExtent e;
    if (w <= 0 || h <= 0 || sx < 0 || sy < 0 || sx >= w || sy >= h || cells.size() < size_t(w) * size_t(h))
        return e;
    uint8_t* c = cells.data();
    const auto at = [&](int x, int y) -> uint8_t& { return c[size_t(y) * size_t(w) + size_t(x)]; };
    if (at(sx, sy) != kFloodOpen)
        return e;
    e.minX = sx, e.maxX = sx, e.minY = sy, e.maxY = sy;
    struct Seed {
        int x, y;
    };
    std::vector<Seed> stack;
    stack.reserve(256);
    stack.push_back({sx, sy});
    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        uint8_t* row = c + size_t(s.y) * size_t(w);
        if (row[s.x] != kFloodOpen)
            continue; // joined through another run since it was pushed
        int x0 = s.x, x1 = s.x;
        while (x0 > 0 && row[x0 - 1] == kFloodOpen)
            --x0;
        while (x1 + 1 < w && row[x1 + 1] == kFloodOpen)
            ++x1;
        for (int x = x0; x <= x1; ++x)
            row[x] = kFloodJoined;
        e.count += x1 - x0 + 1;
        e.minX = std::min(e.minX, x0);
        e.maxX = std::max(e.maxX, x1);
        e.minY = std::min(e.minY, s.y);
        e.maxY = std::max(e.maxY, s.y);
        span(s.y, x0, x1);
        // One seed per run of open cells touching this run above and below.
        for (int ny : {s.y - 1, s.y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const uint8_t* n = c + size_t(ny) * size_t(w);
            int x = x0;
            while (x <= x1) {
                if (n[x] != kFloodOpen) {
                    ++x;
                    continue;
                }
                stack.push_back({x, ny});
                while (x <= x1 && n[x] == kFloodOpen)
                    ++x;
            }
        }
    }
    return e;
}

// The cells of a premultiplied ARGB32 surface: open where match(r, g, b, a)
// holds for the pixel's non-premultiplied channels. Rows are split over the
// worker threads; `match` must be safe to call from several at once.
template <class Match>
std::vector<uint8_t> matchCells(const QImage& surface, Match&& match);

// matchCells for the commonest test, a summed channel difference: open where
// |r - target r| + |g - target g| + |b - target b| (+ |a - target a| when
// `withAlpha`) <= limit, over non-premultiplied channels. Opaque pixels are
// tested four at a time without unpremultiplying.
std::vector<uint8_t> matchCellsNear(const QImage& surface, const uint8_t target[4], int limit, bool withAlpha);

} // namespace vl

#include "editor/imaging/kernels/flood_fill_impl.h"
