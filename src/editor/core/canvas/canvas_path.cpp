// Canvas path construction: subpath bookkeeping, arcs as cubic Béziers, arcTo
// tangents, rounded rectangles.
#include "editor/core/canvas/canvas_path.h"

#include <cmath>
#include <numbers>

namespace vl {

namespace {

// One full turn in radians; ellipse() compares and reduces sweeps against it.
constexpr double kTau = 2 * std::numbers::pi;

// True when every value is finite. Each builder returns early on a false result, so a NaN or
// infinite argument leaves the path and its current point unchanged.
bool finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

// Resets the geometry, the current-point flag and the closed records together, but keeps the
// mapping, so later points are still transformed.
void CanvasPath::clear()
{
    m_path = QPainterPath();
    m_hasCurrent = false;
    m_closedStarts.clear();
}

void CanvasPath::markClosed(int index)
{
    // A lone moveTo may still be replaced by the next one; only a subpath
    // with segments is recorded.
    if (index < 0 || index + 1 >= m_path.elementCount())
        return;
    // Appending only indices above the last one keeps the list ascending and records a repeated
    // close of the same subpath once.
    if (m_closedStarts.empty() || m_closedStarts.back() < index)
        m_closedStarts.push_back(index);
}

// Both m_path's elements and m_closedStarts ascend, so one forward pass matches them. For example,
// elements M L L M L with closed starts {3} give {false, true}.
std::vector<bool> CanvasPath::closedSubpaths() const
{
    std::vector<bool> closed;
    auto next = m_closedStarts.begin();
    for (int i = 0; i < m_path.elementCount(); ++i) {
        if (m_path.elementAt(i).type != QPainterPath::MoveToElement)
            continue;
        while (next != m_closedStarts.end() && *next < i)
            ++next;
        closed.push_back(next != m_closedStarts.end() && *next == i);
    }
    return closed;
}

void CanvasPath::moveTo(double x, double y)
{
    if (!finite({x, y}))
        return;
    // The point is stored already mapped, so path() holds points in the mapped space.
    m_path.moveTo(map(x, y));
    m_hasCurrent = true;
}

// Used by the curve methods. With no current point, the first control point becomes the subpath's
// start.
void CanvasPath::ensureSubpath(double x, double y)
{
    if (!m_hasCurrent)
        moveTo(x, y);
}

void CanvasPath::lineTo(double x, double y)
{
    if (!finite({x, y}))
        return;
    // With no current point, lineTo only starts a subpath at its target and draws nothing.
    if (!m_hasCurrent) {
        moveTo(x, y);
        return;
    }
    m_path.lineTo(map(x, y));
}

void CanvasPath::quadraticCurveTo(double cpx, double cpy, double x, double y)
{
    if (!finite({cpx, cpy, x, y}))
        return;
    ensureSubpath(cpx, cpy);
    m_path.quadTo(map(cpx, cpy), map(x, y));
}

void CanvasPath::bezierCurveTo(double cp1x, double cp1y, double cp2x, double cp2y, double x, double y)
{
    if (!finite({cp1x, cp1y, cp2x, cp2y, x, y}))
        return;
    ensureSubpath(cp1x, cp1y);
    m_path.cubicTo(map(cp1x, cp1y), map(cp2x, cp2y), map(x, y));
}

void CanvasPath::appendArc(QPointF c, double rx, double ry, double rotation, double start, double sweep)
{
    // The arc is built on the unit circle, then scaled by rx/ry, rotated and translated. Bézier
    // control points survive that affine map, so the cubics stay exact.
    const double cr = std::cos(rotation), sr = std::sin(rotation);
    // A point of the unit circle at angle t, stretched, rotated and placed.
    auto at = [&](double ux, double uy) {
        const double px = ux * rx, py = uy * ry;
        return map(c.x() + px * cr - py * sr, c.y() + px * sr + py * cr);
    };
    const QPointF first = at(std::cos(start), std::sin(start));
    // Joins the current point to the arc's start, or starts a subpath there.
    if (m_hasCurrent)
        m_path.lineTo(first);
    else
        m_path.moveTo(first);
    m_hasCurrent = true;
    if (sweep == 0)
        return;
    // Quarter turns at most per segment keep the cubic within 0.03% of the circle.
    const int n = std::max(1, int(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / n;
    // Control-arm length for a unit arc of the given step. For a quarter turn, 4/3 * tan(π/8) ≈
    // 0.5523. A negative step makes k negative, which flips the arms.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = start;
    for (int i = 0; i < n; ++i) {
        // The last end is set to start + sweep directly, so rounding in repeated a + step never
        // leaves the arc short.
        const double b = (i == n - 1) ? start + sweep : a + step;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        // The tangent at angle a is (-sin a, cos a). The first control point leaves a along it,
        // and the second arrives at b against it.
        m_path.cubicTo(at(ca - k * sa, sa + k * ca), at(cb + k * sb, sb - k * cb), at(cb, sb));
        a = b;
    }
}

void CanvasPath::arc(double x, double y, double radius, double startAngle, double endAngle, bool anticlockwise)
{
    // A circle is the unrotated ellipse with equal radii.
    ellipse(x, y, radius, radius, 0, startAngle, endAngle, anticlockwise);
}

void CanvasPath::ellipse(double x, double y, double radiusX, double radiusY, double rotation,
                         double startAngle, double endAngle, bool anticlockwise)
{
    if (!finite({x, y, radiusX, radiusY, rotation, startAngle, endAngle}) || radiusX < 0 || radiusY < 0)
        return;
    double sweep;
    // A sweep of a full turn or more in the drawing direction is clamped to exactly one turn. For
    // example, start 0 and end 3π clockwise give a sweep of 2π.
    if (!anticlockwise && endAngle - startAngle >= kTau) {
        sweep = kTau;
    } else if (anticlockwise && startAngle - endAngle >= kTau) {
        sweep = -kTau;
    } else {
        // Otherwise the difference is reduced into [0, 2π). Anticlockwise takes the complementary
        // negative sweep: start 0 and end π/2 give -3π/2. A difference of zero stays 0 in both
        // directions.
        double d = std::fmod(endAngle - startAngle, kTau);
        if (d < 0)
            d += kTau;
        sweep = anticlockwise ? (d == 0 ? 0 : d - kTau) : d;
    }
    appendArc(QPointF(x, y), radiusX, radiusY, rotation, startAngle, sweep);
}

void CanvasPath::arcTo(double x1, double y1, double x2, double y2, double radius)
{
    if (!finite({x1, y1, x2, y2, radius}) || radius < 0)
        return;
    ensureSubpath(x1, y1);
    bool invertible = false;
    // The geometry is worked in user space, so the mapped current point must be taken back through
    // the inverse.
    const QTransform inverse = m_mapping.inverted(&invertible);
    if (!invertible) {
        lineTo(x1, y1);
        return;
    }
    const QPointF p0 = inverse.map(m_path.currentPosition());
    const QPointF p1(x1, y1), p2(x2, y2);
    const QPointF d0 = p0 - p1, d2 = p2 - p1;
    const double l0 = std::hypot(d0.x(), d0.y()), l2 = std::hypot(d2.x(), d2.y());
    const double cross = d0.x() * d2.y() - d0.y() * d2.x();
    // A zero-length leg, a zero radius, or legs that are (nearly) collinear leave no circle to
    // fit, so only a line to the corner is drawn.
    if (l0 == 0 || l2 == 0 || radius == 0 || std::abs(cross) <= 1e-12 * l0 * l2) {
        lineTo(x1, y1);
        return;
    }
    const QPointF u0 = d0 / l0, u2 = d2 / l2;
    const double cosTheta = std::clamp(u0.x() * u2.x() + u0.y() * u2.y(), -1.0, 1.0);
    // Half the angle between the two legs at the corner p1.
    const double half = std::acos(cosTheta) / 2;
    // Distance from the corner to each tangent point. For a right angle, half is π/4 and along
    // equals the radius.
    const double along = radius / std::tan(half);
    const QPointF t0 = p1 + u0 * along, t2 = p1 + u2 * along;
    QPointF bisector = u0 + u2;
    bisector /= std::hypot(bisector.x(), bisector.y());
    // The centre lies on the angle bisector, radius / sin(half) from the corner. For a right angle
    // that distance is radius * √2.
    const QPointF c = p1 + bisector * (radius / std::sin(half));
    const double a0 = std::atan2(t0.y() - c.y(), t0.x() - c.x());
    const double a2 = std::atan2(t2.y() - c.y(), t2.x() - c.x());
    // std::remainder returns a value in [-π, π], which picks the short way between the tangent
    // points.
    double sweep = std::remainder(a2 - a0, kTau); // the short way round, as the tangents require
    appendArc(c, radius, radius, 0, a0, sweep);
}

void CanvasPath::rect(double x, double y, double w, double h)
{
    if (!finite({x, y, w, h}))
        return;
    m_path.moveTo(map(x, y));
    // Index of this rectangle's MoveToElement, recorded as closed below.
    const int start = m_path.elementCount() - 1;
    m_path.lineTo(map(x + w, y));
    m_path.lineTo(map(x + w, y + h));
    m_path.lineTo(map(x, y + h));
    m_path.closeSubpath();
    markClosed(start);
    // A new subpath at (x, y), so a following lineTo starts from the rectangle's origin.
    m_path.moveTo(map(x, y));
    m_hasCurrent = true;
}

void CanvasPath::roundRect(double x, double y, double w, double h, const std::vector<double>& radii)
{
    if (!finite({x, y, w, h}) || radii.empty() || radii.size() > 4)
        return;
    for (double r : radii)
        if (!std::isfinite(r) || r < 0)
            return;
    double tl, tr, br, bl;
    switch (radii.size()) {
    case 1: tl = tr = br = bl = radii[0]; break;
    case 2: tl = br = radii[0]; tr = bl = radii[1]; break;
    case 3: tl = radii[0]; tr = bl = radii[1]; br = radii[2]; break;
    default: tl = radii[0]; tr = radii[1]; br = radii[2]; bl = radii[3]; break;
    }
    // The caller's origin, kept so the final moveTo goes there rather than to the normalised
    // corner.
    const double startX = x, startY = y;
    // A negative extent mirrors the rectangle; the radii stay with their corners.
    if (w < 0) {
        x += w;
        w = -w;
        std::swap(tl, tr);
        std::swap(bl, br);
    }
    if (h < 0) {
        y += h;
        h = -h;
        std::swap(tl, bl);
        std::swap(tr, br);
    }
    // All radii shrink by one factor, the smallest ratio of a side to the sum of the two radii on
    // it. For example, w = 10 with tl = tr = 8 gives 10 / 16 = 0.625, so both become 5.
    double scale = 1;
    auto limit = [&](double side, double a, double b) {
        if (a + b > 0)
            scale = std::min(scale, side / (a + b));
    };
    limit(w, tl, tr);
    limit(w, bl, br);
    limit(h, tl, bl);
    limit(h, tr, br);
    tl *= scale; tr *= scale; br *= scale; bl *= scale;

    constexpr double q = std::numbers::pi / 2;
    // Starts on the top edge just after the top-left corner. The four quarter arcs below run
    // clockwise on screen, and appendArc's joining lines form the straight edges.
    m_path.moveTo(map(x + tl, y));
    const int start = m_path.elementCount() - 1;
    m_hasCurrent = true;
    appendArc(QPointF(x + w - tr, y + tr), tr, tr, 0, -q, q);
    appendArc(QPointF(x + w - br, y + h - br), br, br, 0, 0, q);
    appendArc(QPointF(x + bl, y + h - bl), bl, bl, 0, q, q);
    appendArc(QPointF(x + tl, y + tl), tl, tl, 0, 2 * q, q);
    m_path.closeSubpath();
    markClosed(start);
    m_path.moveTo(map(startX, startY));
}

void CanvasPath::closePath()
{
    if (!m_hasCurrent || m_path.elementCount() == 0)
        return;
    int start = m_path.elementCount() - 1;
    // Walks back to the current subpath's MoveToElement, which becomes its recorded start.
    while (start > 0 && m_path.elementAt(start).type != QPainterPath::MoveToElement)
        --start;
    m_path.closeSubpath();
    markClosed(start);
}

void CanvasPath::addPath(const CanvasPath& other, const QTransform& transform)
{
    if (other.isEmpty())
        return;
    // Qt's product applies transform first and then m_mapping.
    m_path.addPath((transform * m_mapping).map(other.m_path));
    // The other path's elements now end this one.
    const int offset = m_path.elementCount() - other.m_path.elementCount();
    for (int index : other.m_closedStarts)
        markClosed(index + offset);
    m_hasCurrent = true;
}

std::vector<QPointF> flattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double tolerance)
{
    // A polyline of n uniform steps strays at most 3/4 * max|p(i) - 2p(i+1) + p(i+2)| / n^2.
    const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
    // Largest second difference of the control polygon, the m of the bound above.
    const double m = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
    // Solves 3/4 * m / n² <= tolerance for n. For example, m = 100 and tolerance 0.05 give
    // sqrt(1500) ≈ 38.7, so n = 39.
    const double want = std::ceil(std::sqrt(0.75 * m / tolerance));
    // A zero tolerance gives an infinite or NaN n, which falls back to one segment. Otherwise n is
    // capped at 4096.
    const int n = std::isfinite(want) ? std::clamp(int(want), 1, 4096) : 1;
    std::vector<QPointF> out;
    out.reserve(n);
    // Starts at k = 1, so p0 is left out; k = n yields p3 exactly.
    for (int k = 1; k <= n; ++k) {
        const double t = double(k) / n, u = 1 - t;
        out.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
    }
    return out;
}

QPainterPath flattenCurves(const QPainterPath& path, double tolerance)
{
    const int count = path.elementCount();
    bool hasCurves = false;
    for (int i = 0; i < count && !hasCurves; ++i)
        hasCurves = path.elementAt(i).type == QPainterPath::CurveToElement;
    // A path without curves is returned as it is.
    if (!hasCurves)
        return path;
    QPainterPath out;
    out.setFillRule(path.fillRule());
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            out.moveTo(e.x, e.y);
        } else if (e.type == QPainterPath::LineToElement) {
            out.lineTo(e.x, e.y);
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < count) {
            for (QPointF p : flattenCubic(out.currentPosition(), e, path.elementAt(i + 1), path.elementAt(i + 2),
                                          tolerance))
                out.lineTo(p);
            i += 2;
        }
    }
    return out;
}

} // namespace vl
