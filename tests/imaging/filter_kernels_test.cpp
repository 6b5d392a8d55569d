// Every filter against its per-pixel formula, written out here the plain
// way (one pixel, one sample at a time, no tables, no running sums), on
// small fixtures with varied colours and alpha.
#include "editor/imaging/filter_kernels.h"
#include "editor/imaging/filters.h"
#include "editor/imaging/kernels/convolution.h"
#include "editor/imaging/kernels/hsl.h"
#include "editor/imaging/kernels/parallel_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <cstring>
#include <map>
#include <set>

namespace vl {
namespace {

// A w x h block whose channels sweep the range along different directions,
// with a few greys, saturated primaries and partly transparent pixels.
PixelBlock fixture(int w = 13, int h = 9)
{
    // Red, green and blue each follow their own pattern modulo 256, so neighbouring pixels differ
    // in every channel; alpha cycles 255, 195, 135, 75 along the diagonals.
    PixelBlock b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.at(x, y);
            p[0] = uint8_t((x * 37 + y * 11) % 256);
            p[1] = uint8_t((x * 5 + y * 53 + 17) % 256);
            p[2] = uint8_t((x * y * 29 + 90) % 256);
            p[3] = uint8_t(255 - (x + y) % 4 * 60);
        }
    // Two greys on either side of the threshold, saturated red and green, and a near-yellow
    // overwrite the colour at x = 0 to 4 of row 0; their alpha keeps the pattern.
    const std::array<std::array<uint8_t, 3>, 5> special = {
        {{128, 128, 128}, {129, 129, 129}, {255, 0, 0}, {0, 255, 0}, {250, 240, 10}}};
    for (size_t i = 0; i < special.size(); ++i)
        std::copy(special[i].begin(), special[i].end(), b.at(int(i), 0));
    return b;
}

double rnd(double v) // ties toward +inf, as the formulas say
{
    const double f = std::floor(v);
    return v - f >= 0.5 ? f + 1 : f;
}

using PixelFn = std::function<void(const PixelBlock& in, int x, int y, uint8_t* out)>;

// Output starts as a copy of the input, so any channel `f` does not write (usually alpha) passes
// through; `f` reads only `in`, so pixels already written never feed later ones.
PixelBlock perPixel(const PixelBlock& in, const PixelFn& f)
{
    PixelBlock out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            f(in, x, y, out.at(x, y));
    return out;
}

// Edge clamping: x = -3 reads column 0, and x = width + 2 reads the last column.
const uint8_t* sampleClamped(const PixelBlock& b, int x, int y)
{
    return b.at(std::clamp(x, 0, b.width - 1), std::clamp(y, 0, b.height - 1));
}

// --- references straight from the formulas ---------------------------------------------

PixelBlock refBoxBlur(const PixelBlock& in, int radius)
{
    // A radius below 1 is the identity. Otherwise it is cut to one less than the short side:
    // radius 50 on 13 x 9 gives 8, and on a block one pixel high gives 0, which also returns the
    // input.
    if (radius < 1)
        return in;
    const int r = std::min(radius, std::min(in.width, in.height) - 1);
    if (r < 1)
        return in;
    // Separable box: the horizontal pass averages 2r + 1 clamped samples along the row, then the
    // vertical pass averages its result down the column, for all four channels including alpha.
    auto pass = [r](const PixelBlock& src, bool horizontal) {
        return perPixel(src, [&](const PixelBlock& s, int x, int y, uint8_t* o) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int i = -r; i <= r; ++i)
                    sum += horizontal ? sampleClamped(s, x + i, y)[c] : sampleClamped(s, x, y + i)[c];
                o[c] = store8(double(sum) / (2 * r + 1));
            }
        });
    };
    return pass(pass(in, true), false);
}

// Runs the library's own convolution, so these cases check only which kernel and strength each
// filter passes, not the convolution arithmetic.
PixelBlock refConvolve(const PixelBlock& in, std::array<double, 9> k, double amount)
{
    PixelBlock out = in;
    applyConvolution(out.data.data(), out.width, out.height, k, amount);
    return out;
}

PixelBlock refMotion(const PixelBlock& in, int dist, int angle)
{
    // Sample k lies k steps back along the angle, so a bright pixel spreads forward: at 90 degrees
    // dy is 1, and a dot at row 1 with distance 5 reaches rows 1 to 5.
    const double th = angle * std::numbers::pi / 180, dx = std::cos(th), dy = std::sin(th);
    return perPixel(in, [&](const PixelBlock& s, int x, int y, uint8_t* o) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < dist; ++k)
                sum += sampleClamped(s, int(roundHalfUp(x - dx * k)), int(roundHalfUp(y - dy * k)))[c];
            o[c] = store8(sum / dist);
        }
    });
}

PixelBlock refRadial(const PixelBlock& in, int a)
{
    // The sample count grows with distance from the centre, from 1 up to `a`. On 13 x 9 with a =
    // 5, pixel (0, 0) is about 7.91 away, and 7.91 * 5 / 13 * 0.5 is about 1.52, which rounds to
    // 2.
    const double cx = in.width / 2.0, cy = in.height / 2.0;
    return perPixel(in, [&](const PixelBlock& s, int x, int y, uint8_t* o) {
        const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
        const int steps = int(std::min<double>(a, std::max(1.0, rnd(d * a / std::max(in.width, in.height) * 0.5))));
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < steps; ++k) {
                // Samples step from the pixel toward the centre, shrinking the offset by at most a
                // tenth: with 2 steps, t is 1 and then 0.95.
                const double t = 1 - (double(k) / steps) * 0.1;
                sum += sampleClamped(s, int(rnd(cx + dx * t)), int(rnd(cy + dy * t)))[c];
            }
            o[c] = store8(sum / steps);
        }
    });
}

PixelBlock refVignette(const PixelBlock& in, int amount, int size)
{
    // Distance is scaled by the half diagonal, so a corner sits at 1. Inside `z` the factor stays
    // 1; beyond it, the factor falls with the 1.5 power. With amount 100 and size 20, a corner
    // gets 1 - (0.8 / 0.8)^1.5 = 0, which is black.
    const double a = amount / 100.0, z = size / 100.0, cx = in.width / 2.0, cy = in.height / 2.0;
    const double m = std::sqrt(cx * cx + cy * cy);
    return perPixel(in, [&](const PixelBlock& s, int x, int y, uint8_t* o) {
        const double n = std::hypot(x - cx, y - cy) / m;
        const double f = std::max(0.0, 1 - std::pow(std::max(0.0, n - z) / (1 - z), 1.5) * a);
        for (int c = 0; c < 3; ++c)
            o[c] = uint8_t(clamp(s.at(x, y)[c] * f));
    });
}

PixelBlock refSelective(const PixelBlock& in, const QString& target, int cy, int mg, int ye)
{
    // Each named range spans 60 degrees of hue from its lower bound; reds wrap around 0, taking
    // hue below 30 or from 330 up.
    const std::map<QString, std::pair<double, double>> ranges = {
        {"yellows", {30, 90}}, {"greens", {90, 150}}, {"cyans", {150, 210}}, {"blues", {210, 270}}, {"magentas", {270, 330}}};
    return perPixel(in, [&](const PixelBlock& s, int x, int y, uint8_t* o) {
        const uint8_t* p = s.at(x, y);
        const Hsl hsl = rgbToHsl(p[0], p[1], p[2]);
        const double hue = hsl.h * 360;
        const bool in = target == "reds" ? (hue < 30 || hue >= 330)
                                         : hue >= ranges.at(target).first && hue < ranges.at(target).second;
        // Only in-range pixels move, weighted by their saturation, and only above 0.1, so greys
        // stay. Pure red with cyan 60, magenta -40 and yellow 25 becomes (102, 102, 0): 255 - 153,
        // 0 + 102, and -63.75 clamped.
        const double wgt = in ? hsl.s : 0;
        if (wgt > 0.1) {
            o[0] = uint8_t(clamp(p[0] - cy / 100.0 * wgt * 255));
            o[1] = uint8_t(clamp(p[1] - mg / 100.0 * wgt * 255));
            o[2] = uint8_t(clamp(p[2] - ye / 100.0 * wgt * 255));
        }
    });
}

PixelBlock refChromatic(const PixelBlock& in)
{
    const double cx = in.width / 2.0, cy = in.height / 2.0, m = std::sqrt(cx * cx + cy * cy);
    return perPixel(in, [&](const PixelBlock& s, int x, int y, uint8_t* o) {
        // The shift is twice the distance scaled by the half diagonal, rounded, so it is 0, 1 or
        // 2; it is 0 below a quarter of the way to a corner, which keeps the centre.
        const int shift = int(rnd(2 * (std::hypot(x - cx, y - cy) / m)));
        // Red comes from the left and blue from the right by the shift; green and alpha stay.
        o[0] = sampleClamped(s, x - shift, y)[0];
        o[2] = sampleClamped(s, x + shift, y)[2];
    });
}

// Applies `f` to red, green and blue; `clampRule` chooses clamping with truncation instead of
// store8.
PixelFn channels(std::function<double(int c, const uint8_t* p)> f, bool clampRule)
{
    return [f, clampRule](const PixelBlock& s, int x, int y, uint8_t* o) {
        const uint8_t* p = s.at(x, y);
        for (int c = 0; c < 3; ++c) {
            const double v = f(c, p);
            o[c] = clampRule ? uint8_t(clamp(v)) : store8(v);
        }
    };
}

double hdrTone(int value)
{
    const double v = value / 255.0;
    // An S curve: below the middle a 0.7 power lifts shadows, above it the mirrored 1.3 power is
    // used. The result is scaled by 1.1 and rounded, so value 0 stays 0.
    const double m = v < 0.5 ? 0.5 * std::pow(2 * v, 0.7) : 1 - 0.5 * std::pow(2 * (1 - v), 1.3);
    return store8(rnd(m * 255 * 1.1));
}

struct Case {
    const char* name;
    QString id;
    // Keys are the filter's control ids; any left out keep their defaults.
    std::map<QString, int> numbers; // over the defaults
    QString choice;
    std::function<PixelBlock(const PixelBlock&)> expected;
};

FilterValues valuesOf(const Case& c)
{
    // The found filter is dereferenced directly, so `c.id` must name one.
    FilterValues v = defaultValues(*findFilter(c.id));
    for (const auto& [k, n] : c.numbers)
        v.numbers[k] = n;
    if (!c.choice.isEmpty())
        v.choice = c.choice;
    return v;
}

std::vector<Case> cases()
{
    const auto pp = [](PixelFn f) { return [f](const PixelBlock& in) { return perPixel(in, f); }; };
    // Brightness shifts by bri percent of 255, then contrast scales by 1 + con / 100: brightness
    // 100 makes every value at least 255, and contrast -100 makes the factor 0.
    const auto bc = [&](int bri, int con) {
        return pp(channels([=](int c, const uint8_t* p) { return (p[c] + bri / 100.0 * 255) * (1 + con / 100.0); }, true));
    };
    // Hue adds a fraction of a turn and wraps, with the + 1 keeping fmod's argument positive: hue
    // -180 turns 0.2 into 0.7. Saturation and lightness are clamped to 0 to 1.
    const auto hs = [&](int hue, int sat, int light) {
        return pp([=](const PixelBlock& s, int x, int y, uint8_t* o) {
            const uint8_t* p = s.at(x, y);
            Hsl v = rgbToHsl(p[0], p[1], p[2]);
            v.h = std::fmod(v.h + hue / 360.0 + 1, 1);
            v.s = std::min(1.0, std::max(0.0, v.s + sat / 100.0));
            v.l = std::min(1.0, std::max(0.0, v.l + light / 100.0));
            const auto rgb = hslToRgb(v.h, v.s, v.l);
            for (int c = 0; c < 3; ++c)
                o[c] = uint8_t(rgb[size_t(c)]);
        });
    };
    // The BT.601 luma weights sum to 1, so a grey (g, g, g) has luma g.
    const auto luma = [](const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; };
    return {
        {"blur r5", "blur", {{"f-blur-r", 5}}, {}, [](const PixelBlock& b) { return refBoxBlur(b, 5); }},
        {"blur r1", "blur", {{"f-blur-r", 1}}, {}, [](const PixelBlock& b) { return refBoxBlur(b, 1); }},
        {"blur r50 cut to the short side", "blur", {{"f-blur-r", 50}}, {}, [](const PixelBlock& b) { return refBoxBlur(b, 50); }},
        {"brightness +40 contrast -30", "brightness", {{"f-bri", 40}, {"f-con", -30}}, {}, bc(40, -30)},
        {"brightness 100 gives white", "brightness", {{"f-bri", 100}}, {}, bc(100, 0)},
        {"contrast -100 gives black", "brightness", {{"f-con", -100}}, {}, bc(0, -100)},
        {"hue/sat +120 +30 -10", "huesat", {{"f-hue", 120}, {"f-sat", 30}, {"f-light", -10}}, {}, hs(120, 30, -10)},
        {"hue -180", "huesat", {{"f-hue", -180}}, {}, hs(-180, 0, 0)},
        {"sharpen 50", "sharpen", {}, {}, [](const PixelBlock& b) { return refConvolve(b, {0, -1, 0, -1, 5, -1, 0, -1, 0}, 0.5); }},
        {"sharpen 29", "sharpen", {{"f-sharp", 29}}, {}, [](const PixelBlock& b) { return refConvolve(b, {0, -1, 0, -1, 5, -1, 0, -1, 0}, 0.29); }},
        {"motion 10 at 0", "motionblur", {}, {}, [](const PixelBlock& b) { return refMotion(b, 10, 0); }},
        {"motion 7 at 60 (rounding ties)", "motionblur", {{"f-mb-dist", 7}, {"f-mb-angle", 60}}, {}, [](const PixelBlock& b) { return refMotion(b, 7, 60); }},
        {"motion 9 at 135", "motionblur", {{"f-mb-dist", 9}, {"f-mb-angle", 135}}, {}, [](const PixelBlock& b) { return refMotion(b, 9, 135); }},
        {"motion 50 at 270", "motionblur", {{"f-mb-dist", 50}, {"f-mb-angle", 270}}, {}, [](const PixelBlock& b) { return refMotion(b, 50, 270); }},
        {"radial 5", "radialblur", {}, {}, [](const PixelBlock& b) { return refRadial(b, 5); }},
        {"radial 30", "radialblur", {{"f-rb-amt", 30}}, {}, [](const PixelBlock& b) { return refRadial(b, 30); }},
        {"vignette 50/60", "vignette", {}, {}, [](const PixelBlock& b) { return refVignette(b, 50, 60); }},
        {"vignette 100/20", "vignette", {{"f-vig-amt", 100}, {"f-vig-size", 20}}, {}, [](const PixelBlock& b) { return refVignette(b, 100, 20); }},
        {"vignette amount 0 keeps the block", "vignette", {{"f-vig-amt", 0}}, {}, [](const PixelBlock& b) { return b; }},
        {"vignette size 100 keeps the block", "vignette", {{"f-vig-amt", 100}, {"f-vig-size", 100}}, {}, [](const PixelBlock& b) { return b; }},
        {"color balance", "colorbalance", {{"f-cb-r", 40}, {"f-cb-g", -100}, {"f-cb-b", 7}}, {},
         pp(channels([](int c, const uint8_t* p) { return p[c] + std::array{40, -100, 7}[size_t(c)] * 2.55; }, true))},
        {"channel mixer", "channelmixer", {{"f-cm-rr", 150}, {"f-cm-gr", -30}, {"f-cm-br", 20}, {"f-cm-rg", 45}, {"f-cm-gg", 60}, {"f-cm-bg", -80}}, {},
         pp([](const PixelBlock& s, int x, int y, uint8_t* o) {
             const uint8_t* p = s.at(x, y);
             // Each control f-cm-XY is the percentage of source X in output Y: red takes 150 % of
             // red, -30 % of green and 20 % of blue. Blue is not written, so it passes through.
             o[0] = uint8_t(clamp(p[0] * 1.5 + p[1] * -0.3 + p[2] * 0.2));
             o[1] = uint8_t(clamp(p[0] * 0.45 + p[1] * 0.6 + p[2] * -0.8));
         })},
        {"selective reds", "selectivecolor", {{"f-sc-c", 60}, {"f-sc-m", -40}, {"f-sc-y", 25}}, "reds",
         [](const PixelBlock& b) { return refSelective(b, "reds", 60, -40, 25); }},
        {"selective blues", "selectivecolor", {{"f-sc-c", -100}, {"f-sc-y", 100}}, "blues",
         [](const PixelBlock& b) { return refSelective(b, "blues", -100, 0, 100); }},
        {"selective greens", "selectivecolor", {{"f-sc-m", 80}}, "greens",
         [](const PixelBlock& b) { return refSelective(b, "greens", 0, 80, 0); }},
        {"invert", "invert", {}, {}, pp(channels([](int c, const uint8_t* p) { return 255.0 - p[c]; }, false))},
        {"grayscale", "grayscale", {}, {}, pp(channels([=](int, const uint8_t* p) { return luma(p); }, false))},
        {"sepia", "sepia", {}, {}, pp(channels([](int c, const uint8_t* p) {
             // The sepia matrix, one row per output channel, clamped and truncated.
             const double m[3][3] = {{0.393, 0.769, 0.189}, {0.349, 0.686, 0.168}, {0.272, 0.534, 0.131}};
             return m[c][0] * p[0] + m[c][1] * p[1] + m[c][2] * p[2];
         }, true))},
        {"posterize", "posterize", {}, {}, pp(channels([](int c, const uint8_t* p) { return rnd(p[c] / 255.0 * 3) / 3 * 255; }, false))},
        {"threshold", "threshold", {}, {}, pp(channels([=](int, const uint8_t* p) { return luma(p) > 128 ? 255.0 : 0.0; }, false))},
        {"emboss", "emboss", {}, {}, [](const PixelBlock& b) { return refConvolve(b, {-2, -1, 0, -1, 1, 1, 0, 1, 2}, 1); }},
        {"find edges", "edge", {}, {}, [](const PixelBlock& b) { return refConvolve(b, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1); }},
        {"pixelate", "pixelate", {}, {}, pp([](const PixelBlock& s, int x, int y, uint8_t* o) {
             // Each pixel takes the colour of the top-left pixel of its 8 x 8 cell: (12, 7) reads
             // (8, 0).
             std::copy_n(s.at(x - x % 8, y - y % 8), 3, o);
         })},
        {"warming", "photoFilter", {}, {}, pp(channels([](int c, const uint8_t* p) {
             // Warming raises red and green and lowers blue, each kept within 0 to 255 by its own
             // min or max.
             return c == 0 ? std::min(255.0, 1.1 * p[0] + 10) : c == 1 ? std::min(255.0, 1.02 * p[1] + 5) : std::max(0.0, 0.85 * p[2] - 10);
         }, false))},
        {"cooling", "photoFilterCool", {}, {}, pp(channels([](int c, const uint8_t* p) {
             return c == 0 ? std::max(0.0, 0.85 * p[0] - 5) : c == 1 ? std::min(255.0, p[1] + 3.0) : std::min(255.0, 1.15 * p[2] + 15);
         }, false))},
        {"HDR toning", "HDRTone", {}, {}, pp([](const PixelBlock& s, int x, int y, uint8_t* o) {
             // Each channel is toned on its own, then pushed 1.3 times as far from the three
             // channels' average, rounded and clamped.
             const uint8_t* p = s.at(x, y);
             const double t[3] = {hdrTone(p[0]), hdrTone(p[1]), hdrTone(p[2])};
             const double avg = (t[0] + t[1] + t[2]) / 3;
             for (int c = 0; c < 3; ++c)
                 o[c] = uint8_t(std::min(255.0, std::max(0.0, rnd(avg + (t[c] - avg) * 1.3))));
         })},
        {"chromatic aberration", "chromaticAberration", {}, {}, refChromatic},
    };
}

TEST(FilterKernels, EveryFilterFollowsItsFormula)
{
    // Every case runs forced single-threaded and then with threads, on the usual fixture, a
    // one-column block and a tall one. The forcing is switched off at the end so later tests run
    // threaded.
    for (bool single : {true, false}) {
        setForceSingleThread(single);
        for (const Case& c : cases()) {
            for (const auto& [w, h] : {std::pair{13, 9}, std::pair{1, 5}, std::pair{40, 300}}) {
                SCOPED_TRACE(testing::Message() << c.name << " on " << w << " x " << h << (single ? " single" : " threads"));
                const PixelBlock in = fixture(w, h);
                PixelBlock out = in;
                runFilter(c.id, valuesOf(c), out);
                const PixelBlock want = c.expected(in);
                ASSERT_EQ(out.data.size(), want.data.size());
                int bad = 0;
                // At most three mismatched bytes are reported per run, so a wrong filter cannot
                // flood the log.
                for (size_t i = 0; i < out.data.size() && bad < 3; ++i)
                    if (out.data[i] != want.data[i]) {
                        ++bad;
                        ADD_FAILURE() << "byte " << i << " (pixel " << i / 4 << ", channel " << i % 4 << "): got "
                                      << int(out.data[i]) << ", formula gives " << int(want.data[i]);
                    }
            }
        }
    }
    setForceSingleThread(false);
}

TEST(FilterKernels, AlphaStaysExceptWhereTheFormulaBlursIt)
{
    // Only these two average alpha with neighbouring pixels; every other case must leave each
    // alpha byte as it was.
    const std::set<QString> blursAlpha = {"blur", "motionblur"};
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const PixelBlock in = fixture();
        PixelBlock out = in;
        runFilter(c.id, valuesOf(c), out);
        bool alphaSame = true;
        for (size_t i = 3; i < in.data.size(); i += 4)
            alphaSame = alphaSame && in.data[i] == out.data[i];
        if (!blursAlpha.count(c.id))
            EXPECT_TRUE(alphaSame);
    }
}

TEST(FilterKernels, EdgeCasesNamedByTheFilters)
{
    PixelBlock grey(2, 1);
    std::fill(grey.data.begin(), grey.data.end(), 255);
    std::fill_n(grey.at(0, 0), 3, 128);
    std::fill_n(grey.at(1, 0), 3, 129);
    // The greys have luma equal to their level, so this checks that the cut is strictly above 128.
    filterThreshold(grey);
    EXPECT_EQ(grey.at(0, 0)[0], 0);   // luma exactly 128 is black
    EXPECT_EQ(grey.at(1, 0)[0], 255); // 129 is white

    PixelBlock poster = fixture(64, 4);
    // The defaults give four levels, rounding p / 255 * 3 to a whole step: 0, 85, 170 and 255.
    filterPosterize(poster);
    for (size_t i = 0; i < poster.data.size(); ++i)
        if (i % 4 != 3)
            EXPECT_TRUE(std::set<int>({0, 85, 170, 255}).count(poster.data[i])) << int(poster.data[i]);

    // One row high: the radius is cut to 0 and nothing moves.
    PixelBlock row = fixture(30, 1);
    filterBlur(row, 10);
    EXPECT_EQ(row.data, fixture(30, 1).data);

    // A bright dot streaks Distance pixels in the angle's direction (90 = down).
    PixelBlock dot(5, 12);
    // All four channels are 250, so the dot's alpha streaks too; each covered row averages one 250
    // with four zeros to give 50.
    std::fill_n(dot.at(2, 1), 4, 250);
    filterMotionBlur(dot, 5, 90);
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(dot.at(2, y)[0], (y >= 1 && y <= 5) ? 50 : 0) << y;

    // Chromatic aberration: the inner quarter keeps its pixels.
    PixelBlock ca = fixture(41, 41);
    const PixelBlock before = ca;
    filterChromaticAberration(ca);
    // Pixel (20, 20) is about 0.7 from the centre (20.5, 20.5), so its shift rounds to 0.
    EXPECT_EQ(0, std::memcmp(ca.at(20, 20), before.at(20, 20), 4));
    EXPECT_NE(ca.data, before.data);
}

TEST(FilterKernels, NoiseStaysWithinItsAmountAndFollowsItsSeed)
{
    const PixelBlock in = fixture(64, 32);
    struct Row {
        int amount;
        bool mono;
    };
    for (const Row r : {Row{25, false}, Row{100, true}, Row{1, false}}) {
        SCOPED_TRACE(testing::Message() << r.amount << (r.mono ? " mono" : " colour"));
        PixelBlock a = in, b = in, other = in;
        // The same seed must give matching bytes with threads and forced single-threaded; seed 78
        // must give different bytes unless the amount is 1.
        filterNoise(a, r.amount, r.mono, 77);
        setForceSingleThread(true);
        filterNoise(b, r.amount, r.mono, 77);
        setForceSingleThread(false);
        filterNoise(other, r.amount, r.mono, 78);
        EXPECT_EQ(a.data, b.data); // a seed gives one picture whatever the threads
        if (r.amount > 1)
            EXPECT_NE(a.data, other.data);
        // Pixels with a channel at 0 or 255 are left out, since clamping there can shrink one
        // channel's change. Mono noise must move all three channels alike, while colour noise must
        // do so for fewer than half.
        int sameDelta = 0, unclamped = 0;
        for (size_t p = 0; p < in.data.size(); p += 4) {
            EXPECT_EQ(a.data[p + 3], in.data[p + 3]);
            int deltas[3];
            bool inside = true;
            for (int c = 0; c < 3; ++c) {
                deltas[c] = int(a.data[p + size_t(c)]) - in.data[p + size_t(c)];
                EXPECT_LE(std::abs(deltas[c]), r.amount);
                inside = inside && a.data[p + size_t(c)] > 0 && a.data[p + size_t(c)] < 255;
            }
            if (inside) {
                ++unclamped;
                sameDelta += deltas[0] == deltas[1] && deltas[1] == deltas[2];
            }
        }
        if (r.mono)
            EXPECT_EQ(sameDelta, unclamped);
        else if (r.amount > 1)
            EXPECT_LT(sameDelta, unclamped / 2);
    }
}

TEST(FilterKernels, StoppedWorkReturnsEarly)
{
    PixelBlock b = fixture(200, 200);
    // A control stopped before the call makes the blur return with the block untouched.
    WorkControl control;
    control.requestStop();
    filterMotionBlur(b, 20, 30, &control);
    EXPECT_EQ(b.data, fixture(200, 200).data);
    // A fresh control reaches full progress once a blur runs to the end.
    WorkControl counted;
    filterRadialBlur(b, 5, &counted);
    EXPECT_DOUBLE_EQ(counted.progress(), 1.0);
}

} // namespace
} // namespace vl
