// CSS filter lists: parsing, each colour function against the W3C matrices
// computed in double, chaining with clamping in between, blur, drop-shadow and
// the outset a chain needs.
#include "editor/core/canvas/css_filter.h"
#include "editor/imaging/kernels/gaussian_blur.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using vl::FilterFunction;
using Kind = FilterFunction::Kind;
using vltest::Rgba;

// Percentages become fractions, and an empty argument means 1 (0 for hue-rotate and blur).
// Grayscale, sepia, invert and opacity cap at 1 while brightness, contrast and saturate do not.
// Angles become degrees (-0.25turn = -90, 100grad = 90) and lengths become pixels (0.5in = 48,
// 12pt = 16). Names ignore case, functions need no separator, and "none" or empty text gives an
// empty chain.
TEST(CssFilter, ParsesFunctionLists)
{
    struct Expected { Kind kind; double amount; };
    struct Case { const char* text; std::vector<Expected> functions; };
    const Case cases[] = {
        {"brightness(1.200) contrast(1.400) saturate(0.500)",
         {{Kind::Brightness, 1.2}, {Kind::Contrast, 1.4}, {Kind::Saturate, 0.5}}},
        {"brightness(50%)", {{Kind::Brightness, 0.5}}},
        {"brightness(+.5)", {{Kind::Brightness, 0.5}}},
        {"opacity(1e0) contrast(2.5E-1)", {{Kind::Opacity, 1}, {Kind::Contrast, 0.25}}},
        {"saturate(300%) brightness(4)", {{Kind::Saturate, 3}, {Kind::Brightness, 4}}}, // no upper limit
        {"grayscale(2) sepia(150%) invert(.5) opacity(7)",
         {{Kind::Grayscale, 1}, {Kind::Sepia, 1}, {Kind::Invert, 0.5}, {Kind::Opacity, 1}}},
        {"contrast() grayscale() sepia() invert() opacity() brightness() saturate()",
         {{Kind::Contrast, 1}, {Kind::Grayscale, 1}, {Kind::Sepia, 1}, {Kind::Invert, 1}, {Kind::Opacity, 1},
          {Kind::Brightness, 1}, {Kind::Saturate, 1}}},
        {"hue-rotate(90deg) hue-rotate(-0.25turn) hue-rotate(100grad) hue-rotate(0) hue-rotate()",
         {{Kind::HueRotate, 90}, {Kind::HueRotate, -90}, {Kind::HueRotate, 90}, {Kind::HueRotate, 0},
          {Kind::HueRotate, 0}}},
        {"hue-rotate(3.14159265358979rad)", {{Kind::HueRotate, 180}}},
        {"blur(4px) blur() blur(0) blur(0.5in) blur(12pt)",
         {{Kind::Blur, 4}, {Kind::Blur, 0}, {Kind::Blur, 0}, {Kind::Blur, 48}, {Kind::Blur, 16}}},
        {"  BLUR( 2PX )\tBrightness(2)\n", {{Kind::Blur, 2}, {Kind::Brightness, 2}}},
        {"blur(1px)invert(1)", {{Kind::Blur, 1}, {Kind::Invert, 1}}},
        {"none", {}},
        {"  NONE ", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto chain = vl::parseFilter(QString::fromLatin1(c.text));
        ASSERT_TRUE(chain.has_value()) << c.text;
        ASSERT_EQ(chain->functions.size(), c.functions.size()) << c.text;
        for (size_t i = 0; i < c.functions.size(); ++i) {
            EXPECT_EQ(chain->functions[i].kind, c.functions[i].kind) << c.text << " #" << i;
            // Amounts are compared within 1e-9 so that unit conversions such as radians to degrees
            // need not be exact.
            EXPECT_NEAR(chain->functions[i].amount, c.functions[i].amount, 1e-9) << c.text << " #" << i;
        }
    }
}

TEST(CssFilter, ParsesDropShadows)
{
    struct Case { const char* text; double dx, dy, deviation; QColor color; };
    // The colour may come before or after the lengths, defaults to black, and the third length
    // (the deviation) defaults to 0.
    const Case cases[] = {
        {"drop-shadow(2px 3px)", 2, 3, 0, QColor(0, 0, 0)},
        {"drop-shadow(red -2px 3px 4px)", -2, 3, 4, QColor(255, 0, 0)},
        {"drop-shadow(2px -3px 4px rgba(0, 0, 255, 0.5))", 2, -3, 4, QColor(0, 0, 255, 128)},
        {"drop-shadow(#0f0 0 0)", 0, 0, 0, QColor(0, 255, 0)},
        {"drop-shadow( 1px 1px 0 hsl(0 100% 50% / 50%) )", 1, 1, 0, QColor(255, 0, 0, 128)},
    };
    for (const Case& c : cases) {
        const auto chain = vl::parseFilter(QString::fromLatin1(c.text));
        ASSERT_TRUE(chain && chain->functions.size() == 1) << c.text;
        const FilterFunction& f = chain->functions[0];
        EXPECT_EQ(f.kind, Kind::DropShadow) << c.text;
        EXPECT_EQ(f.dx, c.dx) << c.text;
        EXPECT_EQ(f.dy, c.dy) << c.text;
        EXPECT_EQ(f.deviation, c.deviation) << c.text;
        // rgba() packs alpha with the colour, so 50% must come out as 128 here.
        EXPECT_EQ(f.color.rgba(), c.color.rgba()) << c.text;
    }
}

TEST(CssFilter, RejectsInvalidLists)
{
    // Rejected forms include a negative blur and a unitless non-zero length or angle (blur(0) and
    // hue-rotate(0) are accepted above). So are "none" mixed with functions, a space before "(", a
    // trailing comma, a colour between lengths and two colours.
    const char* cases[] = {
        "blur(-1px)", "blur(2)", "blur(2%)", "blur(1px 2px)", "blur(1em)", "brightness(-1)", "brightness(1px)",
        "brightness(1,2)", "brightness(1.)", "brightness(.)", "brightness(1e)", "opacity(-10%)",
        "hue-rotate(90)", "hue-rotate(90px)", "hue-rotate(1%)", "foo(1)", "url(#f)", "brightness",
        "brightness(1", "brightness(1))", "brightness (1)", "none blur(1px)", "blur(1px) none", "blur(1px),",
        "drop-shadow(1px)", "drop-shadow()", "drop-shadow(1px 2px 3px 4px)", "drop-shadow(1px red 2px)",
        "drop-shadow(red blue 1px 2px)", "drop-shadow(1px 2px -3px)", "drop-shadow(1px 2px notacolour)",
        "drop-shadow(1 2px)", "garbage", "1.200",
    };
    for (const char* text : cases)
        EXPECT_FALSE(vl::parseFilter(QString::fromLatin1(text)).has_value()) << text;
}

// ---- colour functions against the W3C definitions, in double ----

using Color3 = std::array<double, 3>;
using Matrix = std::array<double, 9>;

// Multiplies a row-major 3x3 matrix by a column colour.
Color3 apply(const Matrix& m, const Color3& c)
{
    return {m[0] * c[0] + m[1] * c[1] + m[2] * c[2], m[3] * c[0] + m[4] * c[1] + m[5] * c[2],
            m[6] * c[0] + m[7] * c[1] + m[8] * c[2]};
}

// Reference for one function on non-premultiplied colour in 0..1; returns the
// alpha factor (opacity) through `alphaScale`.
Color3 referenceFunction(Kind kind, double a, Color3 c, double& alphaScale)
{
    // Worked contrast example: a = 2 on v = 0.9 gives 0.9 * 2 - 1 + 0.5 = 1.3, which the caller
    // then clamps.
    switch (kind) {
    case Kind::Brightness:
        return {c[0] * a, c[1] * a, c[2] * a};
    case Kind::Contrast:
        for (double& v : c)
            v = v * a - 0.5 * a + 0.5;
        return c;
    case Kind::Invert:
        // Linear in a: a = 1 gives 1 - v and a = 0.5 sends every channel to 0.5.
        for (double& v : c)
            v = a + v * (1 - 2 * a);
        return c;
    case Kind::Opacity:
        alphaScale *= a;
        return c;
    case Kind::Saturate:
        return apply({0.213 + 0.787 * a, 0.715 - 0.715 * a, 0.072 - 0.072 * a,
                      0.213 - 0.213 * a, 0.715 + 0.285 * a, 0.072 - 0.072 * a,
                      0.213 - 0.213 * a, 0.715 - 0.715 * a, 0.072 + 0.928 * a}, c);
    case Kind::HueRotate: {
        // Converts the amount from degrees to radians before building the rotation matrix.
        const double r = a * std::numbers::pi / 180, cs = std::cos(r), sn = std::sin(r);
        return apply({0.213 + cs * 0.787 - sn * 0.213, 0.715 - cs * 0.715 - sn * 0.715, 0.072 - cs * 0.072 + sn * 0.928,
                      0.213 - cs * 0.213 + sn * 0.143, 0.715 + cs * 0.285 + sn * 0.140, 0.072 - cs * 0.072 - sn * 0.283,
                      0.213 - cs * 0.213 - sn * 0.787, 0.715 - cs * 0.715 + sn * 0.715, 0.072 + cs * 0.928 + sn * 0.072},
                     c);
    }
    case Kind::Grayscale: {
        // k = 1 - a makes a = 0 the identity matrix and a = 1 the full grey matrix; sepia below
        // uses the same scheme.
        const double k = 1 - a;
        return apply({0.2126 + 0.7874 * k, 0.7152 - 0.7152 * k, 0.0722 - 0.0722 * k,
                      0.2126 - 0.2126 * k, 0.7152 + 0.2848 * k, 0.0722 - 0.0722 * k,
                      0.2126 - 0.2126 * k, 0.7152 - 0.7152 * k, 0.0722 + 0.9278 * k}, c);
    }
    case Kind::Sepia: {
        const double k = 1 - a;
        return apply({0.393 + 0.607 * k, 0.769 - 0.769 * k, 0.189 - 0.189 * k,
                      0.349 - 0.349 * k, 0.686 + 0.314 * k, 0.168 - 0.168 * k,
                      0.272 - 0.272 * k, 0.534 - 0.534 * k, 0.131 + 0.869 * k}, c);
    }
    // Blur and drop-shadow are not colour functions; this reference leaves colour unchanged for
    // them and they do not appear in its cases.
    default:
        return c;
    }
}

// Reference for a whole colour chain on one stored (premultiplied) pixel.
Rgba referencePixel(const std::vector<FilterFunction>& fs, const Rgba& stored)
{
    // Fully transparent pixels stay zero, which also avoids dividing by a zero alpha.
    if (stored[3] == 0)
        return {0, 0, 0, 0};
    // Un-premultiplies to straight colour in 0..1 before any function runs.
    Color3 c{stored[0] / double(stored[3]), stored[1] / double(stored[3]), stored[2] / double(stored[3])};
    double alphaScale = 1;
    for (const FilterFunction& f : fs) {
        c = referenceFunction(f.kind, f.amount, c, alphaScale);
        // Clamping after every function, not only at the end, is what ChainsClampBetweenFunctions
        // relies on.
        for (double& v : c)
            v = std::clamp(v, 0.0, 1.0);
    }
    // Alpha is rounded to a whole byte before re-premultiplying, so colour scales by the stored
    // alpha. For example, alpha 200 under opacity(0.5) becomes 100 and red 1.0 becomes 100.
    const double a = std::round(stored[3] * alphaScale);
    return {int(std::lround(c[0] * a)), int(std::lround(c[1] * a)), int(std::lround(c[2] * a)), int(a)};
}

// Opaque and translucent colours, stored premultiplied, one per pixel.
QImage colourSamples()
{
    // Sixteen colours, from primaries to an almost transparent white (alpha 1) and a fully
    // transparent pixel, one per column.
    const Rgba colours[] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},   {255, 255, 255, 255},
                            {0, 0, 0, 255},     {128, 128, 128, 255}, {200, 120, 40, 255}, {17, 180, 230, 255},
                            {250, 240, 5, 255}, {200, 120, 40, 128}, {17, 180, 230, 60}, {255, 255, 255, 1},
                            {90, 10, 200, 200}, {255, 0, 128, 17},   {0, 0, 0, 0},       {64, 200, 100, 240}};
    QImage img(16, 1, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 16; ++i)
        img.setPixelColor(i, 0, QColor(colours[i][0], colours[i][1], colours[i][2], colours[i][3]));
    return img;
}

// Filters a second QImage in place, leaving src untouched because QImage detaches on write. Each
// pixel is checked within 2 per channel of the reference computed from the source's stored bytes.
void expectMatchesReference(const QString& text)
{
    const auto chain = vl::parseFilter(text);
    ASSERT_TRUE(chain.has_value()) << text.toStdString();
    const QImage src = colourSamples();
    QImage img = src;
    vl::applyFilter(img, *chain);
    for (int x = 0; x < src.width(); ++x) {
        const Rgba expected = referencePixel(chain->functions, vltest::storedPixel(src, x, 0));
        const Rgba actual = vltest::storedPixel(img, x, 0);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[c], expected[c], 2) << text.toStdString() << " pixel " << x << " channel " << c;
    }
}

TEST(CssFilter, ColourFunctionsFollowTheW3CDefinitions)
{
    // Includes edge amounts: hue-rotate(1turn) should act as identity and invert(0.5) as flat
    // grey.
    const char* cases[] = {
        "brightness(0.4)", "brightness(1.7)", "contrast(0.3)", "contrast(2.2)",
        "saturate(0)", "saturate(0.5)", "saturate(2.5)",
        "hue-rotate(45deg)", "hue-rotate(-200deg)", "hue-rotate(1turn)",
        "grayscale(1)", "grayscale(0.35)", "sepia(1)", "sepia(0.6)",
        "invert(1)", "invert(0.3)", "invert(0.5)", "opacity(0.5)", "opacity(0)",
    };
    for (const char* text : cases)
        expectMatchesReference(QString::fromLatin1(text));
}

TEST(CssFilter, ChainsClampBetweenFunctions)
{
    // A long chain mixing per-channel functions, matrices and opacity.
    expectMatchesReference(QStringLiteral(
        "brightness(1.200) contrast(1.400) saturate(0.500) opacity(0.8) invert(0.2) hue-rotate(30deg) sepia(0.3)"));
    expectMatchesReference(QStringLiteral("saturate(3) brightness(1.5) contrast(0.7)"));

    struct Case { const char* text; int in; int out; };
    const Case cases[] = {
        // 0.9 * 2 - 0.5 = 1.3 clamps to 1 before halving; the other order never clamps.
        {"contrast(2) brightness(0.5)", 230, 128},
        {"brightness(0.5) contrast(2)", 230, 102},
        // 0.8 * 2 clamps to 1, so halving gives 0.5, not 0.8.
        {"brightness(2) brightness(0.5)", 204, 128},
    };
    // A grey pixel keeps all three channels equal, so checking red alone is enough; each chain
    // string must parse because the optional is dereferenced unchecked.
    for (const Case& c : cases) {
        QImage img = vltest::solid(1, 1, {c.in, c.in, c.in, 255});
        vl::applyFilter(img, *vl::parseFilter(QString::fromLatin1(c.text)));
        EXPECT_NEAR(vltest::pixel(img, 0, 0)[0], c.out, 1) << c.text;
    }
}

TEST(CssFilter, IdentityAndNoneLeaveTheImage)
{
    const QImage src = colourSamples();
    // An all-identity chain and a sub-pixel blur are expected to leave every byte unchanged.
    for (const char* text : {"none", "brightness(1) contrast(100%) saturate(1) hue-rotate(0deg) opacity(1) invert(0)",
                             "blur(0.3px)"}) {
        QImage img = src;
        vl::applyFilter(img, *vl::parseFilter(QString::fromLatin1(text)));
        EXPECT_EQ(img, src) << text;
    }
}

TEST(CssFilter, BlurIsTheGaussianBlur)
{
    QImage src(40, 30, QImage::Format_ARGB32_Premultiplied);
    src.fill(Qt::transparent);
    QPainter(&src).fillRect(12, 10, 14, 9, QColor(200, 60, 20, 180));
    // blur(3px) must equal gaussianBlur with deviation 3 exactly, and must differ from the input
    // so that an ignored blur cannot pass.
    QImage viaFilter = src, direct = src;
    vl::applyFilter(viaFilter, *vl::parseFilter(QStringLiteral("blur(3px)")));
    vl::gaussianBlur(direct, 3);
    EXPECT_EQ(viaFilter, direct);
    EXPECT_NE(viaFilter, src);
}

// Fills one rectangle onto a transparent square image. The temporary QPainter is destroyed at the
// end of its statement, which finishes painting before the image is returned.
QImage squareOn(int size, QRect square, QColor colour)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter(&img).fillRect(square, colour);
    return img;
}

TEST(CssFilter, DropShadowLandsOffsetUnderTheInput)
{
    // Sharp shadow: offset (5, 6), blue, under a half-transparent red square;
    // the shadow takes the input's alpha.
    const QRect square(8, 8, 10, 10);
    QImage img = squareOn(40, square, QColor(255, 0, 0, 128));
    vl::applyFilter(img, *vl::parseFilter(QStringLiteral("drop-shadow(5px 6px blue)")));
    // Without blur, the shadow is the square moved by (5, 6), so coverage is all or nothing and
    // every pixel has an exact expectation.
    const QRect shadow = square.translated(5, 6);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inSquare = square.contains(x, y), inShadow = shadow.contains(x, y);
            Rgba expected{0, 0, 0, 0};
            if (inSquare && inShadow)
                expected = {128, 0, 64, 192}; // half red over half blue
            else if (inSquare)
                expected = {128, 0, 0, 128};
            else if (inShadow)
                expected = {0, 0, 128, 128};
            const Rgba actual = vltest::storedPixel(img, x, y);
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(actual[c], expected[c], 1) << x << "," << y << " channel " << c;
        }

    // Blurred, translucent shadow well clear of the input: centred on the
    // offset square, carrying the input's coverage times the colour's alpha.
    const QRect small(6, 6, 6, 6);
    // The opaque 6x6 square at 6..11 has its centre at 8.5. Its shadow centre is expected at
    // (28.5, 32.5), far enough away that the blurred tail stays clear of the input.
    const QImage src = squareOn(60, small, QColor(255, 0, 0));
    img = src;
    vl::applyFilter(img, *vl::parseFilter(QStringLiteral("drop-shadow(20px 24px 3px rgba(0, 255, 0, 0.5))")));
    double mass = 0, cx = 0, cy = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const Rgba p = vltest::storedPixel(img, x, y);
            if (small.contains(x, y)) {
                ASSERT_EQ(p, (Rgba{255, 0, 0, 255})); // the opaque input covers its shadow
                continue;
            }
            EXPECT_EQ(p[0], 0);
            EXPECT_EQ(p[2], 0);
            EXPECT_LE(std::abs(p[1] - p[3]), 1); // pure green, premultiplied
            // Alpha-weighted sums give the shadow's total coverage and its centroid.
            mass += p[3], cx += p[3] * x, cy += p[3] * y;
        }
    // 36 pixels at 128/255 coverage; the faint tail's rounding adds a little.
    EXPECT_NEAR(mass, 36 * 128, 36 * 128 * 0.03);
    EXPECT_NEAR(cx / mass, 8.5 + 20, 0.05);
    EXPECT_NEAR(cy / mass, 8.5 + 24, 0.05);
    // (29, 33) lies inside the shadow's core, yet blurring a 6-pixel square with deviation 3 keeps
    // it under the colour's 128.
    EXPECT_LT(vltest::storedPixel(img, 29, 33)[3], 128); // blurred: below the colour's alpha
}

TEST(CssFilter, OutsetCoversBlurAndShadow)
{
    auto outset = [](const char* text) { return vl::filterOutset(*vl::parseFilter(QString::fromLatin1(text))); };
    const int r2 = vl::gaussianReach(2); // 5
    // Colour functions never spread pixels, so they need no margin.
    EXPECT_EQ(outset("brightness(2) sepia()"), QMargins());
    EXPECT_EQ(outset("blur(2px)"), QMargins(r2, r2, r2, r2));
    // The shadow moves right and up: it needs the reach plus the offset on
    // those sides, and only what the offset leaves of the reach on the others.
    EXPECT_EQ(outset("drop-shadow(10px -4px 2px red)"), QMargins(0, r2 + 4, r2 + 10, r2 - 4));
    EXPECT_EQ(outset("drop-shadow(-3px 0 red)"), QMargins(3, 0, 0, 0));
    // A transparent shadow draws nothing, so it needs no margin.
    EXPECT_EQ(outset("drop-shadow(9px 9px 9px transparent)"), QMargins());
    // Outsets add up along the chain: blur's r2 on every side plus the shadow's margins, so the
    // left gets r2 + 0 and the top r2 + (r2 + 4).
    EXPECT_EQ(outset("blur(2px) drop-shadow(10px -4px 2px red)"),
              QMargins(r2, 2 * r2 + 4, 2 * r2 + 10, 2 * r2 - 4));

    // Padding by the outset loses nothing: with 20 more pixels all round the
    // result is the same, and the extra border stays clear.
    const auto chain = vl::parseFilter(QStringLiteral("blur(2px) drop-shadow(7px -5px 4px rgb(0 0 255))"));
    const QMargins m = vl::filterOutset(*chain);
    // Places a 12x12 yellow square inside the computed margins, plus extra transparent pixels on
    // every side, then filters.
    auto render = [&](int extra) {
        QImage img(12 + m.left() + m.right() + 2 * extra, 12 + m.top() + m.bottom() + 2 * extra,
                   QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter(&img).fillRect(m.left() + extra, m.top() + extra, 12, 12, QColor(255, 255, 0));
        vl::applyFilter(img, *chain);
        return img;
    };
    const QImage tight = render(0), loose = render(20);
    // The middle of the padded render must equal the tight render byte for byte.
    EXPECT_EQ(loose.copy(20, 20, tight.width(), tight.height()), tight);
    int outside = 0;
    for (int y = 0; y < loose.height(); ++y)
        for (int x = 0; x < loose.width(); ++x)
            if (!QRect(20, 20, tight.width(), tight.height()).contains(x, y))
                outside += vltest::storedPixel(loose, x, y)[3];
    // Sums alpha over the extra border; any coverage there would mean the outset was too small.
    EXPECT_EQ(outside, 0);
}

} // namespace
