// Built-in looks, ".cube" reading and writing, trilinear application.
#include "editor/imaging/looks.h"

#include "editor/imaging/kernels/rgb_pass.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace vl {

// For example, size 17 needs exactly 17·17·17·3 = 14739 floats. The test !(max > min) also fails a
// NaN bound.
bool Lattice::isValid() const
{
    if (size < kMinCubeSize || size > kMaxCubeSize || data.size() != size_t(size) * size * size * 3)
        return false;
    for (int c = 0; c < 3; ++c)
        if (!(domainMax[size_t(c)] > domainMin[size_t(c)]))
            return false;
    return true;
}

bool Lattice::hasUnitDomain() const
{
    // The comparison is exact, so a maximum of 0.9999999 counts as non-unit and is written out by
    // domainText and cubeText.
    return domainMin == std::array<double, 3>{0, 0, 0} && domainMax == std::array<double, 3>{1, 1, 1};
}

namespace {

using Out = std::array<double, 3>;

double lumaOf(double r, double g, double b, double wr, double wg, double wb)
{
    // A weighted sum of the channels; each caller passes its own weights.
    return wr * r + wg * g + wb * b;
}

} // namespace

const std::vector<BuiltInLook>& builtInLooks()
{
    using std::max;
    using std::min;
    // Built once, on first call, and never changed, so pointers from findBuiltInLook stay valid.
    // Outputs are clamped only on the sides shown, and compileLook keeps them unrounded.
    static const std::vector<BuiltInLook> looks = {
        {QStringLiteral("orig"), QStringLiteral("Original"), {}},
        {QStringLiteral("kbr"), QStringLiteral("Kodak Bright"),
         [](double r, double g, double b) {
             // For example, at r = 255 the red output 1.10·255 + 8 = 288.5 clamps to 255, and at b
             // = 0 blue gives −2, which clamps to 0.
             return Out{min(255.0, 1.10 * r + 8), min(255.0, 1.05 * g + 4), max(0.0, 0.92 * b - 2)};
         }},
        {QStringLiteral("fjs"), QStringLiteral("Fuji Soft"),
         [](double r, double g, double b) {
             return Out{min(255.0, 0.98 * r + 12), min(255.0, 1.02 * g + 8), min(255.0, 1.05 * b + 10)};
         }},
        {QStringLiteral("cin"), QStringLiteral("Cinema Teal"),
         [](double r, double g, double b) { return Out{min(255.0, 1.05 * r + 10), g, min(255.0, 1.20 * b + 18)}; }},
        {QStringLiteral("orn"), QStringLiteral("Teal & Orange"),
         [](double r, double g, double b) {
             // w is the mean brightness on 0..1. White (w = 1) raises red by 25% and leaves blue
             // alone, while black (w = 0) raises blue by 30% instead.
             const double w = (r + g + b) / 3 / 255;
             return Out{min(255.0, r * (1 + 0.25 * w)), g * (0.95 + 0.10 * w), min(255.0, b * (1 + 0.30 * (1 - w)))};
         }},
        {QStringLiteral("mood"), QStringLiteral("Moody Film"),
         [](double r, double g, double b) {
             return Out{max(0.0, 0.92 * r + 6), max(0.0, 0.88 * g + 8), min(255.0, 1.05 * b + 14)};
         }},
        {QStringLiteral("vint"), QStringLiteral("Vintage 70s"),
         [](double r, double g, double b) {
             return Out{min(255.0, 1.05 * r + 22), min(255.0, 0.95 * g + 14), max(0.0, 0.78 * b + 6)};
         }},
        {QStringLiteral("noir"), QStringLiteral("Film Noir"),
         [](double r, double g, double b) {
             // Stretches contrast around 128: a luma of 200 becomes (200 − 128)·1.4 + 128 = 228.8,
             // clamped to 0..255 and used for all three channels.
             const double c = std::clamp((lumaOf(r, g, b, 0.299, 0.587, 0.114) - 128) * 1.4 + 128, 0.0, 255.0);
             return Out{c, c, c};
         }},
        {QStringLiteral("bw"), QStringLiteral("B&W Punch"),
         [](double r, double g, double b) {
             const double c = std::clamp((lumaOf(r, g, b, 0.30, 0.59, 0.11) - 128) * 1.25 + 128, 0.0, 255.0);
             return Out{c, c, c};
         }},
        {QStringLiteral("sun"), QStringLiteral("Golden Hour"),
         [](double r, double g, double b) {
             return Out{min(255.0, 1.15 * r + 20), min(255.0, 1.05 * g + 10), max(0.0, 0.85 * b)};
         }},
        {QStringLiteral("pol"), QStringLiteral("Polaroid"),
         [](double r, double g, double b) {
             return Out{min(255.0, 0.95 * r + 20), min(255.0, 0.95 * g + 18), min(255.0, 0.85 * b + 24)};
         }},
        {QStringLiteral("cyan"), QStringLiteral("Cyanotype"),
         [](double r, double g, double b) {
             const double l = lumaOf(r, g, b, 0.30, 0.59, 0.11);
             // For white input the luma is 255, giving 51, 114.75 and 272.25 clamped to 255.
             return Out{0.20 * l, 0.45 * l, min(255.0, 0.95 * l + 30)};
         }},
        {QStringLiteral("mat"), QStringLiteral("Matte Fade"),
         [](double r, double g, double b) { return Out{0.85 * r + 38, 0.85 * g + 38, 0.85 * b + 38}; }},
        {QStringLiteral("cool"), QStringLiteral("Arctic"),
         [](double r, double g, double b) { return Out{max(0.0, 0.92 * r), g, min(255.0, 1.10 * b + 8)}; }},
        {QStringLiteral("warm"), QStringLiteral("Hearth"),
         [](double r, double g, double b) { return Out{min(255.0, 1.08 * r + 6), min(255.0, 1.02 * g), max(0.0, 0.92 * b)}; }},
        {QStringLiteral("tech"), QStringLiteral("Bleach Bypass"),
         [](double r, double g, double b) {
             const double l = lumaOf(r, g, b, 0.30, 0.59, 0.11);
             // Each channel mixes 0.55 of itself with 0.55 of the luma, so a grey g becomes 1.1·g
             // before the clamp.
             return Out{min(255.0, 0.55 * r + 0.55 * l), min(255.0, 0.55 * g + 0.55 * l), min(255.0, 0.55 * b + 0.55 * l)};
         }},
    };
    return looks;
}

const BuiltInLook* findBuiltInLook(const QString& id)
{
    for (const BuiltInLook& look : builtInLooks())
        if (look.id == id)
            return &look;
    return nullptr;
}

Lattice compileLook(const LookTransform& transform, int size)
{
    Lattice lattice;
    // Out-of-range sizes are clamped, not rejected: 100 becomes 65 and 0 becomes 2, so the size
    // always passes isValid.
    lattice.size = std::clamp(size, kMinCubeSize, kMaxCubeSize);
    const int n = lattice.size;
    lattice.data.resize(size_t(n) * n * n * 3);
    float* out = lattice.data.data();
    // Blue outermost and red innermost writes entries in the red-fastest order of Lattice::entry.
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                // Index i maps to i/(n−1)·255: with n = 17, index 1 gives 15.9375 and index 16
                // gives 255. An empty transform gives the identity lattice.
                const double m = n - 1;
                const Out v = transform ? transform(r / m * 255, g / m * 255, b / m * 255)
                                        : Out{r / m * 255, g / m * 255, b / m * 255};
                *out++ = float(v[0]);
                *out++ = float(v[1]);
                *out++ = float(v[2]);
            }
    return lattice;
}

// --- .cube ------------------------------------------------------------------------

namespace {

bool readNumbers(const QStringList& tokens, int from, double* out, int count)
{
    // Needs count tokens starting at from. Any token that is not a number, or is infinite or NaN,
    // fails the whole read.
    if (tokens.size() < from + count)
        return false;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        out[i] = tokens[from + i].toDouble(&ok);
        if (!ok || !std::isfinite(out[i]))
            return false;
    }
    return true;
}

} // namespace

std::optional<Lattice> parseCube(const QString& text, QString* error)
{
    // Every failure returns through here, so error always gets the same message.
    const auto fail = [&]() -> std::optional<Lattice> {
        if (error)
            *error = QStringLiteral("Invalid .cube file");
        return std::nullopt;
    };
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // This is the most data a valid lattice holds, 65³·3 = 823875 floats. Parsing stops once a
    // file exceeds it instead of collecting more.
    constexpr size_t kMaxValues = size_t(kMaxCubeSize) * kMaxCubeSize * kMaxCubeSize * 3;
    Lattice lattice;
    long long size = 0;
    std::vector<float>& data = lattice.data;
    // Splitting on '\n' and then trimming each line also handles "\r\n" line ends.
    for (QStringView rawLine : QStringView(text).split(u'\n')) {
        const QString line = rawLine.trimmed().toString();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList tokens = line.split(space, Qt::SkipEmptyParts);
        if (line.startsWith(QLatin1String("LUT_3D_SIZE"))) {
            bool ok = false;
            // A missing or non-integer size leaves 0, which fails the range check after the loop.
            // A later LUT_3D_SIZE line replaces an earlier one.
            size = tokens.size() > 1 ? tokens[1].toLongLong(&ok) : 0;
            if (!ok)
                size = 0;
            continue;
        }
        if (line.startsWith(QLatin1String("DOMAIN_MIN")) || line.startsWith(QLatin1String("DOMAIN_MAX"))) {
            double v[3];
            // Requires exactly the keyword and three finite numbers; anything else rejects the
            // whole file. A repeated keyword overwrites the earlier values.
            if (tokens.size() != 4 || !readNumbers(tokens, 1, v, 3))
                return fail();
            auto& target = line.startsWith(QLatin1String("DOMAIN_MIN")) ? lattice.domainMin : lattice.domainMax;
            target = {v[0], v[1], v[2]};
            continue;
        }
        // Only DOMAIN_ keywords other than DOMAIN_MIN and DOMAIN_MAX reach this test, since those
        // two were handled above.
        if (line.startsWith(QLatin1String("TITLE")) || line.startsWith(QLatin1String("DOMAIN_"))
            || line.startsWith(QLatin1String("LUT_1D_SIZE")))
            continue;
        double v[3];
        // A data line needs at least three tokens, all numeric. Any other line, such as an unknown
        // keyword, is skipped silently, and numbers after the third are ignored.
        if (tokens.size() < 3)
            continue;
        bool allNumbers = true;
        for (const QString& t : tokens) {
            bool ok = false;
            t.toDouble(&ok);
            allNumbers = allNumbers && ok;
        }
        if (!allNumbers || !readNumbers(tokens, 0, v, 3))
            continue;
        // Checked before each push, so data never grows past kMaxValues.
        if (data.size() >= kMaxValues)
            return fail();
        // File values on 0..1 are stored on the 0..255 scale used elsewhere, so 0.5 becomes 127.5.
        data.push_back(float(v[0] * 255));
        data.push_back(float(v[1] * 255));
        data.push_back(float(v[2] * 255));
    }
    if (size < kMinCubeSize || size > kMaxCubeSize)
        return fail();
    lattice.size = int(size);
    // This rejects a data count other than size³·3 and a domain whose maximum is not above its
    // minimum.
    if (!lattice.isValid())
        return fail();
    return lattice;
}

QString cubeText(const Lattice& lattice, const QString& title)
{
    QString out;
    if (!title.isEmpty())
        out += QStringLiteral("TITLE \"%1\"\n").arg(title);
    out += QStringLiteral("LUT_3D_SIZE %1\n").arg(lattice.size);
    // Domain lines are written only for a non-unit domain, with 17 significant digits so the
    // doubles read back exactly.
    if (!lattice.hasUnitDomain()) {
        out += QStringLiteral("DOMAIN_MIN %1 %2 %3\n")
                   .arg(lattice.domainMin[0], 0, 'g', 17).arg(lattice.domainMin[1], 0, 'g', 17).arg(lattice.domainMin[2], 0, 'g', 17);
        out += QStringLiteral("DOMAIN_MAX %1 %2 %3\n")
                   .arg(lattice.domainMax[0], 0, 'g', 17).arg(lattice.domainMax[1], 0, 'g', 17).arg(lattice.domainMax[2], 0, 'g', 17);
    }
    // The i + 2 bound skips a trailing partial triple. Values return to 0..1 with 9 significant
    // digits, enough to restore each float.
    for (size_t i = 0; i + 2 < lattice.data.size(); i += 3)
        out += QStringLiteral("%1 %2 %3\n")
                   .arg(lattice.data[i] / 255.0, 0, 'g', 9)
                   .arg(lattice.data[i + 1] / 255.0, 0, 'g', 9)
                   .arg(lattice.data[i + 2] / 255.0, 0, 'g', 9);
    return out;
}

// --- application ------------------------------------------------------------------

namespace {

// Where each 8-bit input value of one axis falls in the lattice: the lower
// and upper lattice index (times that axis's stride) and the fraction.
struct AxisTable {
    // Offsets here are already multiplied by the axis stride, so the three axes' offsets add
    // straight into a flat index.
    std::array<uint32_t, 256> lo{};
    std::array<uint32_t, 256> hi{};
    std::array<double, 256> frac{};
};

AxisTable axisTable(const Lattice& lattice, int axis, size_t stride)
{
    AxisTable t;
    const int m = lattice.size - 1;
    const double dmin = lattice.domainMin[size_t(axis)], dmax = lattice.domainMax[size_t(axis)];
    const bool unit = dmin == 0 && dmax == 1;
    for (int v = 0; v < 256; ++v) {
        // f is the position in lattice units. For size 17 and the unit domain, v = 128 gives f ≈
        // 8.03: lo is node 8, hi is node 9, frac ≈ 0.03. With a domain of 0..2, v = 255 lands at
        // 0.5·m, and inputs outside the domain clamp to its ends.
        double f = unit ? v / 255.0 * m : std::clamp((v / 255.0 - dmin) / (dmax - dmin), 0.0, 1.0) * m;
        const int i0 = int(std::floor(f));
        // At v = 255, f equals m, so hi is capped at m and never points past the last node.
        const int i1 = std::min(m, i0 + 1);
        t.lo[size_t(v)] = uint32_t(i0 * stride);
        t.hi[size_t(v)] = uint32_t(i1 * stride);
        t.frac[size_t(v)] = f - i0;
    }
    return t;
}

struct LatticeTables {
    AxisTable r, g, b;
    // Strides of 3, size·3 and size²·3 match Lattice::entry, so the summed offsets give the start
    // of an entry.
    explicit LatticeTables(const Lattice& l)
        : r(axisTable(l, 0, 3))
        , g(axisTable(l, 1, size_t(l.size) * 3))
        , b(axisTable(l, 2, size_t(l.size) * l.size * 3))
    {
    }
    void lookUp(const float* data, int r8, int g8, int b8, double out[3]) const
    {
        const double dr = r.frac[size_t(r8)], dg = g.frac[size_t(g8)], db = b.frac[size_t(b8)];
        const double er = 1 - dr, eg = 1 - dg, eb = 1 - db;
        const uint32_t r0 = r.lo[size_t(r8)], r1 = r.hi[size_t(r8)];
        const uint32_t g0 = g.lo[size_t(g8)], g1 = g.hi[size_t(g8)];
        const uint32_t b0 = b.lo[size_t(b8)], b1 = b.hi[size_t(b8)];
        const float* p000 = data + r0 + g0 + b0;
        const float* p100 = data + r1 + g0 + b0;
        const float* p010 = data + r0 + g1 + b0;
        const float* p110 = data + r1 + g1 + b0;
        const float* p001 = data + r0 + g0 + b1;
        const float* p101 = data + r1 + g0 + b1;
        const float* p011 = data + r0 + g1 + b1;
        const float* p111 = data + r1 + g1 + b1;
        // The weights are products of frac or 1 − frac on each axis, and they sum to 1.
        const double w000 = er * eg * eb, w100 = dr * eg * eb, w010 = er * dg * eb, w110 = dr * dg * eb;
        const double w001 = er * eg * db, w101 = dr * eg * db, w011 = er * dg * db, w111 = dr * dg * db;
        for (int c = 0; c < 3; ++c)
            out[c] = p000[c] * w000 + p100[c] * w100 + p010[c] * w010 + p110[c] * w110 + p001[c] * w001
                + p101[c] * w101 + p011[c] * w011 + p111[c] * w111;
    }
};

} // namespace

std::array<double, 3> lookUp(const Lattice& lattice, int r, int g, int b)
{
    // An invalid lattice returns the input as given, not clamped.
    if (!lattice.isValid())
        return {double(r), double(g), double(b)};
    // Builds all three tables for a single colour. applyLattice builds its tables once per call
    // and shares them across all pixels instead.
    const LatticeTables tables(lattice);
    double out[3];
    tables.lookUp(lattice.data.data(), std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255), out);
    return {out[0], out[1], out[2]};
}

namespace {

// The lattice with its red axis already interpolated at all 256 input
// values: for every green and blue lattice node, 256 entries of three
// floats. A pixel then needs the four (green, blue) neighbours at its red
// value and two blends instead of eight corners: the same trilinear value,
// as interpolation along one axis and then the other two.
struct RedExpandedLattice {
    AxisTable g, b;          // offsets into `t` (stride 256 * 3 along green)
    std::vector<float> t;    // [(blue * size + green) * 256 + red] * 3

    // Green's stride is 256·3 because each green node holds a row of 256 red results. Blue's
    // stride is size·256·3 because each blue node holds size such rows.
    explicit RedExpandedLattice(const Lattice& l)
        : g(axisTable(l, 1, size_t(256) * 3))
        , b(axisTable(l, 2, size_t(l.size) * 256 * 3))
    {
        // A stride of 3 makes lo and hi offsets within one row of size nodes of l.data.
        const AxisTable r = axisTable(l, 0, 3);
        const size_t n = size_t(l.size);
        // This takes size²·256·3 floats: 221952 for 17 points and 3244800, about 13 MB, for 65.
        t.resize(n * n * 256 * 3);
        for (size_t bi = 0; bi < n; ++bi)
            for (size_t gi = 0; gi < n; ++gi) {
                // The start of the red row at this green and blue node, the same address as
                // l.entry(0, gi, bi).
                const float* node = l.data.data() + (bi * n + gi) * n * 3;
                float* out = t.data() + (bi * n + gi) * 256 * 3;
                for (int v = 0; v < 256; ++v) {
                    const float f = float(r.frac[size_t(v)]);
                    const float* lo = node + r.lo[size_t(v)];
                    const float* hi = node + r.hi[size_t(v)];
                    for (int c = 0; c < 3; ++c)
                        out[v * 3 + c] = lo[c] + (hi[c] - lo[c]) * f;
                }
            }
    }

    void lookUp(int r8, int g8, int b8, float out[3]) const
    {
        const float dg = float(g.frac[size_t(g8)]), db = float(b.frac[size_t(b8)]);
        // Offsetting by the red value picks the already-interpolated red entry, leaving only green
        // and blue to blend.
        const float* base = t.data() + size_t(r8) * 3;
        const float* p00 = base + g.lo[size_t(g8)] + b.lo[size_t(b8)];
        const float* p10 = base + g.hi[size_t(g8)] + b.lo[size_t(b8)];
        const float* p01 = base + g.lo[size_t(g8)] + b.hi[size_t(b8)];
        const float* p11 = base + g.hi[size_t(g8)] + b.hi[size_t(b8)];
        for (int c = 0; c < 3; ++c) {
            // Blends along green at the near and far blue nodes, then along blue between those two
            // results.
            const float near = p00[c] + (p10[c] - p00[c]) * dg;
            const float far = p01[c] + (p11[c] - p01[c]) * dg;
            out[c] = near + (far - near) * db;
        }
    }
};

struct LatticePixel {
    const RedExpandedLattice& lattice;
    float k;
    void operator()(uint8_t& r, uint8_t& g, uint8_t& b) const
    {
        float n[3];
        // The lookup reads all three original channels before any of them is overwritten below.
        lattice.lookUp(r, g, b, n);
        // For example, r = 100 with a lookup of 200 and k = 0.5 passes 150 to store8. With k = 0
        // the original value goes back.
        r = store8(r + (n[0] - r) * k);
        g = store8(g + (n[1] - g) * k);
        b = store8(b + (n[2] - b) * k);
    }
};

} // namespace

void applyLattice(QImage& surface, const QRect& region, const Lattice& lattice, double intensity)
{
    if (!lattice.isValid())
        return;
    const RedExpandedLattice expanded(lattice);
    // Intensity is clamped first, so 2 acts as 1 and −1 acts as 0.
    mapRgbInPlace(surface, region, LatticePixel{expanded, float(std::clamp(intensity, 0.0, 1.0))});
}

void applyLattice(PixelBlock& block, const Lattice& lattice, double intensity)
{
    if (!lattice.isValid())
        return;
    // Same path as the QImage overload, but over a PixelBlock.
    const RedExpandedLattice expanded(lattice);
    mapRgbBlock(block, LatticePixel{expanded, float(std::clamp(intensity, 0.0, 1.0))});
}

QString lookNameFromFile(const QString& fileName)
{
    QString name = fileName;
    // Both separators count, so "C:\luts\Warm.CUBE" gives "Warm". With no separator the whole name
    // is kept.
    const int slash = int(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    // Anchored at the end, so only a final extension is removed: "a.cube.bak" stays whole.
    static const QRegularExpression ext(QStringLiteral("\\.(cube|3dl)$"), QRegularExpression::CaseInsensitiveOption);
    name.remove(ext);
    // The cut counts UTF-16 code units.
    return name.left(24);
}

} // namespace vl
