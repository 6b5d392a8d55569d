// Context2D geometry: transforms, path construction (arcs, arcTo, ellipses,
// rounded rectangles), fill rules, strokes with caps, joins and dashes, and
// hit testing.
#include "editor/core/canvas/context2d.h"

#include "canvas_test_util.h"

#include <cmath>
#include <numbers>

using namespace vl;
using namespace vltest;

namespace {

constexpr double kPi = std::numbers::pi;

QImage fillPath(int w, int h, const std::function<void(Context2D&)>& build, const QString& rule = "nonzero")
{
    QImage img = blank(w, h);
    Context2D ctx(img);
    build(ctx);
    ctx.fill(rule);
    return img;
}

QImage strokePath(int w, int h, const std::function<void(Context2D&)>& setup)
{
    QImage img = blank(w, h);
    Context2D ctx(img);
    setup(ctx);
    ctx.stroke();
    return img;
}

} // namespace

TEST(CanvasGeometry, TransformsComposeAndIgnoreNonFinite)
{
    // A bar rotated by 90 degrees about (5, 5).
    QImage img = blank(12, 12);
    Context2D ctx(img);
    ctx.translate(5, 5);
    ctx.rotate(kPi / 2);
    ctx.translate(-5, -5);
    ctx.fillRect(5, 2, 3, 1);
    EXPECT_EQ(inkBounds(img, 128), QRect(7, 5, 1, 3));

    const QTransform before = ctx.getTransform();
    ctx.scale(std::nan(""), 1);
    ctx.translate(INFINITY, 0);
    ctx.rotate(INFINITY);
    ctx.transform(1, 0, 0, 1, std::nan(""), 0);
    ctx.setTransform(1, 0, 0, 1, 0, INFINITY);
    EXPECT_EQ(ctx.getTransform(), before);

    // transform() multiplies onto the current matrix; setTransform replaces it.
    ctx.setTransform(2, 0, 0, 2, 10, 0);
    ctx.transform(1, 0, 0, 1, 3, 0);
    EXPECT_EQ(ctx.getTransform().map(QPointF(0, 0)), QPointF(16, 0));
    ctx.resetTransform();
    EXPECT_TRUE(ctx.getTransform().isIdentity());
}

TEST(CanvasGeometry, PathUsesTransformCurrentWhenPointsAreAdded)
{
    QImage img = blank(20, 20);
    Context2D ctx(img);
    ctx.scale(2, 2);
    ctx.rect(1, 1, 2, 2);       // device (2, 2)-(6, 6)
    ctx.resetTransform();
    ctx.rect(10, 10, 2, 2);     // device as given
    ctx.translate(100, 0);      // changes nothing already in the path
    ctx.fill();
    EXPECT_EQ(inkBounds(img), QRect(2, 2, 10, 10));
    EXPECT_NEAR(coveredArea(img), 16 + 4, 0.01);

    // The stroke's width follows the transform at stroke time.
    QImage s = blank(20, 20);
    Context2D c2(s);
    c2.moveTo(2, 10);
    c2.lineTo(18, 10);
    c2.scale(1, 4);
    c2.stroke();
    EXPECT_EQ(inkBounds(s, 0), QRect(2, 8, 16, 4));
}

TEST(CanvasGeometry, NonzeroAndEvenOddFillRules)
{
    auto nested = [](Context2D& c) {
        c.rect(2, 2, 16, 16);
        c.rect(6, 6, 8, 8); // same winding direction
    };
    const QImage nonzero = fillPath(20, 20, nested, "nonzero");
    const QImage evenodd = fillPath(20, 20, nested, "evenodd");
    EXPECT_EQ(alphaAt(nonzero, 10, 10), 255);
    EXPECT_EQ(alphaAt(evenodd, 10, 10), 0);
    EXPECT_EQ(alphaAt(evenodd, 4, 10), 255);
    EXPECT_NEAR(coveredArea(evenodd), 256 - 64, 0.01);
    // An unknown rule ignores the call.
    EXPECT_EQ(coveredArea(fillPath(20, 20, nested, "winding")), 0);
}

TEST(CanvasGeometry, ArcsEllipsesAndRoundRectsCoverTheirArea)
{
    struct Case {
        const char* name;
        std::function<void(Context2D&)> build;
        double area;
    };
    const Case cases[] = {
        {"circle", [](Context2D& c) { c.arc(50, 50, 30, 0, 2 * kPi); }, kPi * 900},
        {"circle past 2pi", [](Context2D& c) { c.arc(50, 50, 30, 1, 1 + 7); }, kPi * 900},
        {"quarter clockwise", [](Context2D& c) { c.arc(50, 50, 30, 0, kPi / 2); c.lineTo(50, 50); }, kPi * 900 / 4},
        {"three quarters anticlockwise",
         [](Context2D& c) { c.arc(50, 50, 30, 0, kPi / 2, true); c.lineTo(50, 50); }, kPi * 900 * 3 / 4},
        {"rotated ellipse", [](Context2D& c) { c.ellipse(50, 50, 40, 15, kPi / 4, 0, 2 * kPi); }, kPi * 600},
        {"round rect", [](Context2D& c) { c.roundRect(10, 10, 60, 40, {10}); }, 2400 - (4 - kPi) * 100},
        {"round rect radii clamped", [](Context2D& c) { c.roundRect(10, 10, 60, 40, {100}); }, 2400 - (4 - kPi) * 400},
        {"round rect negative size", [](Context2D& c) { c.roundRect(70, 50, -60, -40, {10, 0}); },
         2400 - (4 - kPi) * 50},
        {"round rect negative radius ignored", [](Context2D& c) { c.roundRect(10, 10, 60, 40, {-1}); }, 0},
        {"lineTo starts a subpath", [](Context2D& c) { c.lineTo(5, 5); c.lineTo(25, 5); c.lineTo(25, 25); }, 200},
        {"negative radius ignored", [](Context2D& c) { c.arc(50, 50, -5, 0, 2 * kPi); }, 0},
    };
    for (const Case& c : cases) {
        const QImage img = fillPath(100, 100, c.build);
        EXPECT_NEAR(coveredArea(img), c.area, std::max(1.0, c.area * 0.003)) << c.name;
    }
}

TEST(CanvasGeometry, ArcToRoundsTheCorner)
{
    QImage img = blank(60, 60);
    Context2D ctx(img);
    ctx.moveTo(10, 10);
    ctx.arcTo(50, 10, 50, 50, 20);
    ctx.lineTo(50, 50);
    ctx.lineTo(10, 50);
    EXPECT_FALSE(ctx.isPointInPath(48, 12)); // cut off by the arc of centre (30, 30)
    EXPECT_TRUE(ctx.isPointInPath(42, 18));
    EXPECT_TRUE(ctx.isPointInPath(30, 10));  // on the edge counts as inside
    ctx.fill();
    EXPECT_NEAR(coveredArea(img), 1600 - (400 - kPi * 100), 2);
}

TEST(CanvasGeometry, LineCapsAndJoins)
{
    auto capArea = [](const char* cap) {
        return coveredArea(strokePath(30, 20, [cap](Context2D& c) {
            c.setLineWidth(4);
            c.setLineCap(QString::fromLatin1(cap));
            c.moveTo(7, 10);
            c.lineTo(23, 10);
        }));
    };
    EXPECT_NEAR(capArea("butt"), 64, 0.5);
    EXPECT_NEAR(capArea("round"), 64 + kPi * 4, 0.5);
    EXPECT_NEAR(capArea("square"), 80, 0.5);

    auto join = [](const char* kind, double limit) {
        return strokePath(40, 30, [kind, limit](Context2D& c) {
            c.setLineWidth(6);
            c.setLineJoin(QString::fromLatin1(kind));
            c.setMiterLimit(limit);
            c.moveTo(5, 25);
            c.lineTo(20, 10);
            c.lineTo(35, 25);
        });
    };
    const QImage miter = join("miter", 10), round = join("round", 10), bevel = join("bevel", 10);
    // The tip of a right-angle miter sits w/2 * sqrt(2) above the corner, a
    // round join w/2, a bevel w/2 / sqrt(2).
    EXPECT_NEAR(10 - 3 * std::sqrt(2.0), 10 - coveredArea(miter, QRect(20, 0, 1, 10)), 0.6);
    EXPECT_NEAR(3, coveredArea(round, QRect(20, 0, 1, 10)), 0.3);
    EXPECT_NEAR(3 / std::sqrt(2.0), coveredArea(bevel, QRect(20, 0, 1, 10)), 0.3);
    // Past the miter limit the join is bevelled, not clipped.
    EXPECT_LE(maxDiff(join("miter", 1.2), bevel), 1);

    QImage img = blank(4, 4);
    Context2D ctx(img);
    ctx.setLineWidth(3);
    ctx.setLineWidth(0);
    ctx.setLineWidth(-1);
    ctx.setLineWidth(INFINITY);
    ctx.setLineCap(QStringLiteral("pointy"));
    EXPECT_EQ(ctx.lineWidth(), 3);
    EXPECT_EQ(ctx.lineCap(), QStringLiteral("butt"));
}

TEST(CanvasGeometry, DashesFollowPatternAndOffset)
{
    QImage img = blank(4, 4);
    Context2D ctx(img);
    ctx.setLineDash({3});
    EXPECT_EQ(ctx.getLineDash(), (std::vector<double>{3, 3}));
    ctx.setLineDash({1, -1});
    ctx.setLineDash({1, NAN});
    EXPECT_EQ(ctx.getLineDash(), (std::vector<double>{3, 3}));

    auto dashed = [](double offset) {
        return strokePath(40, 10, [offset](Context2D& c) {
            c.setLineWidth(2);
            c.setLineDash({4, 2});
            c.setLineDashOffset(offset);
            c.moveTo(0, 5);
            c.lineTo(40, 5);
        });
    };
    const QImage plain = dashed(0);
    for (int x : {0, 3, 6, 9, 12})
        EXPECT_EQ(alphaAt(plain, x, 5), 255) << x;
    for (int x : {4, 5, 10, 11})
        EXPECT_EQ(alphaAt(plain, x, 5), 0) << x;
    const QImage shifted = dashed(2);
    EXPECT_EQ(alphaAt(shifted, 1, 5), 255);
    EXPECT_EQ(alphaAt(shifted, 2, 5), 0);
    EXPECT_EQ(alphaAt(shifted, 4, 5), 255);
    // Dashes are measured in user space.
    QImage scaled = strokePath(80, 10, [](Context2D& c) {
        c.scale(2, 1);
        c.setLineWidth(2);
        c.setLineDash({4, 2});
        c.moveTo(0, 5);
        c.lineTo(40, 5);
    });
    EXPECT_EQ(alphaAt(scaled, 7, 5), 255);
    EXPECT_EQ(alphaAt(scaled, 9, 5), 0);
}

TEST(CanvasGeometry, OnlyClosePathClosesASubpath)
{
    // A triangle from A (20, 80) to (80, 80), (50, 20) and back to A, 10 wide.
    // Open, its ends at A take caps; closed, A takes the miter join whose tip
    // lies at (11.9, 85). Pixel (15, 83) lies wholly inside that miter, inside
    // the square cap of A-B (x 15..20, y 75..85), and beyond both butt ends.
    // Pixel (18, 82) lies inside the miter and the square cap of the last
    // segment, and beyond both butt ends.
    struct Case {
        const char* name;
        const char* cap;
        bool closePath;
        int alpha;
    };
    const Case cases[] = {
        {"open, butt caps", "butt", false, 0},
        {"open, square caps", "square", false, 255},
        {"closed, miter join", "butt", true, 255},
    };
    enum class Via { Context, Path2D, AddedPath2D };
    for (const Case& c : cases) {
        for (Via via : {Via::Context, Via::Path2D, Via::AddedPath2D}) {
            QImage img = blank(100, 100);
            Context2D ctx(img);
            ctx.setLineWidth(10);
            ctx.setLineCap(QString::fromLatin1(c.cap));
            auto build = [&](auto& target) {
                target.moveTo(20, 80);
                target.lineTo(80, 80);
                target.lineTo(50, 20);
                target.lineTo(20, 80);
                if (c.closePath)
                    target.closePath();
            };
            CanvasPath path, outer;
            switch (via) {
            case Via::Context:
                build(ctx);
                ctx.stroke();
                break;
            case Via::Path2D:
                build(path);
                ctx.stroke(path);
                break;
            case Via::AddedPath2D:
                // Added after a closed subpath of its own, shifted back into place.
                outer.rect(200, 200, 5, 5);
                outer.moveTo(300, 300);
                build(path);
                outer.addPath(path, QTransform::fromTranslate(-1, -1));
                ctx.translate(1, 1);
                ctx.stroke(outer);
                break;
            }
            const std::string what = std::string(c.name) + " via " + std::to_string(int(via));
            EXPECT_EQ(alphaAt(img, 15, 83), c.alpha) << what;
            EXPECT_EQ(alphaAt(img, 18, 82), c.alpha) << what;
            // The other corners join either way.
            EXPECT_EQ(alphaAt(img, 84, 82), 255) << what;
        }
    }
}

TEST(CanvasGeometry, DashesOfAClosedSubpathJoinAtItsStart)
{
    // The square (20, 20)-(80, 80) starts at its top-left corner and is 240
    // long; dashes of 40 with gaps of 20, 10 wide, miter joins, butt caps.
    auto square = [](double offset, bool strokeRect) {
        QImage img = blank(100, 100);
        Context2D ctx(img);
        ctx.setLineWidth(10);
        ctx.setLineDash({40, 20});
        ctx.setLineDashOffset(offset);
        if (strokeRect) {
            ctx.strokeRect(20, 20, 60, 60);
        } else {
            ctx.rect(20, 20, 60, 60);
            ctx.stroke();
        }
        return img;
    };
    for (bool strokeRect : {false, true}) {
        // Offset 20: dashes over [220, 240] and [0, 20] meet at the start
        // corner, as the dash over [100, 140] turns the bottom-right corner.
        // The two corners look alike, half a turn apart.
        const QImage across = square(20, strokeRect);
        EXPECT_EQ(alphaAt(across, 16, 16), 255) << "the miter's outer corner";
        int worst = 0;
        for (int y = 10; y < 50; ++y)
            for (int x = 10; x < 50; ++x)
                worst = std::max(worst, std::abs(alphaAt(across, x, y) - alphaAt(across, 99 - x, 99 - y)));
        EXPECT_LE(worst, 1) << "strokeRect " << strokeRect;

        // Offset 0: a gap over [220, 240], so the first dash starts with a
        // butt cap at the corner and the left edge is bare near it.
        const QImage gap = square(0, strokeRect);
        EXPECT_EQ(alphaAt(gap, 16, 16), 0);
        EXPECT_EQ(alphaAt(gap, 20, 30), 0);
        EXPECT_EQ(alphaAt(gap, 30, 20), 255);
    }

    // Without a gap the closed subpath stays whole: every corner joined.
    QImage whole = blank(100, 100);
    Context2D ctx(whole);
    ctx.setLineWidth(10);
    ctx.setLineDash({300, 10});
    ctx.rect(20, 20, 60, 60);
    ctx.stroke();
    for (QPoint corner : {QPoint(16, 16), QPoint(83, 16), QPoint(83, 83), QPoint(16, 83)})
        EXPECT_EQ(alphaAt(whole, corner.x(), corner.y()), 255) << corner.x() << "," << corner.y();
}

TEST(CanvasGeometry, ZeroLengthDashesAreCappedPoints)
{
    // Dashes of length zero every 10 along y = 10: round caps make dots of
    // radius 3, butt caps nothing.
    auto dots = [](const char* cap) {
        QImage img = blank(60, 20);
        Context2D ctx(img);
        ctx.setLineWidth(6);
        ctx.setLineCap(QString::fromLatin1(cap));
        ctx.setLineDash({0, 10});
        ctx.moveTo(5, 10);
        ctx.lineTo(55, 10);
        ctx.stroke();
        return img;
    };
    EXPECT_NEAR(coveredArea(dots("round")), 6 * kPi * 9, 6 * 0.5);
    EXPECT_EQ(coveredArea(dots("butt")), 0);
}

TEST(CanvasGeometry, HitTestingUsesDeviceCoordinates)
{
    QImage img = blank(10, 10);
    Context2D ctx(img);
    ctx.translate(100, 0);
    ctx.rect(0, 0, 10, 10);
    EXPECT_TRUE(ctx.isPointInPath(105, 5));
    EXPECT_FALSE(ctx.isPointInPath(5, 5));
    EXPECT_TRUE(ctx.isPointInPath(110, 10)); // a corner
    ctx.setLineWidth(4);
    EXPECT_TRUE(ctx.isPointInStroke(101, 5));
    EXPECT_FALSE(ctx.isPointInStroke(105, 5));

    CanvasPath free;
    free.rect(0, 0, 5, 5);
    ctx.resetTransform();
    ctx.scale(2, 2);
    EXPECT_TRUE(ctx.isPointInPath(free, 9, 9));
    EXPECT_FALSE(ctx.isPointInPath(free, 11, 9));
    ctx.fill(free);
    EXPECT_EQ(inkBounds(img), QRect(0, 0, 10, 10));
}
