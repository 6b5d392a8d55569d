// Outlines, 3D extrusion and the face fill (solid or gradient).
#include "editor/text/text_effects.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

QPointF extrusionDirection(const QString& angle)
{
    static const std::pair<const char*, QPointF> kDirections[] = {
        {"br", {1, 1}}, {"bl", {-1, 1}}, {"tr", {1, -1}}, {"tl", {-1, -1}}, {"b", {0, 1}}, {"r", {1, 0}},
    };
    for (const auto& [id, d] : kDirections)
        if (angle == QLatin1String(id))
            return d;
    return {1, 1};
}

} // namespace

void drawTextOutlines(Context2D& layer, const TextPainter& text)
{
    for (const TextOutline& o : text.drawOrderOutlines())
        text.outline(layer, 2 * o.size, textColor(o.color));
}

void drawTextExtrusion(Context2D& layer, const TextPainter& text)
{
    const auto& e = text.options().extrusion;
    if (!e || !e->enabled || e->depth <= 0)
        return;
    const QPointF dir = extrusionDirection(e->angle);
    const QColor base = textColor(e->color, QStringLiteral("#333333"));
    const std::vector<TextOutline> outlines = text.drawOrderOutlines();
    const int d = e->depth;
    for (int k = d; k >= 1; --k) {
        const double shade = 1 - (double(k) / d) * 0.3;
        const QColor c(int(std::round(base.red() * shade)), int(std::round(base.green() * shade)),
                       int(std::round(base.blue() * shade)));
        const double ox = dir.x() * k, oy = dir.y() * k;
        text.content(layer, c, ox, oy);
        for (const TextOutline& o : outlines)
            text.outline(layer, 2 * o.size, c, ox, oy);
    }
}

void drawTextFill(Context2D& layer, const TextPainter& text)
{
    const TextFill& f = text.options().fill;
    if (f.isSolid()) {
        text.content(layer, textColor(f.color, QStringLiteral("#ffffff")));
        return;
    }
    const TextLayout& l = text.layout();
    const QImage mask = textCoverage(text);
    QImage g = text.surface();
    {
        Context2D ctx(g);
        const double cx = l.totalW / 2.0, cy = l.totalH / 2.0;
        const double len = std::max(l.totalW, l.totalH);
        CanvasGradient gradient;
        if (f.isLinear()) {
            const double a = f.angle * M_PI / 180;
            const double dx = std::cos(a) * len / 2, dy = std::sin(a) * len / 2;
            gradient = Context2D::createLinearGradient(cx - dx, cy - dy, cx + dx, cy + dy);
        } else {
            gradient = Context2D::createRadialGradient(cx, cy, 0, cx, cy, len / 2);
        }
        gradient.addColorStop(0, textColor(f.color1, QStringLiteral("#ffffff")));
        gradient.addColorStop(1, textColor(f.color2, QStringLiteral("#000000")));
        ctx.setFillStyle(gradient);
        ctx.fillRect(0, 0, l.totalW, l.totalH);
        ctx.setGlobalCompositeOperation(QStringLiteral("destination-in"));
        ctx.drawImage(mask, 0, 0);
    }
    layer.drawImage(g, 0, 0);
}

} // namespace vl
