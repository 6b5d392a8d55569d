// The canvas drawing model: render into a source image, filter, shadow,
// composite with globalAlpha, the operator and the clip; and the operations
// built on it (fill, stroke, clip, rectangles).
#include "editor/core/canvas/context2d.h"

#include "editor/core/canvas/canvas_stroke.h"
#include "editor/core/canvas/context2d_state.h"
#include "editor/imaging/kernels/gaussian_blur.h"
#include "editor/imaging/kernels/parallel_rows.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <cmath>

namespace vl {

namespace {

// Rows rendered and composited together; keeps each band's source image small.
constexpr int kBandRows = 64;
// Shadow offsets or blur beyond these cannot land anything on a surface.
constexpr double kMaxShadowOffset = 1e6;
// Blur is capped at a deviation of 250 px: a wider shadow is invisibly faint,
// and its temporaries grow with the spread.
constexpr double kMaxShadowBlur = 500;
// Columns filled at once by the direct fill of a plain colour: at least
// this many, and more for larger shapes, up to the largest.
constexpr int kFillColumns = 32;
constexpr int kMaxFillColumns = 1024;

// Qt caches derived data inside a path on first use, so a path shared by
// band threads is copied (deeply) by each one.
QPainterPath ownCopy(const QPainterPath& path)
{
    QPainterPath copy;
    copy.addPath(path);
    copy.setFillRule(path.fillRule());
    return copy;
}

// The subpaths of `path` (element ranges) with their control-point bounds.
struct Subpath {
    int first = 0, end = 0;
    double left = 0, right = 0;
};

std::vector<Subpath> subpathsOf(const QPainterPath& path)
{
    std::vector<Subpath> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo() || out.empty())
            out.push_back({i, i, e.x, e.x});
        Subpath& s = out.back();
        s.end = i + 1;
        s.left = std::min(s.left, e.x);
        s.right = std::max(s.right, e.x);
    }
    return out;
}

// The subpaths of `path` from `subs` that reach columns [x0, x1).
QPainterPath subpathsWithin(const QPainterPath& path, const std::vector<Subpath>& subs, double x0, double x1)
{
    QPainterPath part;
    part.setFillRule(path.fillRule());
    for (const Subpath& s : subs) {
        if (s.right < x0 || s.left > x1)
            continue;
        for (int i = s.first; i < s.end; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (e.isMoveTo())
                part.moveTo(e.x, e.y);
            else if (e.isLineTo())
                part.lineTo(e.x, e.y);
            else if (e.isCurveTo() && i + 2 < s.end) {
                const QPainterPath::Element c2 = path.elementAt(i + 1), to = path.elementAt(i + 2);
                part.cubicTo(e.x, e.y, c2.x, c2.y, to.x, to.y);
                i += 2;
            }
        }
    }
    return part;
}

bool pathContains(const QPainterPath& path, QPointF p)
{
    if (path.contains(p))
        return true;
    // Points on the outline count as inside.
    constexpr double e = 1e-4;
    for (QPointF d : {QPointF(e, 0), QPointF(-e, 0), QPointF(0, e), QPointF(0, -e),
                      QPointF(e, e), QPointF(-e, e), QPointF(e, -e), QPointF(-e, -e)})
        if (path.contains(p + d))
            return true;
    return false;
}

} // namespace

struct Context2D::Target {
    uchar* bits;
    qsizetype bytesPerLine;
    const ClipMask* clip;
};

Context2D::DrawParams Context2D::stateParams() const
{
    const State& s = state();
    DrawParams p{s.op, float(s.globalAlpha), shadowsDrawn(), s.filter.isNone() ? nullptr : &s.filter};
    if (p.shadow && (std::abs(s.shadowOffsetX) > kMaxShadowOffset || std::abs(s.shadowOffsetY) > kMaxShadowOffset))
        p.shadow = false;
    return p;
}

QRect Context2D::clipRect() const
{
    const QRect surface = m_target.rect();
    return state().clip ? state().clip->bounds & surface : surface;
}

QRect Context2D::reachableRect(const DrawParams& params) const
{
    // The part of device space whose source pixels can reach the clip:
    // directly, through the filter's spread, or through the shadow's offset
    // and blur.
    const State& s = state();
    const QRect clipR = clipRect();
    const QMargins outset = params.filter ? filterOutset(*params.filter) : QMargins();
    QRect reach = clipR.marginsAdded(outset);
    if (params.shadow) {
        const int spread = gaussianReach(std::min(s.shadowBlur, kMaxShadowBlur) / 2) + 2;
        const QPoint shift(int(std::floor(s.shadowOffsetX)), int(std::floor(s.shadowOffsetY)));
        reach |= clipR.translated(-shift).adjusted(-spread, -spread, spread, spread).marginsAdded(outset);
    }
    return reach;
}

void Context2D::compositeRows(const Target& t, const QImage* source, QPoint origin, const QRect& area,
                              const QRect& region, int y0, int y1, const DrawParams& params)
{
    const bool clears = compositeOpClearsOutsideSource(params.op);
    const int left = region.left(), right = region.right() + 1;
    for (int y = y0; y < y1; ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(t.bits + y * t.bytesPerLine);
        const bool hasSource = source && y >= area.top() && y <= area.bottom();
        const int sx0 = hasSource ? std::clamp(area.left(), left, right) : right;
        const int sx1 = hasSource ? std::clamp(area.right() + 1, sx0, right) : right;
        auto coverage = [&](int x) { return t.clip ? t.clip->row(x, y) : nullptr; };
        if (sx1 > sx0) {
            const auto* src = reinterpret_cast<const uint32_t*>(source->constScanLine(y - origin.y())) + (sx0 - origin.x());
            compositeRow(params.op, dst + sx0, src, coverage(sx0), sx1 - sx0, params.alpha);
        }
        if (!clears)
            continue;
        if (sx0 > left)
            compositeRow(params.op, dst + left, nullptr, coverage(left), sx0 - left, params.alpha);
        const int tail = std::max(sx0, sx1);
        if (right > tail)
            compositeRow(params.op, dst + tail, nullptr, coverage(tail), right - tail, params.alpha);
    }
}

void Context2D::compositeSource(const QImage& source, QPoint origin, const QRect& area, const DrawParams& params)
{
    const QRect clipR = clipRect();
    const bool clears = compositeOpClearsOutsideSource(params.op);
    const QRect region = clears ? clipR : (area & clipR);
    if (region.isEmpty())
        return;
    const Target t{m_target.bits(), m_target.bytesPerLine(), state().clip.get()};
    const QImage* src = source.isNull() ? nullptr : &source;
    parallelRows(region.height(), kBandRows, [&](int r0, int r1) {
        compositeRows(t, src, origin, area, region, region.y() + r0, region.y() + r1, params);
    });
}

void Context2D::drawShadow(const QImage& source, QPoint origin, const DrawParams& params)
{
    const State& s = state();
    const double sigma = std::min(s.shadowBlur, kMaxShadowBlur) / 2;
    const int spread = sigma > 0 ? gaussianReach(sigma) : 0;
    const int pad = spread + 1;
    const double ox = s.shadowOffsetX, oy = s.shadowOffsetY;
    const int ix = int(std::floor(ox)), iy = int(std::floor(oy));
    const double fx = ox - ix, fy = oy - iy;
    // A sub-pixel offset moves the silhouette bilinearly.
    const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    const QColor c = s.shadowColor.toRgb();
    const double ca = c.alphaF(), cr = c.redF() * ca, cg = c.greenF() * ca, cb = c.blueF() * ca;

    // Only the part of the shadow that can blur into the clip is built.
    const QRect full(origin + QPoint(ix - pad, iy - pad), source.size() + QSize(2 * pad, 2 * pad));
    const QRect built = full & clipRect().adjusted(-pad, -pad, pad, pad);
    if (built.isEmpty())
        return;
    QImage shadow(built.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    const bool whole = fx == 0 && fy == 0;
    // Shadow pixel (x, y) takes the alpha of source pixel (x - ix, y - iy) and,
    // for a sub-pixel offset, of its left, upper and upper-left neighbours.
    const QPoint toSource = built.topLeft() - origin - QPoint(ix, iy);
    auto sourceRow = [&](int sy) -> const QRgb* {
        return sy >= 0 && sy < source.height() ? reinterpret_cast<const QRgb*>(source.constScanLine(sy)) : nullptr;
    };
    auto alpha = [&](const QRgb* row, int sx) -> double {
        return row && sx >= 0 && sx < source.width() ? qAlpha(row[sx]) : 0;
    };
    for (int y = 0; y < shadow.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        const QRgb* r0 = sourceRow(y + toSource.y());
        const QRgb* r1 = whole ? nullptr : sourceRow(y + toSource.y() - 1);
        if (!r0 && !r1)
            continue;
        for (int x = 0; x < shadow.width(); ++x) {
            const int sx = x + toSource.x();
            const double a = whole ? alpha(r0, sx)
                                   : w00 * alpha(r0, sx) + w10 * alpha(r0, sx - 1) + w01 * alpha(r1, sx)
                    + w11 * alpha(r1, sx - 1);
            if (a <= 0)
                continue;
            out[x] = qRgba(store8(a * cr), store8(a * cg), store8(a * cb), store8(a * ca));
        }
    }
    if (sigma > 0)
        gaussianBlur(shadow, sigma);
    compositeSource(shadow, built.topLeft(), built, params);
}

void Context2D::drawOperation(const QRectF& deviceBounds, const PaintFn& paint, const DrawParams& params)
{
    if (m_target.isNull())
        return;
    ensureFormat();
    const bool clears = compositeOpClearsOutsideSource(params.op);
    if (params.alpha <= 0 && !clears)
        return;
    const QRect clipR = clipRect();
    if (clipR.isEmpty())
        return;
    const State& s = state();
    const QMargins outset = params.filter ? filterOutset(*params.filter) : QMargins();
    const QRect reach = reachableRect(params);
    const QRectF limited = deviceBounds & QRectF(reach).adjusted(-2, -2, 2, 2);
    QRect area;
    if (!limited.isEmpty()) {
        area = limited.toAlignedRect().adjusted(-1, -1, 1, 1).marginsAdded(outset) & reach;
        // The filter reads its input around every output pixel.
        area = area.marginsAdded(outset);
    }
    if (area.isEmpty() && !clears)
        return;

    if (!params.filter && !params.shadow) {
        // Straight to the surface band by band: temporaries stay a few rows tall.
        const QRect srcArea = area & clipR;
        const QRect region = clears ? clipR : srcArea;
        if (region.isEmpty())
            return;
        const Target t{m_target.bits(), m_target.bytesPerLine(), s.clip.get()};
        parallelRows(region.height(), kBandRows, [&](int r0, int r1) {
            // One buffer per task, reused by its bands: fresh large allocations
            // would cost a page fault per 4 KiB.
            std::vector<uint32_t> buffer;
            for (int b0 = r0; b0 < r1; b0 += kBandRows) {
                const QRect band(region.x(), region.y() + b0, region.width(), std::min(r1, b0 + kBandRows) - b0);
                const QRect bandSrc = srcArea & band;
                QImage a;
                if (!bandSrc.isEmpty()) {
                    const size_t pixels = size_t(bandSrc.width()) * bandSrc.height();
                    if (buffer.size() < pixels)
                        buffer.resize(pixels);
                    std::fill_n(buffer.begin(), pixels, 0u);
                    a = QImage(reinterpret_cast<uchar*>(buffer.data()), bandSrc.width(), bandSrc.height(),
                               bandSrc.width() * 4, QImage::Format_ARGB32_Premultiplied);
                    QPainter p(&a);
                    p.setRenderHint(QPainter::Antialiasing);
                    p.translate(-bandSrc.topLeft());
                    paint(p, a);
                }
                compositeRows(t, a.isNull() ? nullptr : &a, bandSrc.topLeft(), bandSrc, region,
                              band.top(), band.bottom() + 1, params);
            }
        });
        return;
    }

    QImage a;
    if (!area.isEmpty()) {
        a = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        a.fill(Qt::transparent);
        {
            QPainter p(&a);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(-area.topLeft());
            paint(p, a);
        }
        if (params.filter)
            applyFilter(a, *params.filter);
        if (params.shadow)
            drawShadow(a, area.topLeft(), params);
    }
    compositeSource(a, area.topLeft(), area, params);
}

// --- fill, stroke, clip -------------------------------------------------------------

void Context2D::fillDevicePath(const QPainterPath& shape, const CanvasStyle& style)
{
    const QPainterPath devicePath = flattenCurves(shape);
    const State& s = state();
    const DrawParams params = stateParams();
    if (devicePath.elementCount() == 0 && !compositeOpClearsOutsideSource(params.op))
        return;
    if (m_fastPaths && style.isSolidColor() && params.op == CompositeOp::SourceOver && !s.clip && !params.shadow
        && !params.filter && !m_target.isNull()) {
        // Plain source-over colour: Qt's rasteriser on the surface itself.
        if (params.alpha <= 0 || style.color.alpha() == 0)
            return;
        ensureFormat();
        fillColumns(devicePath, style.color, params.alpha);
        return;
    }
    const QTransform userToDevice = s.transform;
    const bool smooth = s.smoothing;
    drawOperation(devicePath.controlPointRect(),
                  [devicePath, style, userToDevice, smooth](QPainter& p, QImage& image) {
                      fillPathWithStyle(p, image, ownCopy(devicePath), style, userToDevice, smooth);
                  },
                  params);
}

void Context2D::fillColumns(const QPainterPath& devicePath, const QColor& color, float alpha)
{
    const QRect reach = devicePath.controlPointRect().toAlignedRect().adjusted(-1, -1, 1, 1) & m_target.rect();
    if (reach.isEmpty())
        return;
    const auto fillOn = [&](QImage& image, QPoint origin, const QPainterPath& path) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(alpha);
        p.translate(-origin);
        p.fillPath(path, color);
    };
    const std::vector<Subpath> subs = reach.width() > 2 * kFillColumns ? subpathsOf(devicePath) : std::vector<Subpath>();
    // Columns about twice as wide as the subpaths (weighted by their
    // elements), so that most lie within one or two; each column goes
    // through every subpath that reaches it, so this is only worth it when
    // that adds little.
    double widthSum = 0;
    for (const Subpath& sub : subs)
        widthSum += (sub.right - sub.left) * (sub.end - sub.first);
    int columns = kFillColumns;
    while (columns < kMaxFillColumns && columns < 2 * widthSum / std::max(1, devicePath.elementCount()))
        columns *= 2;
    double columnElements = 0;
    for (const Subpath& sub : subs)
        columnElements += (sub.right - sub.left) / columns * (sub.end - sub.first);
    if (subs.size() < 2 || reach.width() <= 2 * columns || columnElements > devicePath.elementCount()) {
        fillOn(m_target, QPoint(), devicePath);
        return;
    }
    // Column by column through views of the surface, each given only the
    // subpaths that reach it. Qt's rasteriser keeps each row's cells in a
    // list it walks for every new cell, and renders a tall band again in
    // halves while its cells overflow a small pool, so a wide path of many
    // contours (a line of text) costs the square of its width at once. A
    // closed subpath wholly beside a view adds nothing to the winding inside
    // it, and cells beyond the view's columns fold into its edge, so the
    // coverage is that of one pass but for an occasional level of rounding.
    uchar* bits = m_target.bits();
    const bool viewsHold = m_columnViewsOf == bits && !m_columnViews.empty()
        && m_columnViews.front().width() == std::min(columns, m_target.width())
        && m_columnViews.size() == size_t((m_target.width() + columns - 1) / columns)
        && m_columnViews.front().height() == m_target.height()
        && m_columnViews.front().bytesPerLine() == m_target.bytesPerLine();
    if (!viewsHold) {
        m_columnViews.clear();
        for (int x0 = 0; x0 < m_target.width(); x0 += columns)
            m_columnViews.emplace_back(bits + x0 * 4, std::min(columns, m_target.width() - x0), m_target.height(),
                                       m_target.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
        m_columnViewsOf = bits;
    }
    for (int c = reach.left() / columns; c <= reach.right() / columns; ++c) {
        const int x0 = c * columns;
        const QPainterPath part = subpathsWithin(devicePath, subs, x0 - 1, x0 + columns + 1);
        if (!part.isEmpty())
            fillOn(m_columnViews[size_t(c)], QPoint(x0, 0), part);
    }
}

QPainterPath Context2D::strokeOutline(const QPainterPath& devicePath, const std::vector<bool>& closed) const
{
    const State& s = state();
    bool invertible = false;
    const QTransform back = s.transform.inverted(&invertible);
    if (!invertible || devicePath.elementCount() == 0)
        return QPainterPath();
    QPainterPathStroker stroker;
    stroker.setWidth(s.lineWidth);
    stroker.setCapStyle(s.lineCap == LineCap::Round ? Qt::RoundCap
                        : s.lineCap == LineCap::Square ? Qt::SquareCap : Qt::FlatCap);
    // SvgMiterJoin falls back to a bevel past the limit, as a canvas does;
    // Qt's MiterJoin would clip the spike instead.
    stroker.setJoinStyle(s.lineJoin == LineJoin::Round ? Qt::RoundJoin
                         : s.lineJoin == LineJoin::Bevel ? Qt::BevelJoin : Qt::SvgMiterJoin);
    stroker.setMiterLimit(s.miterLimit);
    // Curves are flattened in user space; a magnifying transform needs a finer tolerance.
    const double magnification = std::sqrt(std::abs(s.transform.determinant()));
    const double tolerance = 0.05 / std::max(1.0, magnification);
    stroker.setCurveThreshold(tolerance);
    QPainterPath userPath = back.map(devicePath);
    std::vector<bool> userClosed = closed;
    if (!s.lineDash.empty()) {
        // Dashes are cut here rather than by Qt, whose dashes never join
        // across a closed subpath's first point.
        DashedPath dashed = dashPath(userPath, closed, s.lineDash, s.lineDashOffset, tolerance);
        if (!dashed.solid) {
            userPath = std::move(dashed.path);
            userClosed = std::move(dashed.closed);
        }
    }
    QPainterPath outline = stroker.createStroke(keepOpenSubpathsOpen(userPath, userClosed));
    outline.setFillRule(Qt::WindingFill);
    return s.transform.map(outline);
}

void Context2D::fill(const QString& fillRule)
{
    const auto rule = fillRuleFromName(fillRule);
    if (!rule)
        return;
    QPainterPath path = m_path.path();
    path.setFillRule(*rule);
    fillDevicePath(path, state().fillStyle);
}

void Context2D::fill(const CanvasPath& path, const QString& fillRule)
{
    const auto rule = fillRuleFromName(fillRule);
    if (!rule)
        return;
    QPainterPath device = state().transform.map(path.path());
    device.setFillRule(*rule);
    fillDevicePath(device, state().fillStyle);
}

void Context2D::stroke()
{
    fillDevicePath(strokeOutline(m_path.path(), m_path.closedSubpaths()), state().strokeStyle);
}

void Context2D::stroke(const CanvasPath& path)
{
    fillDevicePath(strokeOutline(state().transform.map(path.path()), path.closedSubpaths()), state().strokeStyle);
}

void Context2D::clip(const QString& fillRule)
{
    const auto rule = fillRuleFromName(fillRule);
    if (!rule || m_target.isNull())
        return;
    QPainterPath path = m_path.path();
    path.setFillRule(*rule);
    state().clip = intersectClip(state().clip.get(), m_target.rect(), path);
}

void Context2D::clip(const CanvasPath& path, const QString& fillRule)
{
    const auto rule = fillRuleFromName(fillRule);
    if (!rule || m_target.isNull())
        return;
    QPainterPath device = state().transform.map(path.path());
    device.setFillRule(*rule);
    state().clip = intersectClip(state().clip.get(), m_target.rect(), device);
}

bool Context2D::isPointInPath(double x, double y, const QString& fillRule) const
{
    const auto rule = fillRuleFromName(fillRule);
    if (!rule || !std::isfinite(x) || !std::isfinite(y))
        return false;
    QPainterPath path = m_path.path();
    path.setFillRule(*rule);
    return pathContains(path, QPointF(x, y));
}

bool Context2D::isPointInPath(const CanvasPath& path, double x, double y, const QString& fillRule) const
{
    const auto rule = fillRuleFromName(fillRule);
    if (!rule || !std::isfinite(x) || !std::isfinite(y))
        return false;
    QPainterPath device = state().transform.map(path.path());
    device.setFillRule(*rule);
    return pathContains(device, QPointF(x, y));
}

bool Context2D::isPointInStroke(double x, double y) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    return pathContains(strokeOutline(m_path.path(), m_path.closedSubpaths()), QPointF(x, y));
}

// --- rectangles -------------------------------------------------------------------

void Context2D::fillRect(double x, double y, double w, double h)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) || w == 0 || h == 0)
        return;
    QPainterPath r;
    r.addRect(QRectF(x, y, w, h));
    fillDevicePath(state().transform.map(r), state().fillStyle);
}

void Context2D::strokeRect(double x, double y, double w, double h)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) || (w == 0 && h == 0))
        return;
    CanvasPath r;
    r.setMapping(state().transform);
    if (w == 0 || h == 0) {
        r.moveTo(x, y);
        r.lineTo(x + w, y + h);
    } else {
        r.rect(x, y, w, h);
    }
    fillDevicePath(strokeOutline(r.path(), r.closedSubpaths()), state().strokeStyle);
}

void Context2D::clearRect(double x, double y, double w, double h)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) || w == 0 || h == 0
        || m_target.isNull())
        return;
    ensureFormat();
    const QTransform& t = state().transform;
    const QRectF device = t.mapRect(QRectF(x, y, w, h).normalized());
    auto integral = [](double v) { return v == std::floor(v); };
    if (m_fastPaths && !state().clip && t.type() <= QTransform::TxScale && integral(device.left())
        && integral(device.top()) && integral(device.right()) && integral(device.bottom())) {
        // A pixel-aligned rectangle: zero the rows.
        const QRect r = (device & QRectF(m_target.rect())).toRect();
        for (int yy = r.top(); yy <= r.bottom(); ++yy)
            std::fill_n(reinterpret_cast<QRgb*>(m_target.scanLine(yy)) + r.left(), r.width(), QRgb(0));
        return;
    }
    QPainterPath path;
    path.addRect(QRectF(x, y, w, h));
    const QPainterPath devicePath = t.map(path);
    drawOperation(devicePath.controlPointRect(),
                  [devicePath](QPainter& p, QImage&) { p.fillPath(ownCopy(devicePath), Qt::white); },
                  DrawParams{CompositeOp::DestinationOut, 1.0f, false, nullptr});
}

} // namespace vl
