// Synthetic benchmark content. Column terms are tabulated once per image so
// filling 12 million pixels costs a few milliseconds, not seconds of setup.
#include "bench_images.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace vl::bench {

// Cells grow with the seed, so layers of different seeds do not tile alike: seed 3 gives cells of
// 144 x 88 px.
std::vector<uint8_t> makeRgba(int w, int h, int seed, bool opaque)
{
    // The size is multiplied out in size_t at four bytes per pixel, so 4000 x 3000 gives
    // 48,000,000 bytes.
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    const int cellW = 96 + 16 * seed;
    const int cellH = 64 + 8 * seed;
    // Both tables depend on x alone, so each is filled once and read by every row instead of being
    // recomputed per pixel.
    std::vector<uint8_t> red(static_cast<size_t>(w)), cellX(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        // A horizontal ramp shifted by the seed and wrapped by the mask: at w = 4000, x = 2000 and
        // seed 3 it is (127 + 111) & 255 = 238.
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
            // Diagonal bands 16 px wide, wrapped by the uint8_t cast.
            p[2] = uint8_t(((x + y) >> 4) + seed * 7);
            // Both terms are below 5, so their sum is below 9 and one subtraction brings it back
            // to 0..4 without a division.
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
    // Wraps the vector's bytes without copying them; convertToFormat returns an image with its own
    // pixels, so the result outlives the vector.
    const QImage view(rgba.data(), w, h, w * 4, QImage::Format_RGBA8888);
    return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

const QImage& sharedPremultiplied(int seed, bool opaque)
{
    static std::map<std::pair<int, bool>, QImage> cache;
    // operator[] inserts a null image the first time a key is looked up, and the check below
    // builds it; map entries never move, so the returned reference stays valid as other keys are
    // added.
    QImage& image = cache[{seed, opaque}];
    if (image.isNull())
        image = toPremultiplied(makeRgba(kWidth, kHeight, seed, opaque), kWidth, kHeight);
    return image;
}

std::vector<uint8_t> makePhotoRgba(int w, int h)
{
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = rgba.data() + size_t(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            // A cheap integer hash for the grain, +-5 per channel.
            uint32_t n = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
            n ^= n >> 15;
            n *= 0x2C1B3C6Du;
            n ^= n >> 12;
            const double r = 120 + 60 * std::sin(x / 900.0) + 40 * std::sin(y / 700.0);
            const double g = 140 + 50 * std::cos(x / 1100.0 + y / 1300.0);
            const double b = 150 + 60 * std::sin((x + y) / 1500.0) + 20 * std::sin(x / 97.0) * std::sin(y / 83.0);
            const auto put = [](double v, uint32_t grain) {
                // grain % 11 - 5 lies in -5..+5: v = 120.4 with grain 30 gives 120 + 8 - 5 = 123,
                // then clamped to 0..255.
                return uint8_t(std::clamp(int(std::lround(v)) + int(grain % 11) - 5, 0, 255));
            };
            row[4 * x] = put(r, n);
            row[4 * x + 1] = put(g, n >> 8);
            row[4 * x + 2] = put(b, n >> 16);
            row[4 * x + 3] = 255;
        }
    }
    return rgba;
}

} // namespace vl::bench
