// Applying a parsed CSS filter list to a premultiplied surface, and the
// margin it needs.
//
// Runs of consecutive colour functions share one pass over the pixels: each
// pixel is un-premultiplied once, every function is applied in order with the
// result clamped to 0..1 after each (as browsers do between filter
// primitives), and the pixel is premultiplied again. A run of per-channel
// functions alone is tabulated for opaque pixels, whose stored value is the
// colour itself; other runs go a chunk of pixels at a time so each function
// becomes a vectorisable loop.
//
// drop-shadow() blurs only the shadow's coverage (one byte per pixel) and
// colours it while drawing the input over it in place, so it needs no second
// full-colour surface.
#include "editor/core/canvas/css_filter.h"

#include "editor/imaging/kernels/gaussian_blur.h"
#include "editor/imaging/kernels/parallel_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace vl {

namespace {

using Kind = FilterFunction::Kind;

bool isColorFunction(Kind k)
{
    return k != Kind::Blur && k != Kind::DropShadow;
}

// One step of a colour run on un-premultiplied values in 0..1: either
// c' = c * scale + offset per channel, or a 3x3 matrix on (r, g, b).
struct ColorStep {
    bool isMatrix = false;
    float scale = 1, offset = 0;
    std::array<float, 9> m{};
};

using Matrix = std::array<double, 9>;

ColorStep matrixStep(const Matrix& m)
{
    ColorStep s;
    s.isMatrix = true;
    for (size_t i = 0; i < 9; ++i)
        s.m[i] = float(m[i]);
    return s;
}

ColorStep channelStep(double scale, double offset)
{
    ColorStep s;
    s.scale = float(scale);
    s.offset = float(offset);
    return s;
}

// The feColorMatrix "saturate" matrix.
Matrix saturateMatrix(double s)
{
    return {0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s,
            0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s,
            0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s};
}

// The feColorMatrix "hueRotate" matrix.
Matrix hueRotateMatrix(double degrees)
{
    const double rad = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    return {0.213 + c * 0.787 - s * 0.213, 0.715 - c * 0.715 - s * 0.715, 0.072 - c * 0.072 + s * 0.928,
            0.213 - c * 0.213 + s * 0.143, 0.715 + c * 0.285 + s * 0.140, 0.072 - c * 0.072 - s * 0.283,
            0.213 - c * 0.213 - s * 0.787, 0.715 - c * 0.715 + s * 0.715, 0.072 + c * 0.928 + s * 0.072};
}

Matrix grayscaleMatrix(double a)
{
    const double k = 1 - a;
    return {0.2126 + 0.7874 * k, 0.7152 - 0.7152 * k, 0.0722 - 0.0722 * k,
            0.2126 - 0.2126 * k, 0.7152 + 0.2848 * k, 0.0722 - 0.0722 * k,
            0.2126 - 0.2126 * k, 0.7152 - 0.7152 * k, 0.0722 + 0.9278 * k};
}

Matrix sepiaMatrix(double a)
{
    const double k = 1 - a;
    return {0.393 + 0.607 * k, 0.769 - 0.769 * k, 0.189 - 0.189 * k,
            0.349 - 0.349 * k, 0.686 + 0.314 * k, 0.168 - 0.168 * k,
            0.272 - 0.272 * k, 0.534 - 0.534 * k, 0.131 + 0.869 * k};
}

// A run of colour functions compiled for the pixel loop.
struct ColorProgram {
    std::vector<ColorStep> steps; // in order, identities left out
    float alphaFactor = 1; // opacity() only scales alpha, so the run's factors multiply
    bool hasMatrix = false;
};

// Adds a function to the program; identities add nothing.
void addFunction(ColorProgram& p, const FilterFunction& f)
{
    const double a = f.amount;
    std::optional<ColorStep> step;
    switch (f.kind) {
    case Kind::Brightness:
        if (a != 1)
            step = channelStep(a, 0);
        break;
    case Kind::Contrast:
        if (a != 1)
            step = channelStep(a, 0.5 - 0.5 * a);
        break;
    case Kind::Invert:
        if (a != 0)
            step = channelStep(1 - 2 * a, a);
        break;
    case Kind::Saturate:
        if (a != 1)
            step = matrixStep(saturateMatrix(a));
        break;
    case Kind::HueRotate:
        if (std::fmod(a, 360.0) != 0)
            step = matrixStep(hueRotateMatrix(a));
        break;
    case Kind::Grayscale:
        if (a != 0)
            step = matrixStep(grayscaleMatrix(std::min(a, 1.0)));
        break;
    case Kind::Sepia:
        if (a != 0)
            step = matrixStep(sepiaMatrix(std::min(a, 1.0)));
        break;
    case Kind::Opacity:
        p.alphaFactor *= float(std::clamp(a, 0.0, 1.0));
        break;
    case Kind::Blur:
    case Kind::DropShadow:
        break;
    }
    if (!step)
        return;
    p.hasMatrix = p.hasMatrix || step->isMatrix;
    p.steps.push_back(*step);
}

inline float clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

inline void applySteps(const std::vector<ColorStep>& steps, float& r, float& g, float& b)
{
    for (const ColorStep& s : steps) {
        if (s.isMatrix) {
            const float nr = s.m[0] * r + s.m[1] * g + s.m[2] * b;
            const float ng = s.m[3] * r + s.m[4] * g + s.m[5] * b;
            const float nb = s.m[6] * r + s.m[7] * g + s.m[8] * b;
            r = clamp01(nr);
            g = clamp01(ng);
            b = clamp01(nb);
        } else {
            r = clamp01(r * s.scale + s.offset);
            g = clamp01(g * s.scale + s.offset);
            b = clamp01(b * s.scale + s.offset);
        }
    }
}

const std::array<float, 256>& reciprocals()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 1; i < 256; ++i)
            t[size_t(i)] = 1.0f / float(i);
        return t;
    }();
    return table;
}

inline uint32_t packPremultiplied(float r, float g, float b, uint32_t alpha)
{
    const float fa = float(alpha);
    return (alpha << 24) | (uint32_t(r * fa + 0.5f) << 16) | (uint32_t(g * fa + 0.5f) << 8)
        | uint32_t(b * fa + 0.5f);
}

// Per-channel functions only, alpha untouched: opaque pixels store their
// colour as is, so a table of the 256 results does them; the rest go
// through the float steps one by one.
void runChannelTable(uint32_t* row, int w, const ColorProgram& p, const std::array<uint8_t, 256>& table)
{
    const std::array<float, 256>& recip = reciprocals();
    for (int x = 0; x < w; ++x) {
        const uint32_t px = row[x];
        const uint32_t a = px >> 24;
        if (a == 255) {
            row[x] = 0xff000000u | (uint32_t(table[(px >> 16) & 0xff]) << 16)
                | (uint32_t(table[(px >> 8) & 0xff]) << 8) | table[px & 0xff];
        } else if (a != 0) {
            float r = std::min(1.0f, float((px >> 16) & 0xff) * recip[a]);
            float g = std::min(1.0f, float((px >> 8) & 0xff) * recip[a]);
            float b = std::min(1.0f, float(px & 0xff) * recip[a]);
            applySteps(p.steps, r, g, b);
            row[x] = packPremultiplied(r, g, b, a);
        }
    }
}

// The general case, a chunk of pixels at a time with each step as a loop
// over the chunk, so the steps vectorise.
[[gnu::target_clones("avx2", "default")]] void runStepsOnRow(uint32_t* row, int w, const ColorProgram& p)
{
    constexpr int kChunk = 128;
    float r[kChunk], g[kChunk], b[kChunk];
    uint32_t alpha[kChunk];
    const std::array<float, 256>& recip = reciprocals();
    const float alphaFactor = p.alphaFactor;
    for (int x0 = 0; x0 < w; x0 += kChunk) {
        const int n = std::min(kChunk, w - x0);
        uint32_t* px = row + x0;
        for (int i = 0; i < n; ++i) {
            const uint32_t a = px[i] >> 24;
            const float inv = recip[a]; // 0 for a clear pixel, which stays clear
            r[i] = std::min(1.0f, float((px[i] >> 16) & 0xff) * inv);
            g[i] = std::min(1.0f, float((px[i] >> 8) & 0xff) * inv);
            b[i] = std::min(1.0f, float(px[i] & 0xff) * inv);
            alpha[i] = uint32_t(float(a) * alphaFactor + 0.5f);
        }
        for (const ColorStep& s : p.steps) {
            if (s.isMatrix) {
                for (int i = 0; i < n; ++i) {
                    const float nr = s.m[0] * r[i] + s.m[1] * g[i] + s.m[2] * b[i];
                    const float ng = s.m[3] * r[i] + s.m[4] * g[i] + s.m[5] * b[i];
                    const float nb = s.m[6] * r[i] + s.m[7] * g[i] + s.m[8] * b[i];
                    r[i] = clamp01(nr);
                    g[i] = clamp01(ng);
                    b[i] = clamp01(nb);
                }
            } else {
                for (int i = 0; i < n; ++i) {
                    r[i] = clamp01(r[i] * s.scale + s.offset);
                    g[i] = clamp01(g[i] * s.scale + s.offset);
                    b[i] = clamp01(b[i] * s.scale + s.offset);
                }
            }
        }
        for (int i = 0; i < n; ++i)
            px[i] = packPremultiplied(r[i], g[i], b[i], alpha[i]);
    }
}

void runColorProgram(QImage& image, const ColorProgram& p)
{
    if (p.steps.empty() && p.alphaFactor == 1)
        return;
    const bool useTable = !p.hasMatrix && p.alphaFactor == 1;
    std::array<uint8_t, 256> table{};
    if (useTable) {
        for (int i = 0; i < 256; ++i) {
            float r = float(i) * reciprocals()[255], g = r, b = r;
            applySteps(p.steps, r, g, b);
            table[size_t(i)] = uint8_t(r * 255.0f + 0.5f);
        }
    }
    const int w = image.width();
    const qsizetype bpl = image.bytesPerLine();
    uchar* bits = image.bits();
    parallelRows(image.height(), std::max(1, 65536 / std::max(1, w)), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl);
            if (useTable)
                runChannelTable(row, w, p, table);
            else
                runStepsOnRow(row, w, p);
        }
    });
}

int roundedOffset(double v)
{
    // Offsets beyond any surface size move the shadow out of sight all the same.
    return int(std::lround(std::clamp(v, -1e7, 1e7)));
}

// x * a / 255 for the four bytes of x, rounded.
inline uint32_t byteMul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0x00ff00ffu) * a;
    t = ((t + ((t >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    x = ((x >> 8) & 0x00ff00ffu) * a;
    x = (x + ((x >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
    return x | t;
}

void applyDropShadow(QImage& image, const FilterFunction& f)
{
    if (f.color.alpha() == 0)
        return; // an invisible shadow leaves the input as it is
    const int w = image.width();
    const int h = image.height();
    const int ox = roundedOffset(f.dx);
    const int oy = roundedOffset(f.dy);
    const int minRows = std::max(1, 65536 / std::max(1, w));

    // The shadow's coverage: the input's alpha, offset, then blurred. Every
    // shadow pixel is the colour scaled by its coverage, so blurring this one
    // channel stands for blurring the coloured shadow, at a quarter of the work.
    QImage coverage(w, h, QImage::Format_Alpha8);
    coverage.fill(0);
    const int x0 = std::clamp(ox, 0, w), x1 = std::clamp(w + ox, 0, w);
    const int y0 = std::clamp(oy, 0, h), y1 = std::clamp(h + oy, 0, h);
    const QImage& input = image;
    uchar* coverageBits = coverage.bits();
    const qsizetype coverageBpl = coverage.bytesPerLine();
    parallelRows(y1 - y0, minRows, [&](int r0, int r1) {
        for (int y = y0 + r0; y < y0 + r1; ++y) {
            const auto* src = reinterpret_cast<const uint32_t*>(input.constScanLine(y - oy));
            uchar* dst = coverageBits + y * coverageBpl;
            for (int x = x0; x < x1; ++x)
                dst[x] = uchar(src[x - ox] >> 24);
        }
    });
    gaussianBlur(coverage, f.deviation);

    // The shadow pixel for each coverage: the premultiplied colour scaled by it.
    const double ca = f.color.alphaF();
    std::array<uint32_t, 256> shadowOf{};
    for (int a = 0; a < 256; ++a) {
        const double k = a / 255.0;
        auto level = [&](double v) { return uint32_t(std::lround(v * 255.0 * k)); };
        shadowOf[size_t(a)] = (level(ca) << 24) | (level(f.color.redF() * ca) << 16)
            | (level(f.color.greenF() * ca) << 8) | level(f.color.blueF() * ca);
    }

    // The input drawn over its shadow (source-over), in place.
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    parallelRows(h, minRows, [&](int r0, int r1) {
        for (int y = r0; y < r1; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * bpl);
            const uchar* cov = coverage.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                const uint32_t under = shadowOf[cov[x]];
                const uint32_t over = row[x];
                const uint32_t uncovered = 255 - (over >> 24);
                if (under != 0 && uncovered != 0)
                    row[x] = over + byteMul(under, uncovered);
            }
        }
    });
}

} // namespace

QMargins filterOutset(const FilterChain& chain)
{
    // Summed wide and capped, so no chain of absurd offsets can overflow.
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (const FilterFunction& f : chain.functions) {
        if (f.kind == Kind::Blur) {
            const int r = gaussianReach(f.amount);
            left += r, top += r, right += r, bottom += r;
        } else if (f.kind == Kind::DropShadow && f.color.alpha() > 0) {
            // The output is the input united with the blurred, offset shadow.
            const int r = gaussianReach(f.deviation);
            const int ox = roundedOffset(f.dx);
            const int oy = roundedOffset(f.dy);
            left += std::max(0, r - ox), top += std::max(0, r - oy);
            right += std::max(0, r + ox), bottom += std::max(0, r + oy);
        }
    }
    static constexpr int64_t kLimit = 1 << 24;
    auto cap = [](int64_t v) { return int(std::min(v, kLimit)); };
    return QMargins(cap(left), cap(top), cap(right), cap(bottom));
}

void applyFilter(QImage& image, const FilterChain& chain)
{
    if (image.isNull() || chain.isNone())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const auto& fs = chain.functions;
    for (size_t i = 0; i < fs.size();) {
        if (isColorFunction(fs[i].kind)) {
            ColorProgram program;
            for (; i < fs.size() && isColorFunction(fs[i].kind); ++i)
                addFunction(program, fs[i]);
            runColorProgram(image, program);
            continue;
        }
        if (fs[i].kind == Kind::Blur)
            gaussianBlur(image, fs[i].amount);
        else
            applyDropShadow(image, fs[i]);
        ++i;
    }
}

} // namespace vl
