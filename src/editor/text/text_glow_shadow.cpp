// Background highlight, outer glow and drop shadows: what lies beneath the glyphs.
#include "editor/text/text_effects.h"

#include <algorithm>
#include <cmath>

namespace vl {

QString blurFilter(double px)
{
    return QStringLiteral("blur(%1px)").arg(px, 0, 'g', 10);
}

void drawScratch(Context2D& layer, const QImage& scratch, double blur, double alpha)
{
    layer.save();
    if (blur > 0)
        layer.setFilter(blurFilter(blur));
    layer.setGlobalAlpha(std::clamp(alpha, 0.0, 1.0));
    layer.drawImage(scratch, 0, 0);
    layer.restore();
}

QImage textCoverage(const TextPainter& text)
{
    QImage s = text.surface();
    Context2D ctx(s);
    text.content(ctx, Qt::white);
    return s;
}

void drawTextBackground(Context2D& layer, const TextPainter& text)
{
    const auto& bg = text.options().bgFill;
    if (!bg || !bg->enabled)
        return;
    const TextLayout& l = text.layout();
    const double pad = bg->padding;
    const double fillLineH = std::max(l.lineH, 1.15);
    layer.save();
    layer.setFillStyle(textColor(bg->color));
    const auto box = [&](double x, double y, double w, double h, double radius) {
        layer.beginPath();
        if (radius > 0)
            layer.roundRect(x, y, w, h, {radius});
        else
            layer.rect(x, y, w, h);
        layer.fill();
    };
    if (bg->perLine) {
        for (int i = 0; i < int(l.lines.size()); ++i) {
            if (l.lines[i].isEmpty())
                continue;
            const double h = l.size * fillLineH + 0.5 * pad;
            box(l.lineX(i) - pad, l.lineY(i) - 0.5 * pad, l.widths[size_t(i)] + 2 * pad, h,
                std::min(bg->radius, h / 2));
        }
    } else {
        const double top = l.effectPad + l.extraTop - 0.5 * pad;
        const double bottom = l.effectPad + l.extraTop + double(l.lines.size()) * l.size * fillLineH + 0.5 * pad;
        box(l.effectPad - pad, top, l.maxW + 2 * pad, bottom - top, bg->radius);
    }
    layer.restore();
}

void drawTextGlow(Context2D& layer, const TextPainter& text)
{
    const TextGlow& g = text.options().glow;
    if (!g.enabled)
        return;
    QImage s = text.surface();
    {
        Context2D ctx(s);
        const QColor c = textColor(g.color, QStringLiteral("#00ffff"));
        text.content(ctx, c);
        if (g.spread > 0)
            text.outline(ctx, 2 * g.spread, c);
    }
    drawScratch(layer, s, g.blur, 0.6);
    drawScratch(layer, s, g.blur, 0.6);
    drawScratch(layer, s, std::round(0.4 * g.blur), 0.4);
}

void drawTextShadows(Context2D& layer, const TextPainter& text)
{
    const auto& shadows = text.options().shadows;
    const double maxOutline = text.layout().maxOutline;
    for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) {
        // A shadow at 0 % opacity is invisible; nothing to draw.
        if (!(it->opacity > 0))
            continue;
        QImage s = text.surface();
        {
            Context2D ctx(s);
            const QColor c = textColor(it->color);
            text.content(ctx, c, it->offsetX, it->offsetY);
            if (maxOutline > 0)
                text.outline(ctx, maxOutline, c, it->offsetX, it->offsetY);
        }
        drawScratch(layer, s, it->blur, it->opacity / 100);
    }
}

} // namespace vl
