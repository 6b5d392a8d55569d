// Text layout for the 2D context: a string in a CanvasFont becomes an outline
// path placed by textAlign / textBaseline, squeezed to maxWidth, with
// letterSpacing after every character; and the TextMetrics of measureText.
#pragma once

#include "editor/core/canvas/canvas_font.h"

#include <QPainterPath>
#include <QString>
#include <optional>

namespace vl {

enum class TextAlign { Start, End, Left, Right, Center };
enum class TextBaseline { Top, Hanging, Middle, Alphabetic, Ideographic, Bottom };

std::optional<TextAlign> textAlignFromName(const QString& name);
std::optional<TextBaseline> textBaselineFromName(const QString& name);
QString textAlignName(TextAlign align);
QString textBaselineName(TextBaseline baseline);

struct TextMetrics {
    double width = 0;
    double actualBoundingBoxLeft = 0;
    double actualBoundingBoxRight = 0;
    double actualBoundingBoxAscent = 0;
    double actualBoundingBoxDescent = 0;
    double fontBoundingBoxAscent = 0;
    double fontBoundingBoxDescent = 0;
};

struct TextStyle {
    CanvasFont font = defaultCanvasFont();
    TextAlign align = TextAlign::Start;
    TextBaseline baseline = TextBaseline::Alphabetic;
    double letterSpacing = 0; // px
};

// The outline of `text` in user space, its alignment point at (x, y). A
// maxWidth narrower than the text squeezes it horizontally about that point.
QPainterPath textOutline(const QString& text, const TextStyle& style, double x, double y,
                         std::optional<double> maxWidth = std::nullopt);

TextMetrics measureTextMetrics(const QString& text, const TextStyle& style);

} // namespace vl
