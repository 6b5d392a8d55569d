// Triangle mesh drawing: exact edge functions on a 1/256-pixel grid decide
// coverage, a per-triangle affine map gives each covered pixel centre its
// source position, and the source is sampled bilinearly in fixed point.
#include "editor/imaging/mesh_warp.h"

#include "editor/imaging/kernels/bilinear_span.h"
#include "editor/imaging/kernels/parallel_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vl {

namespace {

constexpr int kSub = 256;          // sub-pixel steps of the coverage grid
constexpr double kMaxCoord = 1e6;  // beyond this a point is not drawable
constexpr double kSkirt = 1.0;     // pixels the outline's soft edge reaches out

// The map from destination pixel positions to source positions.
struct Affine {
    double ax = 0, bx = 0, cx = 0; // u = ax x + bx y + cx
    double ay = 0, by = 0, cy = 0; // v = ay x + by y + cy
};

struct Triangle {
    std::array<QPointF, 3> dst;
    Affine map;
    // Skirt triangles: the signed distance of a pixel centre beyond the
    // mesh's outline, ex x + ey y + ec; the pixel is covered by
    // 0.5 - distance (none from half a pixel out).
    bool skirt = false;
    double ex = 0, ey = 0, ec = 0;
};

// The affine map taking destination triangle d onto source triangle s, or
// false when either is degenerate.
bool affineFor(const std::array<QPointF, 3>& d, const std::array<QPointF, 3>& s, Affine& out)
{
    const double d00 = d[1].x() - d[0].x(), d01 = d[2].x() - d[0].x();
    const double d10 = d[1].y() - d[0].y(), d11 = d[2].y() - d[0].y();
    const double detD = d00 * d11 - d01 * d10;
    const double s00 = s[1].x() - s[0].x(), s01 = s[2].x() - s[0].x();
    const double s10 = s[1].y() - s[0].y(), s11 = s[2].y() - s[0].y();
    const double detS = s00 * s11 - s01 * s10;
    if (std::abs(detS) < 0.001 || std::abs(detD) < 1e-12 || !std::isfinite(detD))
        return false;
    const double i00 = d11 / detD, i01 = -d01 / detD, i10 = -d10 / detD, i11 = d00 / detD;
    out.ax = s00 * i00 + s01 * i10;
    out.bx = s00 * i01 + s01 * i11;
    out.ay = s10 * i00 + s11 * i10;
    out.by = s10 * i01 + s11 * i11;
    out.cx = s[0].x() - out.ax * d[0].x() - out.bx * d[0].y();
    out.cy = s[0].y() - out.ay * d[0].x() - out.by * d[0].y();
    return true;
}

int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

inline uint32_t lerpPixel(uint32_t a, uint32_t b, uint32_t w) // w in 0..256
{
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & 0x00ff00ffu) * iw + (b & 0x00ff00ffu) * w) >> 8) & 0x00ff00ffu;
    const uint32_t ag = (((a >> 8) & 0x00ff00ffu) * iw + ((b >> 8) & 0x00ff00ffu) * w) & 0xff00ff00u;
    return rb | ag;
}

inline uint32_t byteMul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0x00ff00ffu) * a;
    t = ((t + ((t >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    uint32_t h = ((x >> 8) & 0x00ff00ffu) * a;
    h = (h + ((h >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
    return h | t;
}

inline void blendOver(uint32_t& d, uint32_t s)
{
    const uint32_t a = s >> 24;
    if (a == 255)
        d = s;
    else if (a != 0)
        d = s + byteMul(d, 255 - a);
}

struct SourceView {
    const uchar* bits = nullptr;
    qsizetype stride = 0;
    int w = 0, h = 0;
    // Texel positions are held within the grid's source rectangle, so its
    // edge pixels are not faded by what lies beyond (16.16 fixed point).
    int64_t u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    // The eight-pixel span kernel runs: the processor has it and byte
    // offsets and 16.16 positions within the source fit 32 bits.
    bool wide = false;

    uint32_t texel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0;
        return reinterpret_cast<const uint32_t*>(bits + y * stride)[x];
    }
};

struct TargetView {
    uchar* bits = nullptr;
    qsizetype stride = 0;
    int w = 0, h = 0;
};

// Fills the covered pixels of `tri` within rows [row0, row1).
void rasterise(const Triangle& tri, const SourceView& src, const TargetView& dst, int row0, int row1)
{
    int64_t X[3], Y[3];
    for (int k = 0; k < 3; ++k) {
        X[k] = std::llround(tri.dst[k].x() * kSub);
        Y[k] = std::llround(tri.dst[k].y() * kSub);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    // E(X, Y) = a X + b Y + c is positive inside. A centre exactly on an
    // edge goes to the triangle whose inside lies towards +x (towards +y for
    // a horizontal edge): the neighbour across the edge has the negated
    // function, so exactly one of the two takes it.
    struct Edge {
        int64_t a, b, c, t;
    } e[3];
    for (int k = 0; k < 3; ++k) {
        const int i = k, j = (k + 1) % 3;
        e[k].a = -(Y[j] - Y[i]);
        e[k].b = X[j] - X[i];
        e[k].c = -(e[k].a * X[i] + e[k].b * Y[i]);
        const bool inclusive = e[k].a > 0 || (e[k].a == 0 && e[k].b > 0);
        e[k].t = inclusive ? -1 : 0;
    }
    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    const int64_t half = kSub / 2;
    const int y0 = int(std::max<int64_t>(row0, ceilDiv(minY - half, kSub)));
    const int y1 = int(std::min<int64_t>(row1 - 1, floorDiv(maxY - half, kSub)));
    const int64_t xFirst = std::max<int64_t>(0, ceilDiv(minX - half, kSub));
    const int64_t xLast = std::min<int64_t>(dst.w - 1, floorDiv(maxX - half, kSub));
    if (y0 > y1 || xFirst > xLast)
        return;

    const Affine& m = tri.map;
    const bool inside4 = src.w >= 2 && src.h >= 2;
    for (int py = y0; py <= y1; ++py) {
        const int64_t PY = int64_t(py) * kSub + half;
        int64_t lo = xFirst, hi = xLast;
        bool empty = false;
        for (const Edge& g : e) {
            const int64_t k = g.a * kSub;
            const int64_t r = g.t - (g.a * half + g.b * PY + g.c);
            if (k > 0)
                lo = std::max(lo, floorDiv(r, k) + 1);
            else if (k < 0)
                hi = std::min(hi, ceilDiv(r, k) - 1);
            else if (r >= 0)
                empty = true;
        }
        if (empty || lo > hi)
            continue;
        auto* out = reinterpret_cast<uint32_t*>(dst.bits + py * dst.stride);
        // Texel positions (centre of texel 0 at 0) in 16.16 fixed point.
        const double cy = py + 0.5;
        const double u0 = m.ax * (lo + 0.5) + m.bx * cy + m.cx - 0.5;
        const double v0 = m.ay * (lo + 0.5) + m.by * cy + m.cy - 0.5;
        int64_t fu = std::llround(u0 * 65536), fv = std::llround(v0 * 65536);
        const int64_t du = std::llround(m.ax * 65536), dv = std::llround(m.ay * 65536);
        // A span whose texels all lie inside the source needs neither the
        // clamps nor the bounds checks: the map is linear along the row.
        if (!tri.skirt && inside4) {
            const int64_t n = hi - lo;
            const int64_t ua = fu, ub = fu + du * n, va = fv, vb = fv + dv * n;
            const int64_t lowU = std::max<int64_t>(src.u0, 0), highU = std::min<int64_t>(src.u1, int64_t(src.w - 2) << 16);
            const int64_t lowV = std::max<int64_t>(src.v0, 0), highV = std::min<int64_t>(src.v1, int64_t(src.h - 2) << 16);
            if (std::min(ua, ub) >= lowU && std::max(ua, ub) <= highU && std::min(va, vb) >= lowV
                && std::max(va, vb) <= highV) {
                int64_t px = lo;
                if (src.wide && n + 1 >= 8) {
                    // In range, so the positions and their steps fit 32 bits.
                    const int done = detail::bilinearOverSpanAvx2({src.bits, int(src.stride), out + lo, int(n + 1),
                                                                   int32_t(fu), int32_t(fv), int32_t(du), int32_t(dv)});
                    px += done;
                    fu += du * done;
                    fv += dv * done;
                }
                for (; px <= hi; ++px, fu += du, fv += dv) {
                    const int ix = int(fu >> 16), iy = int(fv >> 16);
                    const uint32_t wx = uint32_t(fu >> 8) & 0xffu, wy = uint32_t(fv >> 8) & 0xffu;
                    const auto* r0 = reinterpret_cast<const uint32_t*>(src.bits + iy * src.stride) + ix;
                    const auto* r1 = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uchar*>(r0) + src.stride);
                    blendOver(out[px], lerpPixel(lerpPixel(r0[0], r0[1], wx), lerpPixel(r1[0], r1[1], wx), wy));
                }
                continue;
            }
        }
        double dist = tri.ex * (lo + 0.5) + tri.ey * cy + tri.ec;
        for (int64_t px = lo; px <= hi; ++px, fu += du, fv += dv, dist += tri.ex) {
            uint32_t cover = 256;
            if (tri.skirt) {
                const double c = 0.5 - dist;
                if (c <= 0)
                    continue;
                cover = c >= 1 ? 256 : uint32_t(c * 256);
            }
            const int64_t su = std::clamp(fu, src.u0, src.u1), sv = std::clamp(fv, src.v0, src.v1);
            const int ix = int(su >> 16), iy = int(sv >> 16);
            const uint32_t wx = uint32_t(su >> 8) & 0xffu, wy = uint32_t(sv >> 8) & 0xffu;
            uint32_t c;
            if (inside4 && unsigned(ix) < unsigned(src.w - 1) && unsigned(iy) < unsigned(src.h - 1)) {
                const auto* r0 = reinterpret_cast<const uint32_t*>(src.bits + iy * src.stride) + ix;
                const auto* r1 = reinterpret_cast<const uint32_t*>(src.bits + (iy + 1) * src.stride) + ix;
                c = lerpPixel(lerpPixel(r0[0], r0[1], wx), lerpPixel(r1[0], r1[1], wx), wy);
            } else {
                c = lerpPixel(lerpPixel(src.texel(ix, iy), src.texel(ix + 1, iy), wx),
                              lerpPixel(src.texel(ix, iy + 1), src.texel(ix + 1, iy + 1), wx), wy);
            }
            if (cover < 256)
                c = lerpPixel(0, c, cover);
            blendOver(out[px], c);
        }
    }
}

QPointF unit(QPointF v)
{
    const double l = std::hypot(v.x(), v.y());
    return l > 1e-12 ? v / l : QPointF();
}

// The mesh's triangles, then the skirt: one quad outside each boundary
// segment, mapped like the triangle inside it. Neighbouring quads share the
// offset point of their common vertex, so the skirt is watertight too.
std::vector<Triangle> meshTriangles(const MeshGrid& g, QPointF origin)
{
    const int n = g.steps;
    std::vector<Triangle> tris;
    tris.reserve(size_t(n) * n * 2 + size_t(n) * 8);
    auto dst = [&](int i, int j) { return g.at(i, j) - origin; };
    // Index of each cell's triangles in `tris` (-1: skipped).
    std::vector<int> first(size_t(n) * n * 2, -1);
    auto add = [&](std::array<QPointF, 3> d, std::array<QPointF, 3> s) {
        Triangle t{d, {}};
        if (!affineFor(d, s, t.map))
            return -1;
        tris.push_back(t);
        return int(tris.size()) - 1;
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const size_t cell = size_t(j) * n + i;
            first[cell * 2] = add({dst(i, j), dst(i + 1, j), dst(i, j + 1)},
                                  {g.sourceAt(i, j), g.sourceAt(i + 1, j), g.sourceAt(i, j + 1)});
            first[cell * 2 + 1] = add({dst(i + 1, j), dst(i + 1, j + 1), dst(i, j + 1)},
                                      {g.sourceAt(i + 1, j), g.sourceAt(i + 1, j + 1), g.sourceAt(i, j + 1)});
        }

    // The boundary, once around: each segment with the triangle inside it
    // and that triangle's third (inner) vertex.
    struct Segment {
        QPointF a, b, inner;
        int tri;
    };
    std::vector<QPointF> ring; // boundary points in order, closed implicitly
    std::vector<Segment> segs;
    auto cellTri = [&](int i, int j, int which) { return first[(size_t(j) * n + i) * 2 + which]; };
    for (int i = 0; i < n; ++i) // top, left to right
        segs.push_back({dst(i, 0), dst(i + 1, 0), dst(i, 1), cellTri(i, 0, 0)});
    for (int j = 0; j < n; ++j) // right, top to bottom
        segs.push_back({dst(n, j), dst(n, j + 1), dst(n - 1, j + 1), cellTri(n - 1, j, 1)});
    for (int i = n; i > 0; --i) // bottom, right to left
        segs.push_back({dst(i, n), dst(i - 1, n), dst(i, n - 1), cellTri(i - 1, n - 1, 1)});
    for (int j = n; j > 0; --j) // left, bottom to top
        segs.push_back({dst(0, j), dst(0, j - 1), dst(1, j - 1), cellTri(0, j - 1, 0)});
    const size_t count = segs.size();
    std::vector<QPointF> normal(count, QPointF()); // outward, per segment
    for (size_t k = 0; k < count; ++k) {
        const QPointF d = segs[k].b - segs[k].a;
        QPointF nrm = unit(QPointF(d.y(), -d.x()));
        const QPointF toInner = segs[k].inner - segs[k].a;
        if (nrm.x() * toInner.x() + nrm.y() * toInner.y() > 0)
            nrm = -nrm;
        normal[k] = nrm;
    }
    // Offset of each segment's start vertex: the mean of the normals meeting there.
    std::vector<QPointF> offset(count);
    for (size_t k = 0; k < count; ++k) {
        const QPointF sum = normal[k] + normal[(k + count - 1) % count];
        QPointF dir = unit(sum);
        if (dir.isNull())
            dir = normal[k];
        offset[k] = segs[k].a + dir * kSkirt;
    }
    for (size_t k = 0; k < count; ++k) {
        if (segs[k].tri < 0)
            continue;
        const Affine map = tris[size_t(segs[k].tri)].map;
        const QPointF qa = offset[k], qb = offset[(k + 1) % count];
        const QPointF n = normal[k];
        const double ec = -(n.x() * segs[k].a.x() + n.y() * segs[k].a.y());
        tris.push_back({{segs[k].a, segs[k].b, qb}, map, true, n.x(), n.y(), ec});
        tris.push_back({{segs[k].a, qb, qa}, map, true, n.x(), n.y(), ec});
    }
    return tris;
}

} // namespace

namespace {

QRectF pointBounds(const QPointF* first, size_t count)
{
    if (count == 0)
        return {};
    double x0 = first[0].x(), x1 = x0, y0 = first[0].y(), y1 = y0;
    for (size_t i = 1; i < count; ++i) {
        x0 = std::min(x0, first[i].x());
        x1 = std::max(x1, first[i].x());
        y0 = std::min(y0, first[i].y());
        y1 = std::max(y1, first[i].y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

} // namespace

QRectF MeshGrid::bounds() const { return pointBounds(points.data(), points.size()); }

QRectF quadBounds(const Quad& q) { return pointBounds(q.data(), q.size()); }

bool MeshGrid::finite() const
{
    return std::all_of(points.begin(), points.end(), [](const QPointF& p) {
        return std::isfinite(p.x()) && std::isfinite(p.y()) && std::abs(p.x()) < kMaxCoord
            && std::abs(p.y()) < kMaxCoord;
    });
}

MeshGrid bilinearGrid(const QRectF& source, const Quad& c, int steps)
{
    MeshGrid g;
    g.steps = std::max(1, steps);
    g.source = source.size();
    g.sourceOrigin = source.topLeft();
    g.points.reserve(size_t(g.steps + 1) * (g.steps + 1));
    for (int j = 0; j <= g.steps; ++j) {
        const double v = double(j) / g.steps;
        const QPointF left = c[0] + (c[3] - c[0]) * v;
        const QPointF right = c[1] + (c[2] - c[1]) * v;
        for (int i = 0; i <= g.steps; ++i)
            g.points.push_back(left + (right - left) * (double(i) / g.steps));
    }
    return g;
}

MeshGrid affineGrid(const QRectF& source, const QTransform& map)
{
    MeshGrid g;
    g.steps = 1;
    g.source = source.size();
    g.sourceOrigin = source.topLeft();
    g.points = {map.map(source.topLeft()), map.map(source.topRight()), map.map(source.bottomLeft()),
                map.map(source.bottomRight())};
    return g;
}

void warpMesh(const QImage& source, const MeshGrid& grid, QImage& target, QPointF targetOrigin, bool clearFirst)
{
    if (source.isNull() || target.isNull() || grid.steps < 1
        || grid.points.size() != size_t(grid.steps + 1) * (grid.steps + 1) || !grid.finite()
        || !(grid.source.width() > 0) || !(grid.source.height() > 0)) {
        if (clearFirst && !target.isNull())
            target.fill(0);
        return;
    }
    const QImage src = source.format() == QImage::Format_ARGB32_Premultiplied
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (target.format() != QImage::Format_ARGB32_Premultiplied)
        target.convertTo(QImage::Format_ARGB32_Premultiplied);
    const std::vector<Triangle> tris = meshTriangles(grid, targetOrigin);
    SourceView sv{src.constBits(), src.bytesPerLine(), src.width(), src.height()};
    const QPointF o = grid.sourceOrigin;
    sv.u0 = std::llround(o.x() * 65536);
    sv.v0 = std::llround(o.y() * 65536);
    sv.u1 = std::max<int64_t>(sv.u0, std::llround((o.x() + grid.source.width() - 1) * 65536));
    sv.v1 = std::max<int64_t>(sv.v0, std::llround((o.y() + grid.source.height() - 1) * 65536));
    sv.wide = detail::haveAvx2Span() && sv.w <= 32768 && sv.h <= 32768
        && int64_t(sv.h) * sv.stride < (int64_t(1) << 31) - 4 * sv.stride;
    const TargetView tv{target.bits(), target.bytesPerLine(), target.width(), target.height()};
    parallelRows(tv.h, rowsPerTask(tv.w), [&](int y0, int y1) {
        if (clearFirst)
            for (int y = y0; y < y1; ++y)
                std::memset(tv.bits + y * tv.stride, 0, size_t(tv.w) * 4);
        for (const Triangle& t : tris)
            rasterise(t, sv, tv, y0, y1);
    });
}

} // namespace vl
