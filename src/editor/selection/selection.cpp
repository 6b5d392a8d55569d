// Selection record, shape, coverage raster and the coverage blend.
#include "editor/selection/selection.h"

#include "editor/core/editor_state.h"
#include "editor/imaging/kernels/gaussian_blur.h"

#include <QPainter>
#include <QPolygonF>
#include <cmath>

namespace vl {

QPainterPath selectionShape(const Selection& s, QPointF offset)
{
    QPainterPath p;
    if (s.type == QLatin1String("ellipse")) {
        // `offset` shifts every shape. abs handles a negative w or h for the radii, and the centre
        // still comes from x + w / 2.
        p.addEllipse(QPointF(s.x + s.w / 2, s.y + s.h / 2) + offset, std::abs(s.w / 2), std::abs(s.h / 2));
    } else if (s.type == QLatin1String("lasso") && !s.path.empty()) {
        QPolygonF poly;
        poly.reserve(qsizetype(s.path.size()));
        for (const QPointF& v : s.path)
            poly << v + offset;
        p.addPolygon(poly);
        p.closeSubpath();
    } else {
        p.addRect(QRectF(s.x + offset.x(), s.y + offset.y(), s.w, s.h).normalized());
    }
    // Winding fill makes a self-crossing lasso fill its loops instead of leaving holes where the
    // outline crosses itself.
    p.setFillRule(Qt::WindingFill);
    return p;
}

void setSelection(EditorState& state, std::optional<Selection> selection)
{
    state.selection = std::move(selection);
    // The revision bump is what invalidates selectionCoverage's cache. Selection changes must come
    // through here, or the coverage goes stale.
    ++state.selectionRevision;
    state.notify().selectionChanged();
}

void transformSelection(EditorState& state, const QTransform& map)
{
    if (!state.selection)
        return;
    Selection s = *state.selection;
    // A lasso's vertices are mapped and its box is recomputed from their extremes, so the box
    // keeps fitting the polygon after a turn or a mirror.
    if (s.type == QLatin1String("lasso") && !s.path.empty()) {
        for (QPointF& p : s.path)
            p = map.map(p);
        double x0 = s.path.front().x(), x1 = x0, y0 = s.path.front().y(), y1 = y0;
        for (const QPointF& p : s.path) {
            x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
        }
        s.x = x0, s.y = y0, s.w = x1 - x0, s.h = y1 - y0;
    } else {
        // The box is normalized before mapping, and mapRect returns a normalized box, so w and h
        // come out non-negative.
        const QRectF box = map.mapRect(s.bounds().normalized());
        s.x = box.x(), s.y = box.y(), s.w = box.width(), s.h = box.height();
    }
    setSelection(state, std::move(s));
}

namespace {

QImage buildCoverage(const Selection& s, QSize size, QPointF offset, double scale)
{
    // The allocation can fail for huge sizes, and then the null image is returned.
    // selectionCoverage's cache check requires a non-null image, so such a failure is retried on
    // every call.
    QImage cov(size, QImage::Format_Alpha8);
    if (cov.isNull())
        return cov;
    cov.fill(0);
    const int feather = std::max(0, s.feather);
    {
        QPainter p(&cov);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The scale is applied after the shape's offset, so document point p lands at (p + offset)
        // x scale.
        p.scale(scale, scale);
        p.fillPath(selectionShape(s, offset), Qt::black);
    }
    // Sigma is feather x scale / 2. For example, feather 10 at scale 0.5 gives sigma 2.5 surface
    // pixels.
    if (feather > 0) {
        // The feather radius reads as the blur's reach: about 2 sigma.
        gaussianBlur(cov, feather * scale / 2.0);
    }
    // Inversion comes after the blur, so the soft edge is mirrored rather than hardened.
    if (s.inverted)
        cov.invertPixels(QImage::InvertRgba);
    return cov;
}

} // namespace

const QImage& selectionCoverage(EditorState& state, QSize size, QPointF offset, double scale)
{
    if (!state.selectionCache)
        state.selectionCache = std::make_shared<SelectionCoverageCache>();
    SelectionCoverageCache& c = *state.selectionCache;
    // The cache key is the revision, size, offset and scale, with offset and scale compared for
    // exact equality. Any change rebuilds the coverage.
    if (c.revision == state.selectionRevision && c.size == size && c.offset == offset && c.scale == scale
        && !c.coverage.isNull())
        return c.coverage;
    c.revision = state.selectionRevision;
    c.size = size;
    c.offset = offset;
    c.scale = scale;
    if (state.selection) {
        c.coverage = buildCoverage(*state.selection, size, offset, scale);
    } else {
        // With no selection every pixel is 255, so callers can blend without first checking for a
        // selection.
        c.coverage = QImage(size, QImage::Format_Alpha8);
        c.coverage.fill(255);
    }
    return c.coverage;
}

std::vector<uint8_t> selectionToMaskScaled(EditorState& state, int w, int h, double scale)
{
    if (!state.selection || w <= 0 || h <= 0)
        return {};
    // Feather is dropped so the mask edge stays hard, but inversion still applies.
    Selection hard = *state.selection;
    hard.feather = 0;
    const QImage cov = buildCoverage(hard, QSize(w, h), {}, scale);
    std::vector<uint8_t> mask(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* row = cov.constScanLine(y);
        for (int x = 0; x < w; ++x)
            mask[size_t(y) * size_t(w) + size_t(x)] = row[x] > 127 ? 1 : 0;
    }
    return mask;
}

void restrictToCoverage(QImage& edited, const QImage& original, const QImage& coverage)
{
    restrictToCoverage(edited, original, coverage, edited.rect());
}

void restrictToCoverage(QImage& edited, const QImage& original, const QImage& coverage, const QRect& area)
{
    // Only the area shared by all three images is touched, so differently sized inputs are never
    // read past their ends.
    const int w = std::min({edited.width(), original.width(), coverage.width()});
    const int h = std::min({edited.height(), original.height(), coverage.height()});
    const QRect r = area & QRect(0, 0, w, h);
    if (r.isEmpty())
        return;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* out = reinterpret_cast<quint32*>(edited.scanLine(y));
        const auto* in = reinterpret_cast<const quint32*>(original.constScanLine(y));
        const uchar* cov = coverage.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x) {
            const uint a = cov[x];
            // Full coverage keeps the edited pixel and zero coverage restores the original; only
            // partial coverage blends.
            if (a == 255)
                continue;
            if (a == 0) {
                out[x] = in[x];
                continue;
            }
            // Per channel: in + (out - in) * a / 255, rounded.
            quint32 r = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int o = int((in[x] >> shift) & 0xff);
                const int e = int((out[x] >> shift) & 0xff);
                // All four bytes, alpha included, blend with the same weight, so premultiplied
                // pixels stay consistent. For example, o = 100, e = 200, a = 128 gives 25500 +
                // 12800 = 38300, then (38300 + 127) / 255 = 150.
                int v = o * 255 + (e - o) * int(a);
                v = (v + 127) / 255;
                r |= quint32(std::clamp(v, 0, 255)) << shift;
            }
            out[x] = r;
        }
    }
}

} // namespace vl
