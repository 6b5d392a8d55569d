// The filters' arithmetic. Point filters whose result depends on one
// channel go through a 256-entry table; those that mix channels keep the
// products in tables too (a product is the same double whether looked up or
// computed, and the sums run in the formula's order, so results are exact).
// Neighbourhood filters read from a copy of the block.
#include "editor/imaging/filter_kernels.h"

#include "editor/imaging/kernels/convolution.h"
#include "editor/imaging/kernels/hsl.h"
#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/imaging/kernels/stack_blur.h"
#include "editor/imaging/live_preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace vl {

// Splits v into its floor and the fraction above it, and rounds up only when that fraction is at
// least one half. Example: 2.5 gives floor 2 and fraction 0.5, so 3; -2.5 gives floor -3 and
// fraction 0.5, so -2; 0.49999999999999994 keeps a fraction below 0.5 and gives 0.
double roundHalfUp(double v)
{
    const double f = std::floor(v);
    return v - f >= 0.5 ? f + 1 : f;
}

namespace {

using Table = std::array<uint8_t, 256>;

// Runs rowFn(y, row) over every row of the block on the row threads,
// stopping early and counting rows through `c`.
template <class RowFn>
void forEachRow(PixelBlock& b, WorkControl* c, RowFn&& rowFn)
{
    // An empty block has no rows, so no total is set and rowFn never runs.
    if (b.isEmpty())
        return;
    // The total is the row count, which matches the one addDone per finished row below.
    if (c)
        c->setTotal(b.height);
    // Each task gets a half-open range [y0, y1) of rows, and tasks run at once, so rowFn must
    // write only its own row.
    parallelRows(b.height, rowsPerTask(b.width), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // The stop flag is checked before each row, so a row is either filtered whole or not
            // touched, and the done count matches the rows actually filtered.
            if (c && c->stopRequested())
                return;
            // b.at(0, y) is the first byte of row y; rowFn walks it 4 bytes per pixel.
            rowFn(y, b.at(0, y));
            if (c)
                c->addDone(1);
        }
    });
}

// Each of R, G, B through its own table.
void mapChannels(PixelBlock& b, const Table& r, const Table& g, const Table& bl, WorkControl* c)
{
    // Only bytes 0..2 of each pixel are remapped, each through a table indexed by its old value;
    // alpha at byte 3 keeps its value.
    forEachRow(b, c, [&](int, uint8_t* p) {
        for (int x = 0; x < b.width; ++x, p += 4) {
            p[0] = r[p[0]];
            p[1] = g[p[1]];
            p[2] = bl[p[2]];
        }
    });
}

// Builds a table by calling f once for each byte value 0..255. f must already return 0..255,
// because the uint8_t conversion would wrap anything outside that range, so each caller passes a
// clamped or stored result.
template <class F>
Table tableOf(F&& f)
{
    Table t{};
    for (int v = 0; v < 256; ++v)
        t[size_t(v)] = uint8_t(f(v));
    return t;
}

// factor x v for every v, so sums of products keep the formula's doubles.
std::array<double, 256> products(double factor)
{
    // Each entry is v * factor computed exactly as the inline formula would compute it, so a
    // lookup gives the same double.
    std::array<double, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[size_t(v)] = v * factor;
    return t;
}

// --- 3 x 3 integer kernels ----------------------------------------------------------

// The convolution of applyConvolution for an integer 3 x 3 kernel: sums are
// whole numbers, so each row is summed in integers and only the mix with
// the unfiltered value is done in doubles (the same expression).
void convolve3x3(PixelBlock& b, const std::array<int, 9>& k, double amount, WorkControl* c)
{
    const int w = b.width, h = b.height;
    if (b.isEmpty())
        return;
    // Bytes per row, 4 per pixel.
    const size_t stride = size_t(w) * 4;
    // Neighbours are read from this copy because rows of the block are overwritten while other
    // rows still need their original values.
    const std::vector<uint8_t> copy = b.data;
    // keep and amount weight the unfiltered and filtered values; at amount 1 the integer sum is
    // stored directly and the doubles are skipped.
    const double keep = 1 - amount;
    const bool whole = amount == 1;
    forEachRow(b, c, [&](int y, uint8_t* out) {
        // The rows above and below are clamped to the block, so the top row serves as its own
        // upper neighbour and the bottom row as its own lower one.
        const uint8_t* rows[3] = {copy.data() + size_t(std::max(0, y - 1)) * stride, copy.data() + size_t(y) * stride,
                                  copy.data() + size_t(std::min(h - 1, y + 1)) * stride};
        // One buffer per thread is reused across rows, so no row needs a new allocation. assign
        // zeroes one int per byte, alpha included.
        thread_local std::vector<int> sum;
        sum.assign(stride, 0);
        for (int ky = 0; ky < 3; ++ky) {
            const uint8_t* row = rows[ky];
            // The kernel's left, middle and right weights for this row, taken in row-major order.
            const int kl = k[size_t(ky) * 3], km = k[size_t(ky) * 3 + 1], kr = k[size_t(ky) * 3 + 2];
            // Interior bytes, then the first and last pixel with the edge repeated.
            for (size_t i = 4; i + 4 < stride; ++i)
                sum[i] += kl * row[i - 4] + km * row[i] + kr * row[i + 4];
            for (int ch = 0; ch < 4; ++ch) {
                const size_t first = size_t(ch), last = stride - 4 + size_t(ch);
                // The first pixel's left neighbour is itself. In a one-pixel row its right
                // neighbour is itself too, and first and last are the same bytes, so the
                // last-pixel update is skipped to avoid adding the row twice.
                sum[first] += kl * row[first] + km * row[first] + kr * row[w > 1 ? first + 4 : first];
                if (w > 1)
                    sum[last] += kl * row[last - 4] + km * row[last] + kr * row[last];
            }
        }
        // The unfiltered centre row, used for the mix.
        const uint8_t* src = rows[1];
        for (int x = 0; x < w; ++x) {
            // Only R, G and B are written, so alpha keeps its original byte even though a sum was
            // built for it.
            for (int ch = 0; ch < 3; ++ch) {
                const size_t i = size_t(x) * 4 + size_t(ch);
                // Example, sharpen at amount 0.5: src 100 and sum 140 give 100 × 0.5 + 140 × 0.5 =
                // 120. At amount 1 a sum of -30 stores 0 and a sum of 300 stores 255.
                out[i] = whole ? uint8_t(std::clamp(sum[i], 0, 255)) : uint8_t(clamp(src[i] * keep + sum[i] * amount));
            }
        }
    });
}

// --- noise ------------------------------------------------------------------------------

inline uint64_t mix64(uint64_t z)
{
    // Hashes z with xor-shift and multiply steps; the same z always gives the same result, and
    // that is what makes the noise repeatable.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Uniform in [0, 1) with 24 bits.
inline double uniformAt(uint64_t seed, uint64_t index)
{
    // Only the top 24 bits of the hash are kept (>> 40) and scaled by 2^-24, so the largest result
    // is 16777215 / 16777216, just below 1.
    return double(mix64(seed + index * 0x9e3779b97f4a7c15ull) >> 40) * (1.0 / 16777216.0);
}

// The hue range (degrees) of a selective colour target.
bool inTarget(const QString& target, double hue)
{
    // Hue is in degrees 0..360. Reds is the only range that wraps past 0, so 345 and 10 both
    // count. An unknown target matches nothing, and the filter then leaves every pixel unchanged.
    if (target == QLatin1String("reds"))
        return hue < 30 || hue >= 330;
    if (target == QLatin1String("yellows"))
        return hue >= 30 && hue < 90;
    if (target == QLatin1String("greens"))
        return hue >= 90 && hue < 150;
    if (target == QLatin1String("cyans"))
        return hue >= 150 && hue < 210;
    if (target == QLatin1String("blues"))
        return hue >= 210 && hue < 270;
    if (target == QLatin1String("magentas"))
        return hue >= 270 && hue < 330;
    return false;
}

// A coordinate offset that holds for every whole-pixel position: round(p - d)
// = p + round(-d) unless d's fraction sits at a rounding tie, where the
// rounding of p - d itself can go either way.
bool stableOffset(double d, int* offset)
{
    // Example: d = 2.3 has fraction 0.3, so the offset is round(-2.3) = -2 and every x - 2.3
    // rounds to x - 2. d = 1.5 sits at a tie (its fraction is within 1e-7 of 0.5), so false is
    // returned and the caller rounds each position itself.
    const double frac = d - std::floor(d);
    if (std::abs(frac - 0.5) < 1e-7)
        return false;
    *offset = int(roundHalfUp(-d));
    return true;
}

} // namespace

// --- colour --------------------------------------------------------------------------

void filterBrightnessContrast(PixelBlock& b, int brightness, int contrast, WorkControl* c)
{
    // Example: brightness 10 and contrast 20 give bf 0.1 and cf 1.2, so v = 100 becomes (100 +
    // 25.5) × 1.2 = 150.6, stored as 151.
    const double bf = brightness / 100.0;
    const double cf = 1 + contrast / 100.0;
    // The formula depends only on v, so one table serves all three channels.
    const Table t = tableOf([&](int v) { return clamp((v + bf * 255) * cf); });
    mapChannels(b, t, t, t, c);
}

void filterHueSaturation(PixelBlock& b, int hue, int saturation, int lightness, WorkControl* c)
{
    forEachRow(b, c, [&](int, uint8_t* p) {
        for (int x = 0; x < b.width; ++x, p += 4) {
            const Hsl hsl = rgbToHsl(p[0], p[1], p[2]);
            // hue / 360 lies in -0.5..0.5, and adding 1 before fmod keeps the turned hue positive:
            // 0.2 - 0.5 + 1 gives 0.7 rather than -0.3.
            const double h = std::fmod(hsl.h + hue / 360.0 + 1, 1.0);
            const double s = std::min(1.0, std::max(0.0, hsl.s + saturation / 100.0));
            const double l = std::min(1.0, std::max(0.0, hsl.l + lightness / 100.0));
            const std::array<int, 3> rgb = hslToRgb(h, s, l);
            p[0] = uint8_t(rgb[0]);
            p[1] = uint8_t(rgb[1]);
            p[2] = uint8_t(rgb[2]);
        }
    });
}

void filterColorBalance(PixelBlock& b, int cyanRed, int magentaGreen, int yellowBlue, WorkControl* c)
{
    // Example: value 10 adds 25.5, so v = 100 becomes 125.5 and the tie rounds up to 126; value
    // -100 subtracts 255 and sends every v to 0.
    const auto offset = [](int value) { return tableOf([value](int v) { return clamp(v + value * 2.55); }); };
    mapChannels(b, offset(cyanRed), offset(magentaGreen), offset(yellowBlue), c);
}

void filterChannelMixer(PixelBlock& b, int rr, int gr, int br, int rg, int gg, int bg, WorkControl* c)
{
    // One table per coefficient, with percentages turned into factors (100 becomes 1.0).
    const auto rR = products(rr / 100.0), gR = products(gr / 100.0), bR = products(br / 100.0);
    const auto rG = products(rg / 100.0), gG = products(gg / 100.0), bG = products(bg / 100.0);
    forEachRow(b, c, [&](int, uint8_t* p) {
        for (int x = 0; x < b.width; ++x, p += 4) {
            // The old R, G and B are read first because p[0] is overwritten before the green sum
            // still needs the original red.
            const uint8_t r = p[0], g = p[1], bl = p[2];
            // Example: rr 100 and gr 50 with R 100, G 40 and B 0 give 100 + 20 + 0 = 120.
            p[0] = uint8_t(clamp(rR[r] + gR[g] + bR[bl]));
            p[1] = uint8_t(clamp(rG[r] + gG[g] + bG[bl]));
        }
    });
}

void filterSelectiveColor(PixelBlock& b, const QString& target, int cyan, int magenta, int yellow, WorkControl* c)
{
    const double cf = cyan / 100.0, mf = magenta / 100.0, yf = yellow / 100.0;
    forEachRow(b, c, [&](int, uint8_t* p) {
        for (int x = 0; x < b.width; ++x, p += 4) {
            if (p[0] == p[1] && p[1] == p[2])
                continue; // grey: saturation 0
            const Hsl hsl = rgbToHsl(p[0], p[1], p[2]);
            // hsl.h is a fraction of a turn, so it is scaled to degrees for inTarget. Outside the
            // target the weight is 0 and the pixel is left as it is.
            const double weight = inTarget(target, hsl.h * 360) ? hsl.s : 0;
            if (weight > 0.1) {
                // Example: cyan 50 on a pixel of saturation 0.8 takes 0.5 × 0.8 × 255 = 102 off
                // red; a negative percentage adds instead.
                p[0] = uint8_t(clamp(p[0] - cf * weight * 255));
                p[1] = uint8_t(clamp(p[1] - mf * weight * 255));
                p[2] = uint8_t(clamp(p[2] - yf * weight * 255));
            }
        }
    });
}

void filterVignette(PixelBlock& b, int amount, int size, WorkControl* c)
{
    const double a = amount / 100.0;
    // z is the radius, as a share of the half-diagonal, inside which nothing darkens.
    const double z = size / 100.0;
    // Nothing lies beyond the whole half-diagonal, and no darkening at all
    // changes nothing either (the ratio below would be 0 / 0 at z = 1).
    if (z >= 1 || a == 0)
        return;
    const double cx = b.width / 2.0, cy = b.height / 2.0;
    // Centre-to-corner distance, so n below runs from 0 at the centre to about 1 at the corners.
    const double corner = std::sqrt(cx * cx + cy * cy);
    forEachRow(b, c, [&](int y, uint8_t* p) {
        const double dy = y - cy;
        for (int x = 0; x < b.width; ++x, p += 4) {
            const double dx = x - cx;
            const double n = std::sqrt(dx * dx + dy * dy) / corner;
            // Pixels at or inside radius z are left unchanged.
            if (!(n > z))
                continue;
            // Darkening grows with the 1.5 power of how far past z the pixel lies, scaled to 0..1
            // over the span out to the corner. Example: z 0.6, a 0.5 and n 0.8 give (0.2 /
            // 0.4)^1.5 ≈ 0.354, so f ≈ 1 - 0.177 = 0.823. The max keeps f from going negative.
            const double f = std::max(0.0, 1 - std::pow((n - z) / (1 - z), 1.5) * a);
            p[0] = uint8_t(clamp(p[0] * f));
            p[1] = uint8_t(clamp(p[1] * f));
            p[2] = uint8_t(clamp(p[2] * f));
        }
    });
}

void filterNoise(PixelBlock& b, int amount, bool monochrome, uint64_t seed, WorkControl* c)
{
    // (u - 0.5) × twice lies in [-amount, amount), so amount 25 with u 0.75 adds 12.5.
    const double twice = 2.0 * amount;
    // The seed is hashed once and shared by all rows. Each draw mixes it with an index that
    // depends only on the pixel's position, not on which thread runs the row.
    const uint64_t s = mix64(seed);
    forEachRow(b, c, [&](int y, uint8_t* p) {
        // Index of the row's first pixel, y × width, computed in 64 bits.
        const uint64_t base = uint64_t(y) * uint64_t(b.width);
        for (int x = 0; x < b.width; ++x, p += 4) {
            const uint64_t i = base + uint64_t(x);
            if (monochrome) {
                const double n = (uniformAt(s, i) - 0.5) * twice;
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = uint8_t(clamp(p[ch] + n));
            } else {
                // In colour mode, channel ch of pixel i draws at index i × 3 + ch, so every
                // channel of every pixel uses its own index.
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = uint8_t(clamp(p[ch] + (uniformAt(s, i * 3 + uint64_t(ch)) - 0.5) * twice));
            }
        }
    });
}

void filterInvert(PixelBlock& b, WorkControl* c)
{
    // Maps 0 to 255 and 255 to 0.
    const Table t = tableOf([](int v) { return 255 - v; });
    mapChannels(b, t, t, t, c);
}

void filterGrayscale(PixelBlock& b, WorkControl* c)
{
    // Luma weights kept as product tables. The three products are summed in R, G, B order, as in
    // the formula, and then stored with ties to even.
    const auto r = products(0.299), g = products(0.587), bl = products(0.114);
    forEachRow(b, c, [&](int, uint8_t* p) {
        for (int x = 0; x < b.width; ++x, p += 4)
            p[0] = p[1] = p[2] = store8(r[p[0]] + g[p[1]] + bl[p[2]]);
    });
}

void filterSepia(PixelBlock& b, WorkControl* c)
{
    // Nine tables, one per matrix entry; each line of tables gives the new R, G or B.
    const auto rr = products(0.393), gr = products(0.769), br = products(0.189);
    const auto rg = products(0.349), gg = products(0.686), bg = products(0.168);
    const auto rb = products(0.272), gb = products(0.534), bb = products(0.131);
    forEachRow(b, c, [&](int, uint8_t* p) {
        for (int x = 0; x < b.width; ++x, p += 4) {
            // The old values are kept because p[0] and p[1] are overwritten before the later sums
            // use them.
            const uint8_t r = p[0], g = p[1], bl = p[2];
            p[0] = uint8_t(clamp(rr[r] + gr[g] + br[bl]));
            p[1] = uint8_t(clamp(rg[r] + gg[g] + bg[bl]));
            p[2] = uint8_t(clamp(rb[r] + gb[g] + bb[bl]));
        }
    });
}

void filterPosterize(PixelBlock& b, WorkControl* c)
{
    // Each value is scaled to 0..3, rounded to a level and scaled back. Example: 42 gives 0.494,
    // level 0, output 0; 43 gives 0.506, level 1, output 85; 128 gives 1.506, level 2, output 170.
    const Table t = tableOf([](int v) { return store8(roundHalfUp(v / 255.0 * 3) / 3 * 255); });
    mapChannels(b, t, t, t, c);
}

void filterThreshold(PixelBlock& b, WorkControl* c)
{
    // Uses the same luma tables as grayscale. The comparison is strict, so only sums above 128
    // turn white.
    const auto r = products(0.299), g = products(0.587), bl = products(0.114);
    forEachRow(b, c, [&](int, uint8_t* p) {
        for (int x = 0; x < b.width; ++x, p += 4)
            p[0] = p[1] = p[2] = r[p[0]] + g[p[1]] + bl[p[2]] > 128 ? 255 : 0;
    });
}

void filterPhotoWarm(PixelBlock& b, WorkControl* c)
{
    // Red and green are raised and capped at 255, while blue is lowered and floored at 0 before
    // the store. Example: red 240 gives 274, capped to 255; blue 5 gives -5.75, floored to 0.
    mapChannels(b, tableOf([](int v) { return store8(std::min(255.0, 1.1 * v + 10)); }),
                tableOf([](int v) { return store8(std::min(255.0, 1.02 * v + 5)); }),
                tableOf([](int v) { return store8(std::max(0.0, 0.85 * v - 10)); }), c);
}

void filterPhotoCool(PixelBlock& b, WorkControl* c)
{
    // Red is lowered and floored at 0, while green and blue are raised and capped at 255. Example:
    // blue 200 gives 245, and blue 220 gives 268, capped to 255.
    mapChannels(b, tableOf([](int v) { return store8(std::max(0.0, 0.85 * v - 5)); }),
                tableOf([](int v) { return store8(std::min(255.0, v + 3.0)); }),
                tableOf([](int v) { return store8(std::min(255.0, 1.15 * v + 15)); }), c);
}

void filterHdrTone(PixelBlock& b, WorkControl* c)
{
    // Below the midpoint the curve uses a 0.7 power, which lifts shadows; above it a 1.3 power
    // applies to the distance from 1. The result is scaled by 1.1 × 255. Example: 64 gives v ≈
    // 0.251 and m ≈ 0.5 × 0.502^0.7 ≈ 0.309, about 86.6, stored as 87.
    const Table tone = tableOf([](int value) {
        const double v = value / 255.0;
        const double m = v < 0.5 ? 0.5 * std::pow(2 * v, 0.7) : 1 - 0.5 * std::pow(2 * (1 - v), 1.3);
        return store8(roundHalfUp(m * 255 * 1.1));
    });
    forEachRow(b, c, [&](int, uint8_t* p) {
        for (int x = 0; x < b.width; ++x, p += 4) {
            // The tone curve is looked up first, and the spread then works on the toned channels.
            const int r = tone[p[0]], g = tone[p[1]], bl = tone[p[2]];
            const double avg = (r + g + bl) / 3.0;
            // Pushes each channel 1.3 times as far from the pixel's mean and clamps it to 0..255.
            // Example: toned 200, 100 and 0 have mean 100 and become 230, 100 and 0 (from -30).
            const auto spread = [avg](int v) {
                return uint8_t(std::min(255.0, std::max(0.0, roundHalfUp(avg + (v - avg) * 1.3))));
            };
            p[0] = spread(r);
            p[1] = spread(g);
            p[2] = spread(bl);
        }
    });
}

// --- neighbourhoods ---------------------------------------------------------------------

void filterBlur(PixelBlock& b, int radius, WorkControl* c)
{
    // The whole blur counts as one unit of work: a stop is honoured only before it starts, and one
    // unit is reported when stackBlur returns.
    if (c) {
        c->setTotal(1);
        if (c->stopRequested())
            return;
    }
    stackBlur(b, radius);
    if (c)
        c->addDone(1);
}

void filterSharpen(PixelBlock& b, int amount, WorkControl* c)
{
    // The weights sum to 1, so at full amount a flat area stays unchanged, and amount 0 gives back
    // the original.
    convolve3x3(b, {0, -1, 0, -1, 5, -1, 0, -1, 0}, amount / 100.0, c);
}

void filterEmboss(PixelBlock& b, WorkControl* c)
{
    // The weights sum to 1, so flat areas keep their colour while changes along the diagonal are
    // raised or lowered.
    convolve3x3(b, {-2, -1, 0, -1, 1, 1, 0, 1, 2}, 1, c);
}

void filterFindEdges(PixelBlock& b, WorkControl* c)
{
    // The weights sum to 0, so flat areas turn black and only differences between neighbours
    // remain.
    convolve3x3(b, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1, c);
}

void filterMotionBlur(PixelBlock& b, int distance, int angle, WorkControl* c)
{
    // A distance below 1 has no samples, so the block is left unchanged.
    if (b.isEmpty() || distance < 1)
        return;
    const int w = b.width, h = b.height;
    const double theta = angle * std::numbers::pi / 180;
    // The unit step along the angle, in pixels.
    const double dx = std::cos(theta), dy = std::sin(theta);
    // Per sample: a fixed offset on each axis, or none where the rounding
    // must be worked out pixel by pixel.
    struct Sample {
        double ddx, ddy;
        int ox = 0, oy = 0;
        bool fixedX = false, fixedY = false;
    };
    // Sample s sits s steps back along the angle, so sample 0 is the pixel itself.
    std::vector<Sample> samples(static_cast<size_t>(distance));
    for (int s = 0; s < distance; ++s) {
        Sample& sm = samples[size_t(s)];
        sm.ddx = dx * s;
        sm.ddy = dy * s;
        // When both axes have a fixed offset the row is shifted as a whole; otherwise the sample
        // is rounded pixel by pixel.
        sm.fixedX = stableOffset(sm.ddx, &sm.ox);
        sm.fixedY = stableOffset(sm.ddy, &sm.oy);
    }
    // sum / distance with the 8-bit store, for every possible sum.
    std::vector<uint8_t> average(size_t(distance) * 255 + 1);
    // The largest sum is distance × 255, hence the table's size. Example: distance 4 and sum 510
    // give 127.5, stored with ties to even as 128.
    for (size_t sum = 0; sum < average.size(); ++sum)
        average[sum] = store8(double(sum) / distance);

    const size_t stride = size_t(w) * 4;
    const std::vector<uint8_t> copy = b.data;
    forEachRow(b, c, [&](int y, uint8_t* out) {
        // Per-thread sums of the samples for each byte of the row, alpha included, reset to 0 for
        // every row.
        thread_local std::vector<uint16_t> acc;
        acc.assign(stride, 0);
        for (const Sample& sm : samples) {
            if (sm.fixedX && sm.fixedY) {
                // The source row y + oy is clamped to the block, so rows past the top or bottom
                // repeat the edge row.
                const uint8_t* row = copy.data() + size_t(std::clamp(y + sm.oy, 0, h - 1)) * stride;
                // Pixels whose sample lies inside the row, then the clamped ends.
                const int x0 = std::clamp(-sm.ox, 0, w), x1 = std::clamp(w - sm.ox, 0, w);
                const uint8_t* shifted = row + ptrdiff_t(sm.ox) * 4;
                for (size_t i = size_t(x0) * 4; i < size_t(x1) * 4; ++i)
                    acc[i] += shifted[i];
                for (int x = 0; x < x0; ++x)
                    for (int ch = 0; ch < 4; ++ch)
                        acc[size_t(x) * 4 + size_t(ch)] += row[size_t(ch)];
                // Pixels from x1 on have their source past the row's right end, so they take the
                // row's last pixel.
                for (int x = std::max(x1, x0); x < w; ++x)
                    for (int ch = 0; ch < 4; ++ch)
                        acc[size_t(x) * 4 + size_t(ch)] += row[stride - 4 + size_t(ch)];
                continue;
            }
            // On this path the source row is rounded once per row and the source column once per
            // pixel, both clamped to the block.
            const int sy = std::clamp(int(roundHalfUp(y - sm.ddy)), 0, h - 1);
            for (int x = 0; x < w; ++x) {
                const int sx = std::clamp(int(roundHalfUp(x - sm.ddx)), 0, w - 1);
                const uint8_t* p = copy.data() + size_t(sy) * stride + size_t(sx) * 4;
                for (int ch = 0; ch < 4; ++ch)
                    acc[size_t(x) * 4 + size_t(ch)] += p[ch];
            }
        }
        // Each byte's sum becomes its average through the table; alpha is averaged too.
        for (size_t i = 0; i < stride; ++i)
            out[i] = average[acc[i]];
    });
}

void filterRadialBlur(PixelBlock& b, int amount, WorkControl* c)
{
    // An amount below 1 leaves the block unchanged.
    if (b.isEmpty() || amount < 1)
        return;
    const int w = b.width, h = b.height;
    const double cx = w / 2.0, cy = h / 2.0;
    // The longer side, which scales the step count.
    const double span = std::max(w, h);
    const size_t stride = size_t(w) * 4;
    const std::vector<uint8_t> copy = b.data;
    // 1 / steps and the 8-bit store of sum / steps for each step count.
    std::vector<std::vector<uint8_t>> average(size_t(amount) + 1);
    // Entry 0 stays empty, because steps is at least 1 where the table is read.
    for (int steps = 1; steps <= amount; ++steps) {
        average[size_t(steps)].resize(size_t(steps) * 255 + 1);
        for (size_t sum = 0; sum < average[size_t(steps)].size(); ++sum)
            average[size_t(steps)][sum] = store8(double(sum) / steps);
    }
    forEachRow(b, c, [&](int y, uint8_t* out) {
        const double dy = y - cy;
        for (int x = 0; x < w; ++x) {
            const double dx = x - cx;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Steps grow with distance from the centre, from 1 up to amount. Example: a 200 × 200
            // block, amount 10 and a corner pixel with d ≈ 141.4 give 141.4 × 10 / 200 × 0.5 ≈
            // 3.54, rounded to 4.
            const int steps = int(std::min<double>(amount, std::max(1.0, roundHalfUp(d * amount / span * 0.5))));
            if (steps == 1)
                continue; // one sample at t = 1: the pixel itself
            int sum[3] = {0, 0, 0};
            for (int s = 0; s < steps; ++s) {
                // t falls from 1 toward 0.9 in steps of 0.1 / steps; with 4 steps t is 1, 0.975,
                // 0.95 and 0.925, all on the line to the centre.
                const double t = 1 - (double(s) / steps) * 0.1;
                // Sample positions are rounded and clamped into the block and read from the copy,
                // so this pass's own writes don't reach them.
                const int sx = std::clamp(int(roundHalfUp(cx + dx * t)), 0, w - 1);
                const int sy = std::clamp(int(roundHalfUp(cy + dy * t)), 0, h - 1);
                const uint8_t* p = copy.data() + size_t(sy) * stride + size_t(sx) * 4;
                sum[0] += p[0];
                sum[1] += p[1];
                sum[2] += p[2];
            }
            const std::vector<uint8_t>& avg = average[size_t(steps)];
            // Only R, G and B are written; alpha keeps its original byte.
            uint8_t* o = out + size_t(x) * 4;
            o[0] = avg[size_t(sum[0])];
            o[1] = avg[size_t(sum[1])];
            o[2] = avg[size_t(sum[2])];
        }
    });
}

void filterPixelate(PixelBlock& b, WorkControl* c)
{
    constexpr int kCell = 8;
    forEachRow(b, c, [&](int y, uint8_t* p) {
        // Start of the first row of y's cell, read from the block itself, not from a copy.
        const uint8_t* top = b.at(0, y - y % kCell);
        for (int x = 0; x < b.width; ++x, p += 4) {
            if (x % kCell == 0 && top == p)
                continue; // a cell's own top-left pixel
            // The top-left pixel of x's cell; x 13 in row 10 reads the pixel at (8, 8).
            const uint8_t* src = top + size_t(x - x % kCell) * 4;
            p[0] = src[0];
            p[1] = src[1];
            p[2] = src[2];
        }
    });
    // Other rows read only the cells' top-left pixels, which are never
    // written, so the rows may run in any order.
}

void filterChromaticAberration(PixelBlock& b, WorkControl* c)
{
    if (b.isEmpty())
        return;
    const int w = b.width, h = b.height;
    const double cx = w / 2.0, cy = h / 2.0;
    // Centre-to-corner distance, so the scaled distance is 0 at the centre and about 1 at the
    // corners.
    const double corner = std::sqrt(cx * cx + cy * cy);
    const size_t stride = size_t(w) * 4;
    const std::vector<uint8_t> copy = b.data;
    forEachRow(b, c, [&](int y, uint8_t* out) {
        // Red and blue shift only along the row, so only this row of the copy is read.
        const uint8_t* row = copy.data() + size_t(y) * stride;
        const double dy = y - cy;
        for (int x = 0; x < w; ++x) {
            const double dx = x - cx;
            // round(2 × distance / corner) is 0 below a quarter of the way to the corner, 1 up to
            // three quarters, and 2 beyond that.
            const int shift = int(roundHalfUp(2 * (std::sqrt(dx * dx + dy * dy) / corner)));
            // Only red and blue are replaced, each source clamped to the row's ends; green and
            // alpha keep their values.
            out[size_t(x) * 4 + 0] = row[size_t(std::clamp(x - shift, 0, w - 1)) * 4 + 0];
            out[size_t(x) * 4 + 2] = row[size_t(std::clamp(x + shift, 0, w - 1)) * 4 + 2];
        }
    });
}

} // namespace vl
