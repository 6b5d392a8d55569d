// The render pipeline of a text layer.
#include "editor/text/text_renderer.h"

#include "editor/text/text_effects.h"
#include "editor/text/text_layout.h"
#include "editor/text/text_options.h"
#include "editor/text/text_paint.h"

#include <algorithm>

namespace vl {

namespace {

// The coverage the stages draw from (0: the content; else outline widths).
std::vector<double> stageMaskWidths(const TextOptions& o, const TextPainter& painter)
{
    // Outlines are recorded as 2 × size because that is the stroke width outline() is given.
    // Example: an outline of size 3 asks for width 6. Duplicates are harmless because
    // prepareCoverage removes them.
    std::vector<double> widths;
    const std::vector<TextOutline> outlines = painter.drawOrderOutlines();
    for (const TextOutline& x : outlines)
        widths.push_back(2 * x.size);
    const auto on = [](const auto& effect) { return effect && effect->enabled; };
    const bool shadows = std::any_of(o.shadows.begin(), o.shadows.end(), [](const TextShadow& s) { return s.opacity > 0; });
    if (o.glow.enabled && o.glow.spread > 0)
        widths.push_back(2 * o.glow.spread);
    // Shadows draw from the layout's widest outline width when it is positive.
    if (shadows && painter.layout().maxOutline > 0)
        widths.push_back(painter.layout().maxOutline);
    // Any stage that uses the plain content coverage adds width 0: glow, shadows, extrusion with
    // depth, a non-solid fill, bevel, inner shadow, or an image fill with data.
    if (o.glow.enabled || shadows || (on(o.extrusion) && o.extrusion->depth > 0) || !o.fill.isSolid() || on(o.bevel)
        || on(o.innerShadow) || (on(o.mask) && !o.mask->imageData.isEmpty()))
        widths.push_back(0);
    return widths;
}

} // namespace

QString textLayerName(const QString& text)
{
    // QString::left counts UTF-16 units, so a text shorter than 16 is used whole.
    return QStringLiteral("Text: ") + text.left(16);
}

bool isTextLayer(const Layer& layer)
{
    return layer.textData.has_value() && !layer.isGroup;
}

Layer renderTextLayer(const QString& text, const QJsonObject& record)
{
    const TextOptions options = resolveTextOptions(text, record);
    const TextLayout layout = layoutText(options);
    const TextPainter painter(options, layout);

    // A warp replaces the surface, which can then live in reused memory; text
    // on a circle is drawn afresh from the glyphs.
    const bool warped = options.warp != QLatin1String("none") && options.warpAmount != 0;
    // Circle text skips every stage below, because circleWarp redraws the glyphs itself.
    const bool circle = warped && options.warp == QLatin1String("circle");
    // A warped render draws into the slot-0 buffer. That memory is reused by the next render on
    // this thread.
    QImage surface = warped ? reusedSurface(0, painter.surfaceRect().size()) : painter.surface();
    if (!surface.isNull() && !circle) {
        // All needed masks are rendered up front, in parallel. The stages then find them through
        // coverage().
        painter.prepareCoverage(stageMaskWidths(options, painter));
        Context2D ctx(surface);
        drawTextBackground(ctx, painter);
        drawTextGlow(ctx, painter);
        drawTextShadows(ctx, painter);
        drawTextOutlines(ctx, painter);
        drawTextExtrusion(ctx, painter);
        drawTextFill(ctx, painter);
        drawTextBevel(ctx, painter);
        drawTextInnerShadow(ctx, painter);
        drawTextImageFill(ctx, painter);
    }
    const QImage finished = surface;
    surface = warpTextSurface(finished, painter);
    // warpTextSurface can hand back the same buffer, either for a zero amount or when the column
    // warp's destination fails to allocate. The copy detaches the layer from slot 0.
    if (warped && surface.constBits() == finished.constBits())
        surface = surface.copy(); // the layer owns its pixels

    Layer layer(textLayerName(text), 1, 1);
    // A null surface leaves the 1 × 1 canvas from the constructor.
    if (!surface.isNull())
        layer.canvas = surface;
    layer.effectPad = layout.effectPad;
    layer.extraTop = layout.extraTop;
    layer.textData = textRecord(options, layout.effectPad, layout.extraTop);
    return layer;
}

void adoptTextRender(Layer& layer, const Layer& rendered)
{
    layer.canvas = rendered.canvas;
    layer.effectPad = rendered.effectPad;
    layer.extraTop = rendered.extraTop;
    layer.textData = rendered.textData;
}

void rerenderTextLayer(Layer& layer, const QJsonObject& changes)
{
    // Keys in `changes` replace those in the stored record.
    QJsonObject options = layer.textData.value_or(QJsonObject());
    for (auto it = changes.begin(); it != changes.end(); ++it)
        options.insert(it.key(), it.value());
    // x and y always come from the layer's current position, overriding any in the record or in
    // the changes.
    options.insert(QStringLiteral("x"), layer.x);
    options.insert(QStringLiteral("y"), layer.y);
    adoptTextRender(layer, renderTextLayer(options.value(QStringLiteral("text")).toString(), options));
}

} // namespace vl
