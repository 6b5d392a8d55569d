// Context2D styles: linear, radial (two-circle) and conic gradients in the
// user space of the fill, colour-stop rules, and patterns with each repetition.
#include "editor/core/canvas/context2d.h"

#include "canvas_test_util.h"

#include <numbers>
#include <vector>

using namespace vl;
using namespace vltest;

namespace {

// Each test wraps a blank premultiplied image in a Context2D, sets a gradient or pattern as the
// fill style, fills a rectangle and reads single pixels back with pixel(), comparing them within a
// tolerance through expectNear. Gradients are made by static Context2D factories, given stops with
// addColorStop and then assigned; stops added after assignment still reach later fills. Expected
// values are worked from pixel centres, so a pixel x is sampled at x + 0.5.
constexpr double kPi = std::numbers::pi;

// Checks each of the four channels separately against its own tolerance and prints the whole
// received colour when one misses.
void expectNear(Rgba got, Rgba want, int tolerance, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance)
            << what << " channel " << i << " got " << got[0] << "," << got[1] << "," << got[2] << "," << got[3];
}

// A fully opaque tile, so stored and unpremultiplied values agree: red, green on the top row,
// blue, white below.
QImage checker2x2()
{
    QImage img = blank(2, 2);
    img.setPixelColor(0, 0, Qt::red);
    img.setPixelColor(1, 0, Qt::green);
    img.setPixelColor(0, 1, Qt::blue);
    img.setPixelColor(1, 1, Qt::white);
    return img;
}

} // namespace

TEST(CanvasStyle, LinearGradientInUserSpace)
{
    QImage img = blank(100, 2);
    Context2D ctx(img);
    CanvasGradient g = Context2D::createLinearGradient(0, 0, 100, 0);
    EXPECT_TRUE(g.addColorStop(0, QStringLiteral("red")));
    EXPECT_TRUE(g.addColorStop(1, QStringLiteral("blue")));
    // An offset outside 0..1 and an unparsable colour are both refused, so only the red and blue
    // stops shape the fill.
    EXPECT_FALSE(g.addColorStop(1.5, QStringLiteral("green")));
    EXPECT_FALSE(g.addColorStop(0.5, QStringLiteral("not-a-colour")));
    ctx.setFillStyle(g);
    ctx.fillRect(0, 0, 100, 1);
    // Pixel 0 is sampled at x = 0.5, t = 0.005, giving red about 254 and blue about 1; pixel 50 at
    // t = 0.505 gives about 126 and 129.
    expectNear(pixel(img, 0, 0), {254, 0, 1, 255}, 3, "start");
    expectNear(pixel(img, 99, 0), {1, 0, 254, 255}, 3, "end");
    expectNear(pixel(img, 50, 0), {126, 0, 129, 255}, 3, "middle");
    // The gradient follows the transform of the fill, not of its creation.
    ctx.translate(50, 0);
    // After translate(50, 0) this user rectangle covers device x 0..100 on row 1, while the
    // gradient's start sits at device x 50; pixel 20 is user x -30, t below 0, so it takes the
    // first stop's colour.
    ctx.fillRect(-50, 1, 100, 1);
    expectNear(pixel(img, 50, 1), {254, 0, 1, 255}, 3, "moved start");
    expectNear(pixel(img, 20, 1), {254, 0, 0, 255}, 3, "padded before the start");
}

TEST(CanvasStyle, ColorStopsHardEdgesAndEmptyGradients)
{
    QImage img = blank(100, 1);
    Context2D ctx(img);
    CanvasGradient g = Context2D::createLinearGradient(0, 0, 100, 0);
    g.addColorStop(0.5, QStringLiteral("red"));
    g.addColorStop(0.5, QStringLiteral("blue")); // the later stop wins past 0.5
    // The stops at 0 and 1 arrive last yet the fill still runs red, edge, blue, so stops are used
    // in offset order, not insertion order.
    g.addColorStop(0, QStringLiteral("red"));
    g.addColorStop(1, QStringLiteral("blue"));
    ctx.setFillStyle(g);
    ctx.fillRect(0, 0, 100, 1);
    expectNear(pixel(img, 48, 0), {255, 0, 0, 255}, 2, "before the edge");
    expectNear(pixel(img, 51, 0), {0, 0, 255, 255}, 2, "after the edge");

    // Adding a stop after assigning the gradient affects later fills.
    QImage late = blank(10, 1);
    Context2D c2(late);
    CanvasGradient empty = Context2D::createLinearGradient(0, 0, 10, 0);
    c2.setFillStyle(empty);
    c2.fillRect(0, 0, 10, 1);
    // A gradient with no stops paints nothing.
    EXPECT_EQ(coveredArea(late), 0);
    empty.addColorStop(0.3, QStringLiteral("lime"));
    c2.fillRect(0, 0, 10, 1);
    // Pixel 9 is at t = 0.95, far from the only stop at 0.3, yet gets its colour.
    expectNear(pixel(late, 9, 0), {0, 255, 0, 255}, 1, "single stop paints everywhere");

    // A gradient that cannot be made leaves the style alone.
    c2.setFillStyle(QStringLiteral("#123456"));
    // A negative radius and a NaN coordinate each leave the earlier colour in place.
    c2.setFillStyle(Context2D::createRadialGradient(0, 0, -1, 0, 0, 5));
    c2.setFillStyle(Context2D::createLinearGradient(0, 0, NAN, 0));
    EXPECT_EQ(c2.fillStyle().kind, CanvasStyle::Kind::Color);
    EXPECT_EQ(c2.fillStyle().color, QColor(0x12, 0x34, 0x56));
}

TEST(CanvasStyle, RadialGradientTwoCircleModel)
{
    QImage img = blank(100, 100);
    Context2D ctx(img);
    CanvasGradient g = Context2D::createRadialGradient(50, 50, 0, 50, 50, 40);
    g.addColorStop(0, QStringLiteral("white"));
    g.addColorStop(1, QStringLiteral("black"));
    ctx.setFillStyle(g);
    ctx.fillRect(0, 0, 100, 100);
    expectNear(pixel(img, 50, 50), {253, 253, 253, 255}, 4, "centre");
    expectNear(pixel(img, 70, 50), {128, 128, 128, 255}, 5, "halfway");
    // Pixel 95 lies about 45 from the centre, past the end radius 40, so t is above 1 and it takes
    // black.
    expectNear(pixel(img, 95, 50), {0, 0, 0, 255}, 2, "beyond the end circle");

    // Equal radii: a band along the centres; outside the cone nothing is painted.
    QImage cone = blank(100, 100);
    Context2D c2(cone);
    // Two circles of radius 10 at x 20 and 80 sweep a band about y 40..60; pixel (50, 20) lies
    // outside it.
    CanvasGradient band = Context2D::createRadialGradient(20, 50, 10, 80, 50, 10);
    band.addColorStop(0, QStringLiteral("red"));
    band.addColorStop(1, QStringLiteral("blue"));
    c2.setFillStyle(band);
    c2.fillRect(0, 0, 100, 100);
    EXPECT_EQ(alphaAt(cone, 50, 20), 0);
    EXPECT_EQ(alphaAt(cone, 50, 50), 255);
    // The point lies on the circles of offsets 0.34 and 0.67; the larger wins.
    expectNear(pixel(cone, 50, 50), {83, 0, 172, 255}, 4, "middle of the band");
    // Circles containing x = 5.5 have centres 20 + 60t between about -4.5 and 15.5, so t is at
    // most about -0.075 and the start colour is used.
    expectNear(pixel(cone, 5, 50), {255, 0, 0, 255}, 2, "band before the start circle");
}

TEST(CanvasStyle, ConicGradientStartsRightAndRunsClockwise)
{
    for (double start : {0.0, kPi / 2}) {
        QImage img = blank(100, 100);
        Context2D ctx(img);
        CanvasGradient g = Context2D::createConicGradient(start, 50, 50);
        g.addColorStop(0, QStringLiteral("black"));
        g.addColorStop(1, QStringLiteral("white"));
        ctx.setFillStyle(g);
        ctx.fillRect(0, 0, 100, 100);
        // Grey level at a point = 255 * (clockwise angle from the start) / 2pi.
        auto expected = [start](double x, double y) {
            double a = std::atan2(y - 50, x - 50) - start;
            // atan2 minus start is at least -1.5pi, so adding 4pi makes it positive before fmod
            // folds it into 0..2pi.
            a = std::fmod(a + 4 * kPi, 2 * kPi);
            return int(std::lround(255 * a / (2 * kPi)));
        };
        // Image y grows downward, so an increasing atan2 angle runs clockwise on screen; the
        // points cover all four quadrants.
        for (QPoint p : {QPoint(50, 85), QPoint(15, 50), QPoint(50, 15), QPoint(80, 70), QPoint(30, 20)}) {
            const int want = expected(p.x() + 0.5, p.y() + 0.5);
            EXPECT_NEAR(pixel(img, p.x(), p.y())[0], want, 6) << "start " << start << " at " << p.x() << "," << p.y();
        }
    }
}

TEST(CanvasStyle, ColorStopsInterpolateUnpremultiplied)
{
    // Stops are interpolated in non-premultiplied RGBA: halfway from opaque
    // red to transparent blue is rgba(127.5, 0, 127.5, 0.5), not a
    // half-transparent pure red. Each gradient below reaches offset t at the
    // sampled pixel's centre.
    struct Stop {
        double offset;
        const char* color;
    };
    const std::vector<Stop> redToClearBlue = {{0, "red"}, {1, "rgba(0, 0, 255, 0)"}};
    // A translucent middle stop leaves the hue of its opaque neighbours alone.
    const std::vector<Stop> faintGreenMiddle = {{0, "red"}, {0.5, "rgba(0, 255, 0, 0.2)"}, {1, "blue"}};
    struct Case {
        const char* name;
        CanvasGradient gradient;
        std::vector<Stop> stops;
        QPoint at;
        Rgba want; // non-premultiplied, from the interpolation formula
    };
    // Worked numbers: linear middle samples t = 50.5 / 100, red 127.5 and alpha 127.5, rounded to
    // 128; quarter gives red 191.25, blue 63.75, alpha 191.25; with the faint green middle, t =
    // 0.25 is halfway from red to rgba(0, 255, 0, 0.2), so red and green 127.5 and alpha (255 +
    // 51) / 2 = 153.
    const Case cases[] = {
        {"linear middle", Context2D::createLinearGradient(0.5, 0, 100.5, 0), redToClearBlue, {50, 0},
         {128, 0, 128, 128}},
        {"linear quarter", Context2D::createLinearGradient(0.5, 0, 100.5, 0), redToClearBlue, {25, 0},
         {191, 0, 64, 191}},
        {"linear translucent middle stop", Context2D::createLinearGradient(0.5, 0, 100.5, 0), faintGreenMiddle,
         {25, 0}, {128, 128, 0, 153}},
        {"radial middle", Context2D::createRadialGradient(50.5, 50.5, 0, 50.5, 50.5, 40), redToClearBlue, {70, 50},
         {128, 0, 128, 128}},
        {"conic middle", Context2D::createConicGradient(0, 50.5, 50.5), redToClearBlue, {20, 50},
         {128, 0, 128, 128}},
        {"conic quarter", Context2D::createConicGradient(0, 50.5, 50.5), faintGreenMiddle, {50, 80},
         {128, 128, 0, 153}},
    };
    for (const Case& c : cases) {
        QImage img = blank(101, 101);
        Context2D ctx(img);
        // Each case's stops are added here from the shared stop lists before the gradient is
        // assigned.
        CanvasGradient g = c.gradient;
        for (const Stop& s : c.stops)
            g.addColorStop(s.offset, QString::fromLatin1(s.color));
        ctx.setFillStyle(g);
        ctx.fillRect(0, 0, 101, 101);
        expectNear(pixel(img, c.at.x(), c.at.y()), c.want, 3, c.name);
    }
}

TEST(CanvasStyle, PatternRepetitions)
{
    const QImage tile = checker2x2();
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, none{0, 0, 0, 0};
    struct Case {
        const char* repetition;
        QPoint at;
        Rgba want;
    };
    // The 2x2 tile placed at the origin: repeat maps (4, 4) to tile (0, 0) and (5, 4) to tile (1,
    // 0); the empty string repeats too; no-repeat paints only x, y in 0..1; repeat-x tiles rows
    // 0..1 only and repeat-y columns 0..1 only.
    const Case cases[] = {
        {"repeat", {4, 4}, red},   {"repeat", {5, 4}, green}, {"", {4, 5}, blue},
        {"no-repeat", {1, 0}, green}, {"no-repeat", {3, 3}, none}, {"no-repeat", {2, 0}, none},
        {"repeat-x", {4, 1}, blue}, {"repeat-x", {4, 3}, none},
        {"repeat-y", {0, 4}, red},  {"repeat-y", {3, 1}, none},
    };
    for (const Case& c : cases) {
        QImage img = blank(6, 6);
        Context2D ctx(img);
        // Without smoothing each device pixel takes one tile pixel exactly, so exact equality
        // holds.
        ctx.setImageSmoothingEnabled(false);
        const CanvasPattern pattern = Context2D::createPattern(tile, QString::fromLatin1(c.repetition));
        ASSERT_FALSE(pattern.isNull()) << c.repetition;
        ctx.setFillStyle(pattern);
        ctx.fillRect(0, 0, 6, 6);
        EXPECT_EQ(pixel(img, c.at.x(), c.at.y()), c.want) << c.repetition << " at " << c.at.x() << "," << c.at.y();
    }
    // An unknown repetition keyword or a null image gives a null pattern.
    EXPECT_TRUE(Context2D::createPattern(tile, QStringLiteral("repeat-z")).isNull());
    EXPECT_TRUE(Context2D::createPattern(QImage(), QStringLiteral("repeat")).isNull());

    // The pattern lives in the fill's user space, moved by its own transform.
    QImage img = blank(6, 6);
    Context2D ctx(img);
    ctx.setImageSmoothingEnabled(false);
    CanvasPattern pattern = Context2D::createPattern(tile, QStringLiteral("no-repeat"));
    pattern.setTransform(QTransform::fromTranslate(1, 0));
    ctx.setFillStyle(pattern);
    ctx.translate(0, 2);
    // The pattern's own translate(1, 0) and the context's translate(0, 2) place the tile at device
    // x 1..2, y 2..3; this rectangle covers the whole image.
    ctx.fillRect(-2, -2, 6, 6);
    EXPECT_EQ(pixel(img, 1, 2), red);
    EXPECT_EQ(pixel(img, 2, 3), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixel(img, 0, 2), none);
}
