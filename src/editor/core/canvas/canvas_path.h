// CanvasPath: a path built with the Canvas 2D path methods (moveTo, arc,
// arcTo, ellipse, roundRect, ...). Every point is mapped through `mapping()`
// as it is added, so the context's own path lives in device space while a
// free-standing path (Path2D) keeps user-space coordinates.
#pragma once

#include <QPainterPath>
#include <QTransform>
#include <vector>

namespace vl {

class CanvasPath {
public:
    CanvasPath() = default;

    // The transform applied to the points of later calls.
    void setMapping(const QTransform& mapping) { m_mapping = mapping; }
    const QTransform& mapping() const { return m_mapping; }

    void clear();
    bool isEmpty() const { return m_path.elementCount() == 0; }

    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void quadraticCurveTo(double cpx, double cpy, double x, double y);
    void bezierCurveTo(double cp1x, double cp1y, double cp2x, double cp2y, double x, double y);
    // Angles in radians, clockwise on screen; a straight line joins the
    // current point to the arc's start. Negative radii are ignored.
    void arc(double x, double y, double radius, double startAngle, double endAngle, bool anticlockwise = false);
    void arcTo(double x1, double y1, double x2, double y2, double radius);
    void ellipse(double x, double y, double radiusX, double radiusY, double rotation,
                 double startAngle, double endAngle, bool anticlockwise = false);
    void rect(double x, double y, double w, double h);
    // 1 to 4 non-negative radii in the canvas order (all; tl+br / tr+bl;
    // tl / tr+bl / br; tl / tr / br / bl). Other lists are ignored.
    void roundRect(double x, double y, double w, double h, const std::vector<double>& radii);
    void closePath();

    // Appends another path's subpaths, mapped by `transform` then mapping().
    void addPath(const CanvasPath& other, const QTransform& transform = QTransform());

    // The path in the space points were mapped into.
    const QPainterPath& path() const { return m_path; }

    // One flag a subpath (a MoveToElement of path(), in order): whether
    // closePath() closed it (rect() and roundRect() close theirs). A subpath
    // that merely returns to its first point is open: it is stroked with caps.
    std::vector<bool> closedSubpaths() const;

private:
    QPointF map(double x, double y) const { return m_mapping.map(QPointF(x, y)); }
    void ensureSubpath(double x, double y);
    // Appends an elliptical arc given in user space (centre, radii, rotation,
    // start angle, signed sweep), joining the current point with a line.
    void appendArc(QPointF centre, double rx, double ry, double rotation, double start, double sweep);
    // Records the subpath whose MoveToElement is at `index` as closed.
    void markClosed(int index);

    QPainterPath m_path;
    QTransform m_mapping;
    bool m_hasCurrent = false;
    std::vector<int> m_closedStarts; // element indices of closed subpaths' MoveToElements, ascending
};

// The path with every curve replaced by line segments that stay within
// `tolerance` of it. Qt's own rasteriser flattens coarsely enough to shave a
// visible fraction of a pixel off small round shapes; filling a finely
// flattened path keeps areas true. The fill rule is kept.
QPainterPath flattenCurves(const QPainterPath& path, double tolerance = 0.05);

// The points after p0 of a polyline within `tolerance` of the cubic p0..p3.
std::vector<QPointF> flattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double tolerance);

} // namespace vl
