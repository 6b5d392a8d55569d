// Synthetic benchmark content. Column terms are tabulated once per image so
// filling 12 million pixels costs a few milliseconds, not seconds of setup.
#include "bench_images.h"

#include <map>
#include <utility>

namespace vl::bench {

std::vector<uint8_t> makeRgba(int w, int h, int seed, bool opaque)
{
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    const int cellW = 96 + 16 * seed;
    const int cellH = 64 + 8 * seed;
    std::vector<uint8_t> red(static_cast<size_t>(w)), cellX(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        red[size_t(x)] = uint8_t((x * 255 / w + seed * 37) & 255);
        cellX[size_t(x)] = uint8_t((x / cellW) % 5);
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* p = rgba.data() + size_t(y) * w * 4;
        const uint8_t green = uint8_t((y * 255 / h + seed * 41) & 255);
        const int cellY = (y / cellH + seed) % 5;
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = red[size_t(x)];
            p[1] = green;
            p[2] = uint8_t(((x + y) >> 4) + seed * 7);
            int cell = cellX[size_t(x)] + cellY;
            if (cell >= 5)
                cell -= 5;
            // A fifth of the cells transparent, a fifth an alpha ramp, the rest opaque.
            p[3] = opaque ? 255 : cell == 0 ? 0 : cell == 1 ? uint8_t(x) : 255;
        }
    }
    return rgba;
}

QImage toPremultiplied(const std::vector<uint8_t>& rgba, int w, int h)
{
    const QImage view(rgba.data(), w, h, w * 4, QImage::Format_RGBA8888);
    return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

const QImage& sharedPremultiplied(int seed, bool opaque)
{
    static std::map<std::pair<int, bool>, QImage> cache;
    QImage& image = cache[{seed, opaque}];
    if (image.isNull())
        image = toPremultiplied(makeRgba(kWidth, kHeight, seed, opaque), kWidth, kHeight);
    return image;
}

} // namespace vl::bench
