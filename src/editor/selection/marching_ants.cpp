// Marching ants outline, painting and repaint band; see marching_ants.h.
#include "editor/selection/marching_ants.h"

#include <QPainter>
#include <QPen>
#include <cmath>

namespace vl {

namespace {

// Pieces of a long edge are at most this long, so a diagonal edge's band
// stays thin.
constexpr double kBandPiece = 24;
// Whole pixels added around every box. The one-pixel stroke is centred on the outline, so it stays
// inside the repainted band.
constexpr int kBandPad = 2;

// Cosmetic keeps the stroke one screen pixel wide whatever the painter's transform. Flat caps keep
// each dash exactly kAntsDash long. The offset wraps to one period, so 13 becomes 3.
QPen antsPen(const QColor& color, int offset)
{
    QPen pen(color, 1);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({double(kAntsDash), double(kAntsDash)});
    pen.setDashOffset(offset % kAntsPeriod);
    return pen;
}

} // namespace

QPainterPath antsPath(const Selection& s, const QTransform& docToView)
{
    QPainterPath path;
    // A lasso with two or fewer vertices encloses nothing. It draws no ants and gives antsRegion
    // an empty path.
    if (s.type == QLatin1String("lasso")) {
        if (s.path.size() <= 2)
            return path;
        QPolygonF poly;
        poly.reserve(qsizetype(s.path.size()));
        for (const QPointF& v : s.path)
            poly << docToView.map(v);
        path.addPolygon(poly);
        path.closeSubpath();
    } else if (s.type == QLatin1String("ellipse")) {
        QPainterPath doc;
        // The ellipse is built in document space and mapped as a whole, so any transform bends it
        // correctly. abs accepts a box with negative width or height.
        doc.addEllipse(QPointF(s.x + s.w / 2, s.y + s.h / 2), std::abs(s.w / 2), std::abs(s.h / 2));
        path = docToView.map(doc);
    } else {
        // Edges on the pixel centres of the view.
        const QRectF r = docToView.mapRect(QRectF(s.x, s.y, s.w, s.h).normalized());
        // floor + 0.5 puts every edge on a pixel centre, so the unantialiased one-pixel line
        // covers exactly one pixel column. For example, a left edge at 10.0 or 10.7 both become
        // 10.5.
        const QPointF a(std::floor(r.left()) + 0.5, std::floor(r.top()) + 0.5);
        const QPointF b(std::floor(r.right()) + 0.5, std::floor(r.bottom()) + 0.5);
        path.addRect(QRectF(a, b));
    }
    return path;
}

void paintAnts(QPainter& p, const Selection& s, const QTransform& docToView, int dashOffset)
{
    const QPainterPath path = antsPath(s, docToView);
    if (path.isEmpty())
        return;
    p.save();
    // Without antialiasing the line stays crisp. The black pass is shifted by one dash (5 pixels),
    // so its dashes fill the white pass's gaps.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(antsPen(Qt::white, dashOffset));
    p.drawPath(path);
    p.setPen(antsPen(Qt::black, dashOffset + kAntsDash));
    p.drawPath(path);
    p.restore();
}

QRegion antsRegion(const Selection& s, const QTransform& docToView, const QRect& bounds)
{
    const QPainterPath path = antsPath(s, docToView);
    if (path.isEmpty())
        return {};
    // An outline wholly outside the padded view gives an empty region, so a tick repaints nothing.
    const QRectF padded = QRectF(bounds).adjusted(-kBandPad, -kBandPad, kBandPad, kBandPad);
    if (!path.boundingRect().intersects(padded))
        return {};
    // Walk the outline and cut it into pieces no longer than kBandPiece;
    // each piece's padded box joins the band.
    std::vector<QRect> boxes;
    auto addBox = [&](const QRectF& box) {
        // Each box is rounded out to whole pixels, padded and clipped to `bounds`. Boxes that end
        // up empty are dropped.
        const QRect r = box.toAlignedRect().adjusted(-kBandPad, -kBandPad, kBandPad, kBandPad) & bounds;
        if (!r.isEmpty())
            boxes.push_back(r);
    };
    // A running box as corners, since QRectF::united drops zero-size boxes.
    struct Box {
        QPointF lo, hi;
        void add(QPointF p)
        {
            lo = QPointF(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()));
            hi = QPointF(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()));
        }
        double extent() const { return (hi.x() - lo.x()) + (hi.y() - lo.y()); }
    };
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        if (poly.isEmpty())
            continue;
        Box box{poly.front(), poly.front()};
        for (qsizetype i = 0; i + 1 < poly.size(); ++i) {
            const QPointF a = poly[i], b = poly[i + 1];
            const QRectF seg = QRectF(a, b).normalized().adjusted(-1, -1, 1, 1);
            // A segment whose box, grown by 1, misses the padded view closes the running box and
            // restarts it at the segment's end. Off-screen stretches therefore add no boxes.
            if (!seg.intersects(padded)) {
                addBox(QRectF(box.lo, box.hi));
                box = Box{b, b};
                continue;
            }
            // A segment splits into ceil(length / 24) pieces, capped at 65536. For example, a
            // 100-pixel segment gives 5 pieces of 20.
            const int pieces = std::clamp(int(std::ceil(QLineF(a, b).length() / kBandPiece)), 1, 1 << 16);
            for (int k = 1; k <= pieces; ++k) {
                const QPointF from = a + (b - a) * (double(k - 1) / pieces);
                const QPointF to = a + (b - a) * (double(k) / pieces);
                Box grown = box;
                grown.add(to);
                // Extent is width plus height. When the next piece would push it past 24, the box
                // so far is emitted and a new one starts at that piece. A diagonal edge thus
                // becomes a staircase of small boxes rather than one box covering its whole
                // bounding rectangle.
                if (grown.extent() > kBandPiece) {
                    addBox(QRectF(box.lo, box.hi));
                    box = Box{from, from};
                    box.add(to);
                } else {
                    box = grown;
                }
            }
        }
        // This flushes each subpath's last running box.
        addBox(QRectF(box.lo, box.hi));
    }
    // Pairwise unions keep the cost near n log n for long outlines.
    std::vector<QRegion> parts(boxes.begin(), boxes.end());
    // Each round halves the list: 8 regions become 4, then 2, then 1. An odd last region passes
    // through unchanged.
    while (parts.size() > 1) {
        std::vector<QRegion> next;
        next.reserve(parts.size() / 2 + 1);
        for (size_t i = 0; i < parts.size(); i += 2)
            next.push_back(i + 1 < parts.size() ? parts[i].united(parts[i + 1]) : parts[i]);
        parts = std::move(next);
    }
    return parts.empty() ? QRegion() : parts.front();
}

} // namespace vl
