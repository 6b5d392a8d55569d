// Bevel / emboss, inner shadow and image fill: what is drawn inside the glyphs.
#include "editor/text/text_effects.h"

#include "editor/io/project_layer_codec.h"

namespace vl {

namespace {

// `paint` draws on a fresh surface, which is then kept only where the text is.
template <typename Paint>
QImage clippedToText(const TextPainter& text, const QImage& coverage, Paint paint)
{
    QImage s = text.surface();
    Context2D ctx(s);
    paint(ctx);
    ctx.setGlobalAlpha(1);
    ctx.setGlobalCompositeOperation(QStringLiteral("destination-in"));
    ctx.drawImage(coverage, 0, 0);
    return s;
}

} // namespace

void drawTextBevel(Context2D& layer, const TextPainter& text)
{
    const auto& b = text.options().bevel;
    if (!b || !b->enabled)
        return;
    const double bd = b->depth;
    const bool raised = b->style != QLatin1String("sunken");
    const bool pillow = b->style == QLatin1String("pillow");
    const QImage coverage = textCoverage(text);
    const double light = pillow ? bd : -bd;
    const QImage highlight = clippedToText(text, coverage, [&](Context2D& ctx) {
        ctx.setGlobalAlpha(raised ? 0.6 : 0.15);
        text.content(ctx, Qt::white, light, light);
    });
    drawScratch(layer, highlight, b->softness, 1);
    const QImage shade = clippedToText(text, coverage, [&](Context2D& ctx) {
        ctx.setGlobalAlpha(raised ? 0.4 : 0.6);
        text.content(ctx, Qt::black, -light, -light);
    });
    drawScratch(layer, shade, b->softness, 1);
}

void drawTextInnerShadow(Context2D& layer, const TextPainter& text)
{
    const auto& s = text.options().innerShadow;
    if (!s || !s->enabled)
        return;
    const TextLayout& l = text.layout();
    QImage surface = text.surface();
    {
        Context2D ctx(surface);
        ctx.setFillStyle(textColor(s->color));
        ctx.fillRect(0, 0, l.totalW, l.totalH);
        ctx.setGlobalCompositeOperation(QStringLiteral("destination-out"));
        text.content(ctx, Qt::white, -s->x, -s->y);
        ctx.setGlobalCompositeOperation(QStringLiteral("destination-in"));
        text.content(ctx, Qt::white);
    }
    drawScratch(layer, surface, s->blur, 0.7);
}

void drawTextImageFill(Context2D& layer, const TextPainter& text)
{
    const auto& m = text.options().mask;
    if (!m || !m->enabled || m->imageData.isEmpty())
        return;
    const QImage image = QImage::fromData(QByteArray::fromBase64(dataUrlPayload(m->imageData)));
    if (image.isNull())
        return;
    const TextLayout& l = text.layout();
    const QImage coverage = textCoverage(text);
    const QImage filled = clippedToText(text, coverage, [&](Context2D& ctx) {
        ctx.drawImage(image, 0, 0, l.totalW, l.totalH);
    });
    layer.drawImage(filled, 0, 0);
}

} // namespace vl
