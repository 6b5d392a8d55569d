// The stages of a text render, in pipeline order. Each paints onto the
// layer surface's context (source-over) from the options and layout the
// painter holds; the warp then reshapes the finished surface.
#pragma once

#include "editor/core/canvas/context2d.h"
#include "editor/text/text_paint.h"

#include <QImage>
#include <functional>

namespace vl {

void drawTextBackground(Context2D& layer, const TextPainter& text);
void drawTextGlow(Context2D& layer, const TextPainter& text);
void drawTextShadows(Context2D& layer, const TextPainter& text);
void drawTextOutlines(Context2D& layer, const TextPainter& text);
void drawTextExtrusion(Context2D& layer, const TextPainter& text);
void drawTextFill(Context2D& layer, const TextPainter& text);
void drawTextBevel(Context2D& layer, const TextPainter& text);
void drawTextInnerShadow(Context2D& layer, const TextPainter& text);
void drawTextImageFill(Context2D& layer, const TextPainter& text);

// The finished surface reshaped by the options' warp; `finished` itself when
// there is none (id "none" or an amount of 0).
QImage warpTextSurface(const QImage& finished, const TextPainter& text);

// Draws `scratch` onto the layer at (0, 0) with blur(blur px) when blur > 0
// and the given alpha.
void drawScratch(Context2D& layer, const QImage& scratch, double blur, double alpha);

// What `paint` draws on the surface (in its coordinates), kept where the
// glyphs are and composited onto the layer.
void paintInsideGlyphs(Context2D& layer, const TextPainter& text, const std::function<void(Context2D&)>& paint);

// `mask` moved by `shift` onto a mask of the surface (cut to it), blurred
// by `blur` px.
TextMask blurredMask(const TextMask& mask, const TextPainter& text, QPoint shift, double blur);

// The text content in white on a fresh surface (the clip of gradient,
// bevel, inner-shadow and image fills).
QImage textCoverage(const TextPainter& text);

// "blur(Npx)".
QString blurFilter(double px);

} // namespace vl
