// Subpath closure, canvas dashing and open-end handling ahead of the stroker.
#include "editor/core/canvas/canvas_stroke.h"

#include "editor/core/canvas/canvas_path.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// More dashes than this in one path are not cut; the path is stroked solid.
constexpr double kMaxDashes = 1e6;

// The element ranges [first, last] of a path's subpaths, one a MoveToElement.
std::vector<std::pair<int, int>> subpathRanges(const QPainterPath& path)
{
    std::vector<std::pair<int, int>> ranges;
    for (int i = 0; i < path.elementCount(); ++i) {
        if (path.elementAt(i).type == QPainterPath::MoveToElement || ranges.empty())
            ranges.push_back({i, i});
        else
            ranges.back().second = i;
    }
    return ranges;
}

bool samePoint(QPointF a, QPointF b)
{
    auto same = [](double u, double v) { return std::abs(u - v) <= 1e-9 * std::max({1.0, std::abs(u), std::abs(v)}); };
    return same(a.x(), b.x()) && same(a.y(), b.y());
}

bool flag(const std::vector<bool>& flags, size_t i)
{
    return i < flags.size() && flags[i];
}

struct Polyline {
    std::vector<QPointF> points; // no two neighbours equal
    bool closed = false;         // then the last point is the first
};

std::vector<Polyline> polylines(const QPainterPath& path, const std::vector<bool>& closed, double tolerance)
{
    std::vector<Polyline> out;
    const auto ranges = subpathRanges(path);
    for (size_t s = 0; s < ranges.size(); ++s) {
        Polyline line;
        line.closed = flag(closed, s);
        auto add = [&line](QPointF p) {
            if (line.points.empty() || line.points.back() != p)
                line.points.push_back(p);
        };
        const auto [first, last] = ranges[s];
        for (int i = first; i <= last; ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            if (e.type == QPainterPath::CurveToElement && i + 2 <= last) {
                for (QPointF p : flattenCubic(line.points.back(), e, path.elementAt(i + 1), path.elementAt(i + 2),
                                              tolerance))
                    add(p);
                i += 2;
            } else {
                add(e);
            }
        }
        if (line.closed && line.points.size() > 1 && line.points.back() != line.points.front())
            line.points.push_back(line.points.front());
        out.push_back(std::move(line));
    }
    return out;
}

// Positions along a polyline, by distance from its first point.
class Walker {
public:
    explicit Walker(const std::vector<QPointF>& points) : m_points(points), m_at(points.size(), 0.0)
    {
        for (size_t i = 1; i < points.size(); ++i)
            m_at[i] = m_at[i - 1] + std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
    }
    double length() const { return m_at.back(); }

    // The points from distance a to b: a's point, the corners between, b's
    // point. Calls must come in increasing order of a.
    std::vector<QPointF> piece(double a, double b)
    {
        std::vector<QPointF> out{pointAt(a)};
        for (size_t v = m_segment + 1; v < m_points.size() && m_at[v] < b; ++v)
            if (m_at[v] > a)
                out.push_back(m_points[v]);
        out.push_back(pointAt(b));
        return out;
    }

    // The unit direction of the segment under distance s, after pointAt(s).
    QPointF direction() const
    {
        const QPointF d = m_points[m_segment + 1] - m_points[m_segment];
        const double length = std::hypot(d.x(), d.y());
        return length > 0 ? d / length : QPointF(1, 0);
    }

    QPointF pointAt(double s)
    {
        while (m_segment + 2 < m_points.size() && m_at[m_segment + 1] < s)
            ++m_segment;
        const double span = m_at[m_segment + 1] - m_at[m_segment];
        const double t = span > 0 ? std::clamp((s - m_at[m_segment]) / span, 0.0, 1.0) : 1.0;
        return m_points[m_segment] + (m_points[m_segment + 1] - m_points[m_segment]) * t;
    }

private:
    const std::vector<QPointF>& m_points;
    std::vector<double> m_at; // distance of each point from the first
    size_t m_segment = 0;     // the segment the last position fell on
};

void appendPolyline(QPainterPath& path, const std::vector<QPointF>& points)
{
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
}

} // namespace

std::vector<bool> subpathsClosedWhereEndsMeet(const QPainterPath& path)
{
    std::vector<bool> closed;
    for (const auto& [first, last] : subpathRanges(path))
        closed.push_back(last > first && samePoint(path.elementAt(first), path.elementAt(last)));
    return closed;
}

DashedPath dashPath(const QPainterPath& path, const std::vector<bool>& closed, const std::vector<double>& pattern,
                    double offset, double tolerance)
{
    DashedPath result;
    double period = 0;
    for (double d : pattern)
        period += d;
    const std::vector<Polyline> lines = polylines(path, closed, tolerance);
    double total = 0;
    for (const Polyline& line : lines)
        total += line.points.size() > 1 ? Walker(line.points).length() : 0;
    if (pattern.empty() || pattern.size() % 2 || !(period > 0) || total / period * pattern.size() > kMaxDashes) {
        result.solid = true;
        return result;
    }
    double phase = std::fmod(offset, period);
    if (phase < 0)
        phase += period;
    // A point dash is a segment this short in the path's direction.
    const double pointLength = tolerance * 1e-3;

    for (const Polyline& line : lines) {
        if (line.points.size() < 2)
            continue;
        Walker walk(line.points);
        const double length = walk.length();
        std::vector<std::vector<QPointF>> dashes;
        bool startsOn = false, endsOn = false; // the first dash from 0, the last to the end
        double pos = -phase;
        for (size_t i = 0; pos <= length; i = (i + 2) % pattern.size()) {
            const double a = pos, b = pos + pattern[i];
            pos = b + pattern[i + 1];
            if (pattern[i] == 0) {
                if (a >= 0) {
                    const QPointF p = walk.pointAt(a);
                    dashes.push_back({p, p + walk.direction() * pointLength});
                }
            } else if (b > 0 && a < length) {
                if (dashes.empty())
                    startsOn = a <= 0;
                endsOn = b >= length;
                dashes.push_back(walk.piece(std::max(a, 0.0), std::min(b, length)));
            }
        }
        if (line.closed && dashes.size() == 1 && startsOn && endsOn) {
            // No gap cuts the subpath: it stays whole and closed.
            appendPolyline(result.path, line.points);
            result.closed.push_back(true);
            continue;
        }
        if (line.closed && dashes.size() > 1 && startsOn && endsOn) {
            // The pattern is on across the first point: the last dash runs on
            // into the first, joining at that corner.
            std::vector<QPointF>& lastDash = dashes.back();
            lastDash.insert(lastDash.end(), dashes.front().begin() + 1, dashes.front().end());
            dashes.erase(dashes.begin());
        }
        for (const auto& dash : dashes) {
            appendPolyline(result.path, dash);
            result.closed.push_back(false);
        }
    }
    return result;
}

QPainterPath keepOpenSubpathsOpen(const QPainterPath& path, const std::vector<bool>& closed)
{
    QPainterPath out = path;
    const auto ranges = subpathRanges(path);
    for (size_t s = 0; s < ranges.size(); ++s) {
        const auto [first, last] = ranges[s];
        const QPointF end = path.elementAt(last);
        if (flag(closed, s) || last == first || !samePoint(path.elementAt(first), end))
            continue;
        // The nearest earlier point off the end gives the final segment's direction.
        int prev = last - 1;
        while (prev >= first && samePoint(path.elementAt(prev), end))
            --prev;
        if (prev < first)
            continue; // every point the same: nothing to stroke
        const QPointF moved = end + (QPointF(path.elementAt(prev)) - end) * 1e-6;
        out.setElementPositionAt(last, moved.x(), moved.y());
    }
    return out;
}

} // namespace vl
