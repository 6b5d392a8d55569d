// Table lookups over a surface in one pass.
#include "editor/imaging/kernels/rgb_pass.h"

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
    mapRgbInPlace(surface, region, TableLookup{red, green, blue});
}

} // namespace vl
