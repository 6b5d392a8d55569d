// Context2D shadows and filters: shadow position, colour and alpha in device
// space, the blur against a true Gaussian, when no shadow is drawn, and the
// filter applied to drawing (brightness per the W3C formula, blur spreading
// content, including content from beyond the surface).
#include "editor/core/canvas/context2d.h"

#include "canvas_test_util.h"

#include <cmath>

using namespace vl;
using namespace vltest;

TEST(CanvasEffects, ShadowPositionColourAndTransformIndependence)
{
    QImage img = blank(40, 40);
    Context2D ctx(img);
    ctx.setShadowColor(QStringLiteral("rgba(255, 0, 0, 1)"));
    ctx.setShadowOffsetX(10);
    ctx.setShadowOffsetY(5);
    ctx.setFillStyle(QStringLiteral("blue"));
    ctx.scale(2, 2); // offsets stay in device pixels
    ctx.fillRect(2.5, 2.5, 5, 5);
    EXPECT_EQ(pixel(img, 10, 10), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(img, 22, 18), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(inkBounds(img), QRect(5, 5, 20, 15));

    // The shadow's alpha is multiplied by globalAlpha, like the shape's.
    QImage faint = blank(40, 40);
    Context2D c2(faint);
    c2.setShadowColor(QStringLiteral("rgba(0, 0, 0, 0.5)"));
    c2.setShadowOffsetX(20);
    c2.setGlobalAlpha(0.5);
    c2.drawImage(solid(10, 10, {0, 255, 0, 255}), 0, 0);
    EXPECT_NEAR(alphaAt(faint, 25, 5), 64, 1);
    EXPECT_NEAR(alphaAt(faint, 5, 5), 128, 1);
}

TEST(CanvasEffects, NoShadowWithoutColourOrDisplacement)
{
    for (int variant = 0; variant < 2; ++variant) {
        QImage img = blank(30, 30);
        Context2D ctx(img);
        if (variant == 0) {
            ctx.setShadowColor(QStringLiteral("transparent"));
            ctx.setShadowOffsetX(8);
            ctx.setShadowBlur(4);
        } else {
            ctx.setShadowColor(QStringLiteral("black")); // no blur and no offset
        }
        ctx.setShadowBlur(-3); // ignored
        ctx.fillRect(5, 5, 10, 10);
        EXPECT_EQ(inkBounds(img), QRect(5, 5, 10, 10)) << variant;
    }
}

// A shape drawn off the surface leaves only its shadow on it; the shadow of a
// square blurred with shadowBlur 8 follows a Gaussian of deviation 4.
TEST(CanvasEffects, ShadowBlurMatchesGaussian)
{
    const double sigma = 4;
    QImage img = blank(60, 60);
    Context2D ctx(img);
    ctx.setShadowColor(QStringLiteral("black"));
    ctx.setShadowBlur(2 * sigma);
    ctx.setShadowOffsetX(200);
    ctx.fillRect(20 - 200, 20, 20, 20);

    QImage expected = blank(60, 60);
    auto edge = [sigma](double lo, double hi, double at) {
        return 0.5 * (std::erf((hi - at) / (sigma * std::sqrt(2.0))) - std::erf((lo - at) / (sigma * std::sqrt(2.0))));
    };
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const double a = edge(20, 40, x + 0.5) * edge(20, 40, y + 0.5);
            expected.setPixel(x, y, qRgba(0, 0, 0, int(std::lround(a * 255))));
        }
    // A black shadow stores zero colour, so all of the difference is alpha:
    // the mean over four channels is a quarter of the mean alpha error.
    const double mean = meanDiff(img, expected) * 4;
    EXPECT_LT(mean, 2.0);
    EXPECT_LE(maxDiff(img, expected), 10);
    if (mean >= 2.0)
        saveForInspection(QStringLiteral("shadow-gaussian"), img, expected);
    EXPECT_NEAR(coveredArea(img), 400, 4); // blur keeps the total
}

TEST(CanvasEffects, FilterBrightnessFollowsW3CFormula)
{
    QImage src = blank(2, 1);
    src.setPixelColor(0, 0, QColor(100, 50, 200, 255));
    src.setPixelColor(1, 0, QColor(100, 50, 200, 128));
    QImage img = blank(2, 1);
    Context2D ctx(img);
    ctx.setFilter(QStringLiteral("brightness(1.200)"));
    EXPECT_EQ(ctx.filter(), QStringLiteral("brightness(1.200)"));
    ctx.drawImage(src, 0, 0);
    const Rgba opaque = pixel(img, 0, 0), half = pixel(img, 1, 0);
    const int want[3] = {120, 60, 240};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(opaque[c], want[c], 1) << c;
        EXPECT_NEAR(half[c], want[c], 2) << c;
    }
    EXPECT_EQ(half[3], 128);

    ctx.setFilter(QStringLiteral("brightness(oops"));
    EXPECT_EQ(ctx.filter(), QStringLiteral("brightness(1.200)"));
    ctx.setFilter(QStringLiteral("none"));
    EXPECT_EQ(ctx.filter(), QStringLiteral("none"));
}

TEST(CanvasEffects, FilterBlurSpreadsContentIncludingFromOffSurface)
{
    QImage img = blank(60, 60);
    Context2D ctx(img);
    ctx.setFilter(QStringLiteral("blur(4px)"));
    ctx.fillRect(20, 20, 10, 10);
    const QRect ink = inkBounds(img);
    EXPECT_TRUE(ink.contains(QRect(12, 12, 26, 26))) << ink.x() << "," << ink.y() << " " << ink.width();
    EXPECT_LT(alphaAt(img, 25, 25), 255);
    EXPECT_NEAR(coveredArea(img), 100, 2);

    // A rectangle just left of the surface still blurs into it.
    QImage edge = blank(20, 20);
    Context2D c2(edge);
    c2.setFilter(QStringLiteral("blur(4px)"));
    c2.fillRect(-10, 0, 9, 20);
    EXPECT_GT(alphaAt(edge, 0, 10), 40);
    EXPECT_EQ(alphaAt(edge, 19, 10), 0);
}
