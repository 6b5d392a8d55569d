// The triangle mesh renderer: seamless coverage of the inside, exact
// copies through an identity mesh, placement against QTransform, and
// refusal of meshes that cannot be drawn.
#include "editor/imaging/mesh_warp.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QTransform>
#include <cmath>
#include <limits>
#include <numbers>

using namespace vl;
using vltest::storedPixel;

namespace {

// Signed distance of `p` inside the convex quad (positive inside), whichever
// way the quad turns.
double insideDistance(const Quad& q, QPointF p)
{
    // The sign of the shoelace sum tells which way the quad turns, so mirrored quads are measured
    // correctly.
    double area = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF a = q[size_t(i)], b = q[size_t((i + 1) % 4)];
        area += a.x() * b.y() - b.x() * a.y();
    }
    const double sign = area > 0 ? 1 : -1;
    // Starts far above any real distance, so the first edge always lowers it.
    double d = 1e9;
    for (int i = 0; i < 4; ++i) {
        const QPointF a = q[size_t(i)], b = q[size_t((i + 1) % 4)];
        const QPointF e = b - a;
        const double len = std::hypot(e.x(), e.y());
        // The cross product of the edge with the vector to p, divided by the edge length, is the
        // distance from the edge's line, oriented to be positive inside. For a convex quad the
        // smallest of the four is the distance to the boundary.
        d = std::min(d, sign * (e.x() * (p.y() - a.y()) - e.y() * (p.x() - a.x())) / len);
    }
    return d;
}

TEST(MeshWarp, UniformColourHasNoGapAndNoDoubleCoverageInside)
{
    // Half-transparent: a pixel drawn twice would come out more opaque, a
    // missed one transparent.
    const QImage source = vltest::solid(64, 48, {40, 160, 220, 128});
    const QRgb expected = source.pixel(0, 0);
    const struct {
        const char* name;
        Quad corners;
        int steps;
    } cases[] = {
        {"identity", {QPointF(10, 10), QPointF(74, 10), QPointF(74, 58), QPointF(10, 58)}, 10},
        {"keystone", {QPointF(30, 5), QPointF(150, 12), QPointF(170, 120), QPointF(5, 100)}, 10},
        {"strong distort", {QPointF(3, 40), QPointF(190, 3), QPointF(120, 150), QPointF(20, 110)}, 10},
        {"rotated", {QPointF(60, 4), QPointF(150, 56), QPointF(110, 126), QPointF(20, 74)}, 10},
        {"fine mesh", {QPointF(11.3, 7.7), QPointF(140.1, 20.9), QPointF(160.6, 133.2), QPointF(2.5, 90.4)}, 37},
        {"mirrored", {QPointF(150, 10), QPointF(10, 20), QPointF(20, 120), QPointF(160, 110)}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage target(200, 160, QImage::Format_ARGB32_Premultiplied);
        target.fill(0);
        // The whole source is mapped onto the quad through a grid of `steps` cells per side, and
        // the target starts fully transparent.
        warpMesh(source, bilinearGrid(QRectF(source.rect()), c.corners, c.steps), target);
        int checked = 0;
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                const double d = insideDistance(c.corners, QPointF(x + 0.5, y + 0.5));
                // Pixels between 2.5 outside and 1.5 inside an edge are not checked. Only pixels
                // clearly inside or clearly outside are tested.
                if (d >= 1.5) {
                    ASSERT_EQ(target.pixel(x, y), expected) << "inside at " << x << "," << y;
                    ++checked;
                } else if (d <= -2.5) {
                    ASSERT_EQ(qAlpha(target.pixel(x, y)), 0) << "outside at " << x << "," << y;
                }
            }
        // Requiring over 1000 inside pixels stops a mesh that draws almost nothing from passing.
        EXPECT_GT(checked, 1000);
    }
}

TEST(MeshWarp, IdentityMeshCopiesEveryPixel)
{
    QImage source(23, 17, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qPremultiply(qRgba(x * 11, y * 15, (x * y) % 256, 40 + x * 9)));
    for (int steps : {1, 4, 10}) {
        SCOPED_TRACE(steps);
        QImage target(23 + 6, 17 + 6, QImage::Format_ARGB32_Premultiplied);
        target.fill(0);
        // The mesh maps the 23x17 source onto target pixels (3..26, 3..20), leaving a 3-pixel
        // clear border.
        const Quad at = {QPointF(3, 3), QPointF(26, 3), QPointF(26, 20), QPointF(3, 20)};
        warpMesh(source, bilinearGrid(QRectF(source.rect()), at, steps), target);
        // Every pixel must match exactly, for the coarsest mesh and for finer ones alike.
        EXPECT_EQ(target.copy(3, 3, 23, 17), source);
    }
}

TEST(MeshWarp, AffineGridPlacesSourcePointsWhereQTransformMapsThem)
{
    // Four flat quadrants; each quadrant's centre must land on its colour.
    QImage source(80, 60, QImage::Format_ARGB32_Premultiplied);
    const QRgb colours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            source.setPixel(x, y, colours[(y >= 30) * 2 + (x >= 40)]);
    const struct {
        const char* name;
        QTransform map;
    } cases[] = {
        {"shift", QTransform::fromTranslate(12.5, 7.25)},
        {"scale up", QTransform::fromScale(1.7, 1.3) * QTransform::fromTranslate(5, 9)},
        {"scale down", QTransform::fromScale(0.5, 0.6) * QTransform::fromTranslate(40, 30)},
        {"turned", QTransform().rotate(33) * QTransform::fromTranslate(90, 10)},
        {"turned back", QTransform().rotate(-120) * QTransform::fromTranslate(120, 140)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage target(220, 200, QImage::Format_ARGB32_Premultiplied);
        target.fill(0);
        warpMesh(source, affineGrid(QRectF(source.rect()), c.map), target);
        for (int q = 0; q < 4; ++q) {
            // Centres at (20, 15), (60, 15), (20, 45) and (60, 45) lie at least 15 pixels from any
            // colour boundary.
            const QPointF centre(q % 2 ? 60 : 20, q / 2 ? 45 : 15);
            const QPointF at = c.map.map(centre);
            // Truncating the mapped point picks the pixel that contains it.
            EXPECT_EQ(target.pixel(int(at.x()), int(at.y())), colours[q]) << "quadrant " << q;
        }
        // A point mapped from outside the source stays clear.
        const QPointF beyond = c.map.map(QPointF(-6, -6));
        // The check applies only when the outside point lands within the target.
        if (QRectF(target.rect()).contains(beyond))
            EXPECT_EQ(qAlpha(target.pixel(int(beyond.x()), int(beyond.y()))), 0);
    }
}

TEST(MeshWarp, AnOffsetSourceRectangleAndATargetOriginShiftTheDrawing)
{
    QImage source = vltest::solid(30, 30, {0, 0, 0, 0});
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            source.setPixel(x, y, qRgb(200, 10, 10));
    QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    // Source (10..20)^2 onto document (105..125)^2, target placed at (100, 100).
    warpMesh(source, affineGrid(QRectF(10, 10, 10, 10), QTransform::fromScale(2, 2) * QTransform::fromTranslate(85, 85)),
             target, QPointF(100, 100));
    EXPECT_EQ(target.pixel(10, 10), qRgb(200, 10, 10));
    EXPECT_EQ(target.pixel(6, 6), qRgb(200, 10, 10));
    EXPECT_EQ(target.pixel(23, 23), qRgb(200, 10, 10));
    EXPECT_EQ(qAlpha(target.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(target.pixel(28, 28)), 0);
}

TEST(MeshWarp, MeshesThatCannotBeDrawnLeaveTheTargetAlone)
{
    const QImage source = vltest::solid(10, 10, {255, 255, 255, 255});
    const double inf = std::numeric_limits<double>::infinity();
    // Cases: an infinite corner, a NaN corner, a corner at 5e7, and all four corners on one point.
    const Quad bad[] = {
        {QPointF(0, 0), QPointF(inf, 0), QPointF(10, 10), QPointF(0, 10)},
        {QPointF(0, 0), QPointF(std::nan(""), 0), QPointF(10, 10), QPointF(0, 10)},
        {QPointF(0, 0), QPointF(5e7, 0), QPointF(10, 10), QPointF(0, 10)},
        {QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), QPointF(5, 5)}, // collapsed to a point
    };
    for (const Quad& q : bad) {
        QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
        target.fill(0);
        warpMesh(source, bilinearGrid(QRectF(source.rect()), q, 10), target);
        EXPECT_EQ(target, vltest::solid(20, 20, {0, 0, 0, 0}));
    }
    // A zero-width source rectangle draws nothing.
    QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    // A zero-width source rectangle draws nothing.
    warpMesh(source, affineGrid(QRectF(0, 0, 0, 10), QTransform()), target);
    EXPECT_EQ(target, vltest::solid(20, 20, {0, 0, 0, 0}));
}

} // namespace
