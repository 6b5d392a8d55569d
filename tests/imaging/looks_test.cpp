// ".cube" parsing and writing, the built-in looks and trilinear
// application, checked against a reference written here from the
// definition of trilinear interpolation (lerp along red, then green, then
// blue), independent of the kernel's eight-weight sum.
#include "support/test_support.h"

#include "editor/imaging/looks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace vl;

// A ".cube" text of `size` points per axis whose entries are f(r, g, b) on
// the 0..1 scale, red fastest.
QString cube(int size, const std::function<std::array<double, 3>(double, double, double)>& f,
             const QString& header = {})
{
    // The header uses CRLF line ends and a blank line, so the parser must accept both.
    QString t = QStringLiteral("# made by the test\r\nTITLE \"t\"\r\n") + header
        + QStringLiteral("LUT_3D_SIZE %1\r\n\r\n").arg(size);
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r) {
                // Red is the innermost loop, which gives red-fastest order. Values are written to
                // 10 significant digits.
                const auto v = f(r / double(size - 1), g / double(size - 1), b / double(size - 1));
                t += QStringLiteral("  %1 %2 %3\n").arg(v[0], 0, 'g', 10).arg(v[1], 0, 'g', 10).arg(v[2], 0, 'g', 10);
            }
    return t;
}

std::array<double, 3> swirl(double r, double g, double b)
{
    // Each output is nonlinear in its inputs, so a wrong axis order or wrong interpolation shows
    // up. Outputs can pass 1: at r = 1, g = 0, b = 1 the third channel is 1.3.
    return {0.5 * r + 0.5 * g * g, std::sqrt(b) * 0.9 + 0.05, 1.1 * r * (1 - g) + 0.2 * b};
}

// Reference: the lattice position of an 8-bit value, then three nested
// linear interpolations.
std::array<double, 3> referenceLookUp(const Lattice& l, const int rgb[3])
{
    const int m = l.size - 1;
    int lo[3], hi[3];
    double f[3];
    for (int c = 0; c < 3; ++c) {
        // The 8-bit value is placed within the domain, clamped to 0..1 and then scaled to lattice
        // steps. For size 17 and value 128 on the unit domain: u = 8.03, lo = 8, hi = 9, f = 0.03.
        double u = (rgb[c] / 255.0 - l.domainMin[size_t(c)]) / (l.domainMax[size_t(c)] - l.domainMin[size_t(c)]);
        u = std::min(1.0, std::max(0.0, u)) * m;
        lo[c] = int(u);
        // At the top (value 255, u = m) both lo and hi are m and f is 0, so no read goes past the
        // last point.
        hi[c] = std::min(m, lo[c] + 1);
        f[c] = u - lo[c];
    }
    std::array<double, 3> out{};
    for (int c = 0; c < 3; ++c) {
        // Lattice layout: red fastest, then green, then blue, with three floats per point.
        auto at = [&](int r, int g, int b) { return double(l.data[((size_t(b) * l.size + g) * l.size + r) * 3 + c]); };
        auto alongR = [&](int g, int b) { return at(lo[0], g, b) * (1 - f[0]) + at(hi[0], g, b) * f[0]; };
        auto alongG = [&](int b) { return alongR(lo[1], b) * (1 - f[1]) + alongR(hi[1], b) * f[1]; };
        // Blue is interpolated last, between the two green-interpolated planes.
        out[size_t(c)] = alongG(lo[2]) * (1 - f[2]) + alongG(hi[2]) * f[2];
    }
    return out;
}

// Every pixel of an opaque surface through the reference at `k`. A channel
// whose value lies within 1e-6 of a rounding boundary may round either way
// (the two sums may differ in their last bits); all others must match
// exactly, and they must be the great majority.
void expectMatchesReference(const QImage& source, const QImage& result, const Lattice& l, double k)
{
    int checked = 0;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb in = source.pixel(x, y);
            const int rgb[3] = {qRed(in), qGreen(in), qBlue(in)};
            const auto n = referenceLookUp(l, rgb);
            const QRgb out = result.pixel(x, y);
            const int got[3] = {qRed(out), qGreen(out), qBlue(out)};
            for (int c = 0; c < 3; ++c) {
                // Lattice values are on the 0..255 scale, so k blends the original value toward
                // the looked-up one directly.
                const double exact = rgb[c] + (n[size_t(c)] - rgb[c]) * k;
                const double frac = exact - std::floor(exact);
                // Values within 1e-6 of a half are skipped and not counted.
                if (std::abs(frac - 0.5) < 1e-6)
                    continue;
                // The clamp is needed because swirl can produce values above 255.
                ASSERT_EQ(got[c], int(std::clamp(std::nearbyint(exact), 0.0, 255.0)))
                    << "pixel " << x << "," << y << " channel " << c;
                ++checked;
            }
        }
    // More than three quarters of all channel values must have been checked, so the tie rule
    // cannot excuse most of the image.
    EXPECT_GT(checked, source.width() * source.height() * 3 * 3 / 4);
}

QImage rampImage(int w, int h)
{
    // The image is opaque, so premultiplication leaves the channels unchanged. The multipliers
    // spread the pixels over many input values.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba((x * 37) & 255, (y * 53 + x) & 255, (x * y) & 255, 255));
    return img;
}

TEST(CubeParse, SizesFromTwoToSixtyFive)
{
    for (int size : {2, 3, 17, 33, 65}) {
        QString error;
        const auto l = parseCube(cube(size, swirl), &error);
        ASSERT_TRUE(l) << size << ": " << error.toStdString();
        EXPECT_EQ(l->size, size);
        // The lattice holds size^3 points x 3 floats.
        ASSERT_EQ(l->data.size(), size_t(size) * size * size * 3);
        // Entry (r=size-1, g=0, b=1): red fastest.
        const auto expect = swirl(1, 0, 1.0 / (size - 1));
        const float* e = l->entry(size - 1, 0, 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(e[c], expect[size_t(c)] * 255, 1e-3);
        EXPECT_TRUE(l->hasUnitDomain());
    }
}

TEST(CubeParse, RefusesBadFiles)
{
    const QString good = cube(3, swirl);
    QString oneShort = good;
    oneShort.chop(1);
    // Dropping the final newline first and then keeping everything up to the previous newline
    // removes exactly the last data line.
    oneShort = oneShort.left(oneShort.lastIndexOf(u'\n') + 1);
    struct Case {
        const char* what;
        QString text;
    };
    // Every case must fail with the same message, whatever the cause.
    const Case cases[] = {
        {"empty", QString()},
        {"no size line (a .3dl file)", QStringLiteral("0 512 1023\n0 0 0\n1 1 1\n")},
        {"one data line too few", oneShort},
        {"one data line too many", good + QStringLiteral("0 0 0\n")},
        {"size 1", cube(2, swirl).replace(QStringLiteral("LUT_3D_SIZE 2"), QStringLiteral("LUT_3D_SIZE 1"))},
        {"size 66", QStringLiteral("LUT_3D_SIZE 66\n")},
        {"size not a number", good.toUpper().replace(QStringLiteral("LUT_3D_SIZE 3"), QStringLiteral("LUT_3D_SIZE x"))},
        {"domain max below min", QStringLiteral("DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 0 1\n") + good},
        {"domain with two values", QStringLiteral("DOMAIN_MIN 0 0\n") + good},
        {"binary noise", QString::fromLatin1(QByteArray(300, '\x7f'))},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(parseCube(c.text, &error)) << c.what;
        EXPECT_EQ(error, QStringLiteral("Invalid .cube file")) << c.what;
    }
}

TEST(CubeParse, SkipsCommentsKeywordsAndShortLines)
{
    QString t = cube(2, swirl);
    // The parser must skip a 1D size line, take a tab in the size line, skip the input range
    // keyword and the comment, and ignore a two-number line rather than count it as data.
    t.replace(QStringLiteral("LUT_3D_SIZE 2"), QStringLiteral("LUT_1D_SIZE 9\nLUT_3D_SIZE\t 2\nLUT_3D_INPUT_RANGE 0 1\n# 1 2 3\n0.5 0.5\n"));
    const auto l = parseCube(t);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->size, 2);
}

TEST(CubeParse, DomainIsKeptAndWrittenBack)
{
    // A negative domain minimum and a maximum above 1 are both kept as given.
    const QString t = cube(5, swirl, QStringLiteral("DOMAIN_MIN 0 0.1 -0.5\nDOMAIN_MAX 2 0.9 1\n"));
    const auto l = parseCube(t);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->domainMin, (std::array<double, 3>{0, 0.1, -0.5}));
    EXPECT_EQ(l->domainMax, (std::array<double, 3>{2, 0.9, 1}));
    // The round trip through cubeText must reproduce the domain and every float exactly.
    const auto again = parseCube(cubeText(*l, QStringLiteral("again")));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->domainMin, l->domainMin);
    EXPECT_EQ(again->domainMax, l->domainMax);
    EXPECT_EQ(again->data, l->data);
}

TEST(LookApply, MatchesTrilinearReference)
{
    const QImage source = rampImage(64, 48);
    struct Case {
        const char* what;
        int size;
        QString header;
        double k;
    };
    const Case cases[] = {
        {"2 points, full", 2, {}, 1.0},
        {"17 points, half", 17, {}, 0.5},
        {"33 points, full", 33, {}, 1.0},
        {"65 points, 30%", 65, {}, 0.3},
        {"wide red domain", 9, QStringLiteral("DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 1 1\n"), 1.0},
        {"shifted domains", 9, QStringLiteral("DOMAIN_MIN 0.2 -0.25 0\nDOMAIN_MAX 0.8 1 0.5\n"), 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto l = parseCube(cube(c.size, swirl, c.header));
        ASSERT_TRUE(l);
        QImage out = source;
        // Applied in place over the whole image.
        applyLattice(out, out.rect(), *l, c.k);
        expectMatchesReference(source, out, *l, c.k);
    }
}

TEST(LookApply, DomainChangesTheResult)
{
    // A lattice of the identity over 0..2: an 8-bit value v lands at v/510
    // of the lattice, whose output there is 2 * v/510 * 255 = v. Read as
    // 0..1 (the domain ignored) every value would double.
    const auto wide = parseCube(cube(33, [](double r, double g, double b) { return std::array<double, 3>{2 * r, 2 * g, 2 * b}; },
                                     QStringLiteral("DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\n")));
    ASSERT_TRUE(wide);
    QImage img = vltest::solid(1, 1, {100, 60, 20, 255});
    applyLattice(img, img.rect(), *wide, 1.0);
    EXPECT_EQ(vltest::pixel(img, 0, 0), (vltest::Rgba{100, 60, 20, 255}));
}

TEST(LookApply, AlphaKeptAndZeroIntensityIsIdentity)
{
    const auto l = parseCube(cube(4, swirl));
    ASSERT_TRUE(l);
    QImage img = vltest::solid(3, 3, {90, 150, 210, 120});
    const QImage before = img;
    // Intensity 0 must leave the image bit for bit the same.
    applyLattice(img, img.rect(), *l, 0);
    EXPECT_EQ(img, before);
    // Only the first two columns are processed. Alpha 120 must stay as it was while the colour
    // changes.
    applyLattice(img, QRect(0, 0, 2, 3), *l, 1);
    EXPECT_EQ(vltest::pixel(img, 1, 1)[3], 120);
    EXPECT_NE(img.pixel(1, 1), before.pixel(1, 1));
    EXPECT_EQ(img.pixel(2, 1), before.pixel(2, 1)); // outside the region
}

TEST(BuiltInLooks, CompiledAtSeventeenPoints)
{
    ASSERT_EQ(builtInLooks().size(), 16u);
    EXPECT_EQ(builtInLooks().front().id, QStringLiteral("orig"));
    const BuiltInLook* mat = findBuiltInLook(QStringLiteral("mat"));
    ASSERT_TRUE(mat);
    // The look's transform is sampled at kBuiltInLookSize points per axis.
    const Lattice l = compileLook(mat->transform);
    EXPECT_EQ(l.size, kBuiltInLookSize);
    // Lattice point (16, 8, 0) is evaluated at (255, 127.5, 0): not rounded.
    const float* e = l.entry(16, 8, 0);
    EXPECT_FLOAT_EQ(e[0], float(0.85 * 255 + 38)); // 254.75: not clamped either
    EXPECT_FLOAT_EQ(e[1], float(0.85 * 127.5 + 38));
    EXPECT_FLOAT_EQ(e[2], 38.0f);
    const Lattice noir = compileLook(findBuiltInLook(QStringLiteral("noir"))->transform);
    const float* white = noir.entry(16, 16, 16);
    // (255 - 128) x 1.4 + 128 = 305.8, which is clamped to 255.
    EXPECT_FLOAT_EQ(white[0], 255.0f); // (255 - 128) * 1.4 + 128 clamped
}

TEST(LookNames, FromFileNames)
{
    // ".CUBE" is stripped, so the extension check ignores case. ".3dl" is stripped too, but a
    // ".txt" ending keeps the whole name.
    EXPECT_EQ(lookNameFromFile(QStringLiteral("Teal Blast.CUBE")), QStringLiteral("Teal Blast"));
    EXPECT_EQ(lookNameFromFile(QStringLiteral("film.3dl")), QStringLiteral("film"));
    EXPECT_EQ(lookNameFromFile(QStringLiteral("a.cube.txt")), QStringLiteral("a.cube.txt"));
    // The name is cut to its first 24 characters.
    EXPECT_EQ(lookNameFromFile(QStringLiteral("abcdefghijklmnopqrstuvwxyz.cube")), QStringLiteral("abcdefghijklmnopqrstuvwx"));
}

} // namespace
