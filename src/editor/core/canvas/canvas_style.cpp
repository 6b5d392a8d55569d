// Gradient and pattern styles and how a path is filled with them.
#include "editor/core/canvas/canvas_style.h"

#include "editor/core/canvas/css_color.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace vl {

namespace {

// Qt keeps one colour per offset, but a canvas gradient may stack stops at one
// offset to make a hard edge. Stops in a run of equal offsets are spread by a
// step far below the resolution of the colour table so that each survives and
// the later one wins beyond the edge.
QGradientStops toQtStops(const std::vector<std::pair<double, QColor>>& stops)
{
    constexpr double eps = 1e-6;
    QGradientStops out;
    size_t i = 0;
    while (i < stops.size()) {
        size_t j = i;
        while (j + 1 < stops.size() && stops[j + 1].first == stops[i].first)
            ++j;
        const double o = stops[i].first;
        const size_t run = j - i;
        const double first = (o + run * eps <= 1.0) ? o : 1.0 - run * eps;
        for (size_t k = i; k <= j; ++k)
            out.append({std::max(0.0, first + double(k - i) * eps), stops[k].second});
        i = j + 1;
    }
    if (out.size() == 1) // one stop paints its colour everywhere
        out = {{0.0, out[0].second}, {1.0, out[0].second}};
    return out;
}

// A brush of `gradient` with the canvas stops. They are interpolated
// unpremultiplied, then premultiplied, as on a canvas; Qt's default
// interpolates premultiplied colours, which lets a translucent stop pull its
// neighbours' hue towards its own.
QBrush gradientBrush(QGradient& gradient, const std::vector<std::pair<double, QColor>>& stops)
{
    gradient.setStops(toQtStops(stops));
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    return QBrush(gradient);
}

} // namespace

CanvasGradient CanvasGradient::linear(double x0, double y0, double x1, double y1)
{
    CanvasGradient g;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return g;
    g.m_data = std::make_shared<Data>();
    g.m_data->kind = Kind::Linear;
    const double p[6] = {x0, y0, x1, y1, 0, 0};
    std::copy(p, p + 6, g.m_data->p);
    return g;
}

CanvasGradient CanvasGradient::radial(double x0, double y0, double r0, double x1, double y1, double r1)
{
    CanvasGradient g;
    const double p[6] = {x0, y0, r0, x1, y1, r1};
    for (double v : p)
        if (!std::isfinite(v))
            return g;
    if (r0 < 0 || r1 < 0)
        return g;
    g.m_data = std::make_shared<Data>();
    g.m_data->kind = Kind::Radial;
    std::copy(p, p + 6, g.m_data->p);
    return g;
}

CanvasGradient CanvasGradient::conic(double startAngle, double x, double y)
{
    CanvasGradient g;
    if (!std::isfinite(startAngle) || !std::isfinite(x) || !std::isfinite(y))
        return g;
    g.m_data = std::make_shared<Data>();
    g.m_data->kind = Kind::Conic;
    const double p[6] = {startAngle, x, y, 0, 0, 0};
    std::copy(p, p + 6, g.m_data->p);
    return g;
}

CanvasGradient::Kind CanvasGradient::kind() const
{
    return m_data ? m_data->kind : Kind::Linear;
}

bool CanvasGradient::addColorStop(double offset, const QString& color)
{
    const std::optional<QColor> c = parseCssColor(color);
    return c && addColorStop(offset, *c);
}

bool CanvasGradient::addColorStop(double offset, const QColor& color)
{
    if (!m_data || !(offset >= 0 && offset <= 1) || !color.isValid())
        return false;
    auto& stops = m_data->stops;
    auto pos = std::upper_bound(stops.begin(), stops.end(), offset,
                                [](double o, const auto& s) { return o < s.first; });
    stops.insert(pos, {offset, color});
    return true;
}

QBrush CanvasGradient::brush(const QTransform& userToDevice) const
{
    if (!m_data || m_data->stops.empty())
        return QBrush(Qt::NoBrush);
    const double* p = m_data->p;
    QBrush result;
    switch (m_data->kind) {
    case Kind::Linear: {
        if (p[0] == p[2] && p[1] == p[3])
            return QBrush(Qt::NoBrush);
        QLinearGradient g(p[0], p[1], p[2], p[3]);
        result = gradientBrush(g, m_data->stops);
        break;
    }
    case Kind::Radial: {
        if (p[0] == p[3] && p[1] == p[4] && p[2] == p[5])
            return QBrush(Qt::NoBrush);
        // Qt's extended radial gradient is the same two-circle cone: offset 0
        // on the focal circle, 1 on the centre circle.
        QRadialGradient g(QPointF(p[3], p[4]), p[5], QPointF(p[0], p[1]), p[2]);
        result = gradientBrush(g, m_data->stops);
        break;
    }
    case Kind::Conic: {
        // Qt's conical gradient runs counter-clockwise on screen; a canvas
        // one clockwise. Mirroring the offsets (t -> 1 - t) turns one into
        // the other; the later of two equal stops must still win past the edge.
        std::vector<std::pair<double, QColor>> mirrored(m_data->stops.rbegin(), m_data->stops.rend());
        for (auto& s : mirrored)
            s.first = 1.0 - s.first;
        QConicalGradient g(QPointF(p[1], p[2]), -p[0] * 180.0 / std::numbers::pi);
        result = gradientBrush(g, mirrored);
        break;
    }
    }
    result.setTransform(userToDevice);
    return result;
}

CanvasPattern CanvasPattern::create(const QImage& image, const QString& repetition)
{
    CanvasPattern pattern;
    Repetition r;
    if (repetition.isEmpty() || repetition == QLatin1String("repeat"))
        r = Repetition::Repeat;
    else if (repetition == QLatin1String("repeat-x"))
        r = Repetition::RepeatX;
    else if (repetition == QLatin1String("repeat-y"))
        r = Repetition::RepeatY;
    else if (repetition == QLatin1String("no-repeat"))
        r = Repetition::NoRepeat;
    else
        return pattern;
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return pattern;
    pattern.m_data = std::make_shared<Data>();
    pattern.m_data->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pattern.m_data->repetition = r;
    return pattern;
}

CanvasPattern::Repetition CanvasPattern::repetition() const
{
    return m_data ? m_data->repetition : Repetition::Repeat;
}

const QImage& CanvasPattern::image() const
{
    static const QImage none;
    return m_data ? m_data->image : none;
}

void CanvasPattern::setTransform(const QTransform& transform)
{
    if (m_data && std::isfinite(transform.m11()) && std::isfinite(transform.m12()) && std::isfinite(transform.m21())
        && std::isfinite(transform.m22()) && std::isfinite(transform.dx()) && std::isfinite(transform.dy()))
        m_data->transform = transform;
}

QTransform CanvasPattern::transform() const
{
    return m_data ? m_data->transform : QTransform();
}

namespace {

// A premultiplied pixel times w/255, each channel rounded.
QRgb scaled(QRgb p, int w)
{
    auto ch = [w](uint32_t c) { return (c * uint32_t(w) + 127) / 255; };
    return (ch(p >> 24) << 24) | (ch((p >> 16) & 0xff) << 16) | (ch((p >> 8) & 0xff) << 8) | ch(p & 0xff);
}

// A pattern that does not tile in some direction: the tiled brush is limited
// to the pattern's strip or tile, then multiplied by the path's coverage.
void fillPartialPattern(QPainter& painter, QImage& image, const QPainterPath& path, const CanvasPattern& pattern,
                        const QTransform& patternToDevice, bool smooth)
{
    bool invertible = false;
    const QTransform toPainterDevice = patternToDevice * painter.transform();
    const QTransform back = toPainterDevice.inverted(&invertible);
    if (!invertible)
        return;
    // How far the strips must reach: the whole image, seen in pattern space.
    const QRectF reach = back.mapRect(QRectF(image.rect())).adjusted(-1, -1, 1, 1);
    const QSizeF size = pattern.image().size();
    QRectF domain(0, 0, size.width(), size.height());
    if (pattern.repetition() == CanvasPattern::Repetition::RepeatX)
        domain = QRectF(reach.left(), 0, reach.width(), size.height());
    else if (pattern.repetition() == CanvasPattern::Repetition::RepeatY)
        domain = QRectF(0, reach.top(), size.width(), reach.height());
    QPainterPath domainPath;
    domainPath.addRect(domain);

    QImage layer(image.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        QBrush brush(pattern.image());
        brush.setTransform(patternToDevice);
        lp.setTransform(painter.transform());
        lp.fillPath(patternToDevice.map(domainPath), brush);
    }
    QImage mask(image.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.setTransform(painter.transform());
        mp.fillPath(path, QColor(0, 0, 0, 255));
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        const uchar* m = mask.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (m[x] == 0 || src[x] == 0)
                continue;
            const QRgb s = m[x] == 255 ? src[x] : scaled(src[x], m[x]);
            dst[x] = s + scaled(dst[x], 255 - qAlpha(s));
        }
    }
}

} // namespace

void fillPathWithStyle(QPainter& painter, QImage& image, const QPainterPath& path,
                       const CanvasStyle& style, const QTransform& userToDevice, bool smooth)
{
    switch (style.kind) {
    case CanvasStyle::Kind::Color:
        painter.fillPath(path, style.color);
        return;
    case CanvasStyle::Kind::Gradient: {
        const QBrush brush = style.gradient.brush(userToDevice);
        if (brush.style() != Qt::NoBrush)
            painter.fillPath(path, brush);
        return;
    }
    case CanvasStyle::Kind::Pattern: {
        if (style.pattern.isNull())
            return;
        const QTransform patternToDevice = style.pattern.transform() * userToDevice;
        if (style.pattern.repetition() == CanvasPattern::Repetition::Repeat) {
            QBrush brush(style.pattern.image());
            brush.setTransform(patternToDevice);
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            painter.fillPath(path, brush);
            painter.restore();
        } else {
            fillPartialPattern(painter, image, path, style.pattern, patternToDevice, smooth);
        }
        return;
    }
    }
}

} // namespace vl
