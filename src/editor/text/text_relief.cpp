// Bevel / emboss, inner shadow and image fill: what is drawn inside the glyphs.
#include "editor/text/text_effects.h"

#include "editor/core/recent_cache.h"
#include "editor/imaging/kernels/gaussian_blur.h"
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

// Image fills decoded from their data URL, the last few kept: a layer being
// edited renders again on every keystroke with the same image.
QImage decodedImageFill(const QString& dataUrl)
{
    static RecentCache<QImage> kept(4, qsizetype(64) << 20);
    return kept.get(
        dataUrl, [&] { return QImage::fromData(QByteArray::fromBase64(dataUrlPayload(dataUrl))); },
        [](const QImage& image) { return image.sizeInBytes(); });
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
    const double light = pillow ? bd : -bd;
    const auto toward = text.maskShift(light, light), away = text.maskShift(-light, -light);
    // Faded bars over faded glyphs overlap twice as dark; the mask, one
    // shape, would not: with bars the glyphs are drawn as they are.
    const bool bars = text.options().underline || text.options().strikethrough;
    if (toward && away && !bars) {
        // The content moved toward and away from the light, faded, kept where
        // the glyphs are, softened.
        const TextMask& coverage = text.coverage();
        const auto lit = [&](QPoint shift, double alpha) {
            TextMask m = shiftedMask(coverage, shift, text.surfaceRect(),
                                     b->softness > 0 ? gaussianReach(b->softness) : 0);
            multiplyMask(m, coverage);
            scaleMask(m, alpha);
            blurMask(m, b->softness);
            return m;
        };
        blendMaskColor(layer.target(), lit(*toward, raised ? 0.6 : 0.15), Qt::white);
        blendMaskColor(layer.target(), lit(*away, raised ? 0.4 : 0.6), Qt::black);
        return;
    }
    const QImage coverage = textCoverage(text);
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
    if (const auto shift = text.maskShift(-s->x, -s->y)) {
        // Inside the glyphs, where the content moved by (-x, -y) is not.
        const TextMask& coverage = text.coverage();
        TextMask m = shiftedMask(coverage, {}, text.surfaceRect(), s->blur > 0 ? gaussianReach(s->blur) : 0);
        multiplyMask(m, shiftedMask(coverage, *shift, text.surfaceRect()), true);
        blurMask(m, s->blur);
        blendMaskColor(layer.target(), m, textColor(s->color), 0.7);
        return;
    }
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
    const QImage image = decodedImageFill(m->imageData);
    if (image.isNull())
        return;
    const TextLayout& l = text.layout();
    paintInsideGlyphs(layer, text, [&](Context2D& ctx) { ctx.drawImage(image, 0, 0, l.totalW, l.totalH); });
}

} // namespace vl
