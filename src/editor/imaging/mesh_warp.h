// Drawing a picture through a triangle mesh: the source rectangle is divided
// into a grid of cells, each cell's corners have a destination point, and
// every cell is drawn as two triangles (00-10-01 and 10-11-01), each through
// the affine map that takes its source triangle onto its destination
// triangle. The distort handles, the perspective transform and the free
// transform all draw through it.
//
// Triangles are rasterised here, not through a clipped painter: pixel centres
// on an edge two triangles share belong to exactly one of them, so a mesh has
// neither gaps nor doubly covered pixels along its inner edges. The source is
// sampled bilinearly, held within the grid's source rectangle; a skirt of
// triangles just outside the mesh's outline antialiases it by coverage, so
// an outline on pixel boundaries stays crisp and the inside stays seamless.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <array>
#include <vector>

namespace vl {

struct MeshGrid {
    int steps = 1;                // cells per side
    QSizeF source;                // size of the source rectangle the grid divides
    QPointF sourceOrigin;         // its top-left corner in the source image
    std::vector<QPointF> points;  // (steps + 1)^2, row by row: points[j * (steps + 1) + i] is
                                  // where source point origin + (i w / steps, j h / steps) lands

    const QPointF& at(int i, int j) const { return points[size_t(j) * (steps + 1) + i]; }
    QPointF sourceAt(int i, int j) const
    {
        return sourceOrigin + QPointF(source.width() * i / steps, source.height() * j / steps);
    }
    // Bounds of every destination point.
    QRectF bounds() const;
    bool finite() const;
};

// Corners in the order top-left, top-right, bottom-right, bottom-left.
using Quad = std::array<QPointF, 4>;

// Bounds of a quadrilateral's corners.
QRectF quadBounds(const Quad& q);

// The grid whose points are the bilinear interpolation of four corners at
// each point's (u, v) = (i / steps, j / steps).
MeshGrid bilinearGrid(const QRectF& source, const Quad& corners, int steps);
// The grid of one cell: the source rectangle through an affine map of
// source image coordinates.
MeshGrid affineGrid(const QRectF& source, const QTransform& map);

// Draws the part of `source` inside the grid's source rectangle through the
// grid onto `target` (premultiplied ARGB32) with source-over. Destination
// point p is target pixel position p - targetOrigin. The image may be
// smaller than the grid's rectangle: pixels beyond it read as transparent. Triangles whose source triangle has a determinant below
// 0.001 in magnitude are skipped. Rows are split over the worker threads.
// With clearFirst the target's rows are made transparent first, each by the
// thread that draws them (for a target taken from reused memory).
void warpMesh(const QImage& source, const MeshGrid& grid, QImage& target, QPointF targetOrigin = {},
              bool clearFirst = false);

} // namespace vl
