// Where a text layer's lines go: the font shorthand, the lines (line feeds,
// vertical stacking, wrapping in a box), their advance widths, the margin the
// effects need and the surface size. Both the renderer and the on-canvas
// editor place text with this, so they agree at every zoom.
#pragma once

#include "editor/core/canvas/canvas_text.h"
#include "editor/text/text_options.h"

#include <QFontMetricsF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vl {

// "italic bold 24px \"Outfit\"": the options' font as a canvas shorthand.
QString textFontShorthand(const TextOptions& options);

// Advance widths in one font, as the canvas's measureText reports them.
class TextMeasurer {
public:
    explicit TextMeasurer(const QString& fontShorthand);
    double width(const QString& text) const;
    // Each character's advance plus `spacing`, less one spacing; the plain
    // advance when the spacing is 0.
    double spacedWidth(const QString& text, double spacing) const;
    const TextStyle& style() const { return m_style; }
    // Actual ascent and descent of `sample` above / below the alphabetic baseline.
    TextMetrics metrics(const QString& sample) const;

private:
    TextStyle m_style;
    QFontMetricsF m_metrics;
};

// The characters of `text` one by one, surrogate pairs kept together.
QStringList textCharacters(const QString& text);

// Greedy word wrap of one line into lines no wider than `maxWidth` (words
// split at single blanks; a word wider than the box is broken into chunks).
QStringList wrapTextLine(const QString& line, double maxWidth, const std::function<double(const QString&)>& width);

// The lines a text makes: line feeds, vertical stacking, then wrapping.
QStringList textLines(const TextOptions& options, const TextMeasurer& measure);

struct TextLayout {
    QString font;
    QStringList lines;
    std::vector<double> widths;
    double size = 24;
    double lineH = 1.3; // line height as a multiple of size
    double maxW = 0;
    double maxOutline = 0;
    double effectPad = 10;
    double extraTop = 0;
    double extraBottom = 0;
    double textH = 0;
    int totalW = 1;
    int totalH = 1;
    QString align;

    // The left of line i and the top of its em box on the layer surface.
    double lineX(int i) const;
    double lineY(int i) const;
    // The offset of line i within the widest line.
    double alignOffset(int i) const;
};

TextLayout layoutText(const TextOptions& options);

} // namespace vl
