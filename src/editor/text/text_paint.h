// The two drawing primitives every stage of a text render uses: the text
// content filled in one colour at an offset (with underline and strike
// bars), and the text outline stroked at a width. Surfaces are the layer's
// size; text is placed from the top of the em box.
#pragma once

#include "editor/core/canvas/context2d.h"
#include "editor/text/text_layout.h"
#include "editor/text/text_masks.h"
#include "editor/text/text_options.h"

#include <QColor>
#include <QImage>
#include <deque>
#include <memory>
#include <optional>

namespace vl {

// A transparent premultiplied surface of `size` over memory this thread
// keeps from one render to the next, one buffer per slot (0: the layer
// surface, 1: mask drawing): fresh memory costs a page fault per 4 KiB on
// first write. Valid until the next call for the same slot on this thread;
// large sizes get memory of their own.
QImage reusedSurface(int slot, QSize size);

class TextPainter {
public:
    TextPainter(const TextOptions& options, const TextLayout& layout);
    ~TextPainter();

    const TextOptions& options() const { return m_options; }
    const TextLayout& layout() const { return m_layout; }

    // A transparent surface of the layer's size.
    QImage surface() const;
    // A context on `surface` set up for text (font, baseline "top").
    void prepare(Context2D& ctx) const;

    // The text in `color` at (ox, oy), bars included. Uses the context's
    // global alpha and operator as they are.
    void content(Context2D& ctx, const QColor& color, double ox = 0, double oy = 0) const;
    // content() at offset 0 on the context's surface, each line composited
    // from its coverage, which is kept across renders: a paragraph being
    // edited rasterises only the lines that changed.
    void fillContent(Context2D& ctx, const QColor& color) const;
    // The glyph outlines stroked at `width` (round joins, miter limit 2); no bars.
    void outline(Context2D& ctx, double width, const QColor& color, double ox = 0, double oy = 0) const;

    // Outlines of positive size, largest first (equal sizes keep their order).
    std::vector<TextOutline> drawOrderOutlines() const;

    // Coverage of the content (width 0, bars included) or of the outline
    // stroked at `width`, at offset 0, reaching maskMargin() beyond the
    // surface on every side. Rendered on first use and kept.
    const TextMask& coverage(double width = 0) const;
    bool hasCoverage(double width = 0) const;
    // Renders the coverage of these widths that is not there yet, several at
    // once on the drawing threads.
    void prepareCoverage(std::vector<double> widths) const;
    // The whole-pixel shift that stands for drawing at (ox, oy), when the
    // masks can serve it: whole numbers within the margin.
    std::optional<QPoint> maskShift(double ox, double oy) const;
    QRect surfaceRect() const { return QRect(0, 0, m_layout.totalW, m_layout.totalH); }

private:
    template <typename Draw>
    void eachRun(double ox, double oy, Draw draw) const;
    void drawBars(Context2D& ctx, double ox, double oy) const;
    // Line i's coverage, placed where the line goes; nothing for a line too
    // large to keep.
    std::optional<TextMask> lineCoverage(int i) const;
    TextMask drawCoverage(double width) const;

    const TextOptions& m_options;
    const TextLayout& m_layout;
    // Per line, each character's advance (only with letter spacing).
    std::vector<std::vector<std::pair<QString, double>>> m_chars;
    int m_margin = 0;
    // A deque: references handed out stay valid as masks are added.
    mutable std::deque<std::pair<double, TextMask>> m_masks;
};

} // namespace vl
