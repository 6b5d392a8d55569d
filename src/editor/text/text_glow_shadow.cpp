// Background highlight, outer glow and drop shadows: what lies beneath the glyphs.
#include "editor/text/text_effects.h"

#include "editor/imaging/kernels/gaussian_blur.h"

#include <algorithm>
#include <cmath>

namespace vl {

// Up to ten significant digits with no padding: 4 gives "blur(4px)" and 2.5 gives "blur(2.5px)".
QString blurFilter(double px)
{
    return QStringLiteral("blur(%1px)").arg(px, 0, 'g', 10);
}

void drawScratch(Context2D& layer, const QImage& scratch, double blur, double alpha)
{
    // Blurring the scratch itself is the blur filter's result: the filter
    // treats what lies beyond the surface as transparent too.
    QImage blurred = scratch;
    if (blur > 0)
        gaussianBlur(blurred, blur);
    layer.save();
    // Opacity outside 0 to 1 is clamped, and save/restore keeps this alpha from reaching later
    // stages.
    layer.setGlobalAlpha(std::clamp(alpha, 0.0, 1.0));
    layer.drawImage(blurred, 0, 0);
    layer.restore();
}

TextMask blurredMask(const TextMask& mask, const TextPainter& text, QPoint shift, double blur)
{
    // The shifted mask is given the blur's reach as extra room (none without blur), so the blurred
    // edge is not cut at the mask's old bounds.
    TextMask out = shiftedMask(mask, shift, text.surfaceRect(), blur > 0 ? gaussianReach(blur) : 0);
    blurMask(out, blur);
    return out;
}

QImage textCoverage(const TextPainter& text)
{
    QImage s = text.surface();
    Context2D ctx(s);
    text.content(ctx, Qt::white);
    return s;
}

// Either one box behind each non-empty line or one box around the whole block; the padding widens
// a box by `pad` left and right and by half of it above and below.
void drawTextBackground(Context2D& layer, const TextPainter& text)
{
    const auto& bg = text.options().bgFill;
    if (!bg || !bg->enabled)
        return;
    const TextLayout& l = text.layout();
    const double pad = bg->padding;
    // The box height uses at least 1.15 times the size per line: at size 40, padding 8 and line
    // height 100 %, each per-line box is 40 * 1.15 + 4 = 50 high.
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
            // The radius is capped at half the box height, so large radii give a pill shape rather
            // than overlapping corners.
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
    const QColor c = textColor(g.color, QStringLiteral("#00ffff"));
    // A positive spread widens the glow's source to the text united with its coverage grown by
    // twice the spread.
    const TextMask united = g.spread > 0 ? unitedMasks({&text.coverage(), &text.coverage(2 * g.spread)})
                                         : text.coverage();
    // Twice the wide blur, then a tighter one.
    const TextMask wide = blurredMask(united, text, {}, g.blur);
    blendMaskColor(layer.target(), wide, c, 0.6);
    blendMaskColor(layer.target(), wide, c, 0.6);
    blendMaskColor(layer.target(), blurredMask(united, text, {}, std::round(0.4 * g.blur)), c, 0.4);
}

void drawTextShadows(Context2D& layer, const TextPainter& text)
{
    const auto& shadows = text.options().shadows;
    const double maxOutline = text.layout().maxOutline;
    std::optional<TextMask> united;
    // Shadows are drawn from last to first, so the first shadow in the list ends up on top.
    for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) {
        // A shadow at 0 % opacity is invisible; nothing to draw.
        if (!(it->opacity > 0))
            continue;
        if (const auto shift = text.maskShift(it->offsetX, it->offsetY)) {
            // The source mask is built once and includes the widest outline, so shadows fall from
            // the outlined shape.
            if (!united)
                united = maxOutline > 0 ? unitedMasks({&text.coverage(), &text.coverage(maxOutline)}) : text.coverage();
            // Opacity is stored in percent: 50 becomes an alpha of 0.5.
            blendMaskColor(layer.target(), blurredMask(*united, text, *shift, it->blur), textColor(it->color),
                           it->opacity / 100);
            continue;
        }
        // Without a mask shift, the shadow is drawn at its offset on a scratch surface, then
        // blurred and composited.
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
