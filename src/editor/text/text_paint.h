// The two drawing primitives every stage of a text render uses: the text
// content filled in one colour at an offset (with underline and strike
// bars), and the text outline stroked at a width. Surfaces are the layer's
// size; text is placed from the top of the em box.
#pragma once

#include "editor/core/canvas/context2d.h"
#include "editor/text/text_layout.h"
#include "editor/text/text_options.h"

#include <QColor>
#include <QImage>

namespace vl {

class TextPainter {
public:
    TextPainter(const TextOptions& options, const TextLayout& layout);

    const TextOptions& options() const { return m_options; }
    const TextLayout& layout() const { return m_layout; }

    // A transparent surface of the layer's size.
    QImage surface() const;
    // A context on `surface` set up for text (font, baseline "top").
    void prepare(Context2D& ctx) const;

    // The text in `color` at (ox, oy), bars included. Uses the context's
    // global alpha and operator as they are.
    void content(Context2D& ctx, const QColor& color, double ox = 0, double oy = 0) const;
    // The glyph outlines stroked at `width` (round joins, miter limit 2); no bars.
    void outline(Context2D& ctx, double width, const QColor& color, double ox = 0, double oy = 0) const;

    // Outlines of positive size, largest first (equal sizes keep their order).
    std::vector<TextOutline> drawOrderOutlines() const;

private:
    template <typename Draw>
    void eachRun(double ox, double oy, Draw draw) const;

    const TextOptions& m_options;
    const TextLayout& m_layout;
    // Per line, each character's advance (only with letter spacing).
    std::vector<std::vector<std::pair<QString, double>>> m_chars;
};

} // namespace vl
