// matchCells, kept apart from the flood so flood_fill.h reads as the interface.
#pragma once

#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/imaging/kernels/pixel_ops.h"

#include <QImage>

namespace vl {

// Builds one byte per pixel, row-major with w * h cells, set to kFloodOpen where match holds and 0
// elsewhere, ready for floodCells; a zero or negative size gives an empty vector.
template <class Match>
std::vector<uint8_t> matchCells(const QImage& surface, Match&& match)
{
    const int w = surface.width(), h = surface.height();
    std::vector<uint8_t> cells(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), 0);
    if (cells.empty())
        return cells;
    // Converting only when needed lets every scan line be read as 32-bit premultiplied ARGB below.
    const QImage src = surface.format() == QImage::Format_ARGB32_Premultiplied
        ? surface
        : surface.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Each band writes only its own rows of cells, so the workers share no output bytes.
    parallelRows(h, rowsPerTask(w), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto* in = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
            uint8_t* out = cells.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) {
                const uint32_t p = in[x];
                uint8_t px[4];
                if ((p >> 24) == 255) {
                    // Opaque: the stored channels are the colour itself.
                    px[0] = uint8_t(p >> 16), px[1] = uint8_t(p >> 8), px[2] = uint8_t(p), px[3] = 255;
                } else {
                    unpremultiplyPixel(p, px);
                }
                // Any non-zero cell other than kFloodOpen would also stop the flood, so only 1 and
                // 0 are written.
                out[x] = match(px[0], px[1], px[2], px[3]) ? kFloodOpen : 0;
            }
        }
    });
    return cells;
}

} // namespace vl
