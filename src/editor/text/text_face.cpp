// Outlines, 3D extrusion and the face fill (solid or gradient).
#include "editor/text/text_effects.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// Maps the extrusion's angle id to a step of one pixel per depth unit, for example "br" to (1, 1)
// and "tl" to (-1, -1); an empty or unknown id falls back to the bottom-right step.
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

// Each outline is the content's coverage grown by twice the outline's size, blended in that
// outline's colour in the painter's draw order, so later entries cover earlier ones.
void drawTextOutlines(Context2D& layer, const TextPainter& text)
{
    for (const TextOutline& o : text.drawOrderOutlines())
        blendMaskColor(layer.target(), text.coverage(2 * o.size), textColor(o.color));
}

// A missing, disabled or non-positive-depth extrusion draws nothing; otherwise the copies run from
// the farthest step k = depth down to k = 1, so each nearer, lighter copy covers the ones behind
// it.
void drawTextExtrusion(Context2D& layer, const TextPainter& text)
{
    const auto& e = text.options().extrusion;
    if (!e || !e->enabled || e->depth <= 0)
        return;
    const QPointF dir = extrusionDirection(e->angle);
    const QColor base = textColor(e->color, QStringLiteral("#333333"));
    const std::vector<TextOutline> outlines = text.drawOrderOutlines();
    // Each step is the content and the outlines in one colour: their union.
    std::optional<TextMask> united;
    const int d = e->depth;
    for (int k = d; k >= 1; --k) {
        // Farther copies are darker: with depth 10, the copy at k = 10 scales the base channels by
        // 0.7 and the one at k = 1 by 0.97.
        const double shade = 1 - (double(k) / d) * 0.3;
        const QColor c(int(std::round(base.red() * shade)), int(std::round(base.green() * shade)),
                       int(std::round(base.blue() * shade)));
        const double ox = dir.x() * k, oy = dir.y() * k;
        // When the offset can be applied as a mask shift, the union of content and outlines is
        // built on the first such step and reused for every later one; otherwise content and
        // outlines are drawn again at the offset.
        if (const auto shift = text.maskShift(ox, oy)) {
            if (!united) {
                united = text.coverage();
                for (const TextOutline& o : outlines)
                    uniteMask(*united, text.coverage(2 * o.size));
            }
            blendMaskColor(layer.target(), *united, c, 1, *shift);
            continue;
        }
        text.content(layer, c, ox, oy);
        for (const TextOutline& o : outlines)
            text.outline(layer, 2 * o.size, c, ox, oy);
    }
}

void drawTextFill(Context2D& layer, const TextPainter& text)
{
    const TextFill& f = text.options().fill;
    // A solid fill falls back to white when its colour is unset.
    if (f.isSolid()) {
        const QColor c = textColor(f.color, QStringLiteral("#ffffff"));
        // With the whole text's mask at hand, from it; else line by line.
        if (text.hasCoverage())
            blendMaskColor(layer.target(), text.coverage(), c);
        else
            text.fillContent(layer, c);
        return;
    }
    // Gradient fills are painted over the whole surface and kept only inside the glyphs, so the
    // gradient spans the surface rather than each line.
    const TextLayout& l = text.layout();
    paintInsideGlyphs(layer, text, [&](Context2D& ctx) {
        const double cx = l.totalW / 2.0, cy = l.totalH / 2.0;
        const double len = std::max(l.totalW, l.totalH);
        CanvasGradient gradient;
        if (f.isLinear()) {
            // The axis runs through the surface centre at `angle` degrees, half the longer side
            // each way: on a 200 by 100 surface at 0 degrees it goes from (0, 50) to (200, 50).
            const double a = f.angle * M_PI / 180;
            const double dx = std::cos(a) * len / 2, dy = std::sin(a) * len / 2;
            gradient = Context2D::createLinearGradient(cx - dx, cy - dy, cx + dx, cy + dy);
        } else {
            // The radial gradient grows from the centre out to half the longer side.
            gradient = Context2D::createRadialGradient(cx, cy, 0, cx, cy, len / 2);
        }
        gradient.addColorStop(0, textColor(f.color1, QStringLiteral("#ffffff")));
        gradient.addColorStop(1, textColor(f.color2, QStringLiteral("#000000")));
        ctx.setFillStyle(gradient);
        ctx.fillRect(0, 0, l.totalW, l.totalH);
    });
}

// Painting happens only on the overlap of the coverage and the surface, and the result is blended
// through the coverage, so nothing outside the glyphs' ink changes; an empty overlap paints
// nothing.
void paintInsideGlyphs(Context2D& layer, const TextPainter& text, const std::function<void(Context2D&)>& paint)
{
    const TextMask& coverage = text.coverage();
    const QRect ink = coverage.rect() & text.surfaceRect();
    if (ink.isEmpty())
        return;
    // Only the glyphs' bounds are painted, in the surface's coordinates.
    QImage inside(ink.size(), QImage::Format_ARGB32_Premultiplied);
    inside.fill(0);
    {
        Context2D ctx(inside);
        // The shift lets `paint` work in surface coordinates while writing into the smaller image:
        // the ink's top-left lands at (0, 0).
        ctx.translate(-ink.x(), -ink.y());
        paint(ctx);
    }
    blendMaskedImage(layer.target(), inside, ink.topLeft(), coverage);
}

} // namespace vl
