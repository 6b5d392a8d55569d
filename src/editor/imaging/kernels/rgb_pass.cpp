// Table lookups over a surface in one pass.
#include "editor/imaging/kernels/rgb_pass.h"

#include "editor/imaging/kernels/rgb_tables_avx512.h"

#include <vector>

namespace vl {

namespace {

struct TableLookup {
    const uint8_t* red;
    const uint8_t* green;
    const uint8_t* blue;
    void operator()(uint8_t& r, uint8_t& g, uint8_t& b) const
    {
        r = red[r];
        g = green[g];
        b = blue[b];
    }
};

} // namespace

void applyChannelTables(PixelBlock& block, const uint8_t* red, const uint8_t* green, const uint8_t* blue)
{
    mapRgbBlock(block, TableLookup{red, green, blue});
}

void applyChannelTables(QImage& surface, const QRect& region, const uint8_t* red, const uint8_t* green,
                        const uint8_t* blue)
{
    if (surface.format() != QImage::Format_ARGB32_Premultiplied)
        surface.convertTo(QImage::Format_ARGB32_Premultiplied);
    const QRect r = region.intersected(surface.rect());
    if (r.isEmpty())
        return;
    const TableLookup general{red, green, blue};
    uchar* base = surface.bits();
    const qsizetype stride = surface.bytesPerLine();
    const int x0 = r.x(), w = r.width();
    const auto row = [&](int y) { return reinterpret_cast<uint32_t*>(base + (r.y() + y) * stride) + x0; };

    // Sixteen opaque pixels a step where the processor can; a group with any
    // other pixel, and the row's tail, take the general rules.
    if (detail::haveAvx512Tables()) {
        parallelRows(r.height(), rowsPerTask(w), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                uint32_t* px = row(y);
                int i = 0;
                while (i + 16 <= w) {
                    i += detail::mapOpaqueTablesAvx512(px + i, w - i, red, green, blue);
                    if (i + 16 <= w) {
                        mapRgbPixels(px + i, 16, general);
                        i += 16;
                    }
                }
                mapRgbPixels(px + i, w - i, general);
            }
        });
        return;
    }

    // Otherwise opaque pixels go four at a time: green and blue through one
    // 64 Ki-entry table of both (128 KB, cache-resident), red through its
    // own. Any other pixel takes the general rules.
    std::vector<uint16_t> greenBlue(size_t(1) << 16);
    for (uint32_t g = 0; g < 256; ++g)
        for (uint32_t b = 0; b < 256; ++b)
            greenBlue[(g << 8) | b] = uint16_t(uint32_t(green[g]) << 8 | blue[b]);
    const uint16_t* gb = greenBlue.data();
    const auto opaque = [&](uint32_t p) {
        return 0xff000000u | uint32_t(red[(p >> 16) & 0xff]) << 16 | gb[p & 0xffff];
    };
    parallelRows(r.height(), rowsPerTask(w), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* px = row(y);
            int i = 0;
            for (; i + 4 <= w; i += 4) {
                const uint32_t p0 = px[i], p1 = px[i + 1], p2 = px[i + 2], p3 = px[i + 3];
                if ((p0 & p1 & p2 & p3) >= 0xff000000u) {
                    px[i] = opaque(p0);
                    px[i + 1] = opaque(p1);
                    px[i + 2] = opaque(p2);
                    px[i + 3] = opaque(p3);
                } else {
                    mapRgbPixels(px + i, 4, general);
                }
            }
            mapRgbPixels(px + i, w - i, general);
        }
    });
}

} // namespace vl
