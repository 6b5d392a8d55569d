// Lines, widths, effect margin and surface size of a text layer.
#include "editor/text/text_layout.h"

#include "editor/core/size_limits.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// The parsed font is stored in the caller's `parsed`, which must outlive the returned reference;
// an unparsable shorthand gives the default canvas font.
const CanvasFont& fontFor(const QString& shorthand, std::optional<CanvasFont>& parsed)
{
    parsed = parseCanvasFont(shorthand);
    return parsed ? *parsed : defaultCanvasFont();
}

TextStyle styleFor(const QString& shorthand)
{
    std::optional<CanvasFont> parsed;
    TextStyle s;
    s.font = fontFor(shorthand, parsed);
    return s;
}

} // namespace

// Builds a canvas font shorthand: bold, 24 px and DejaVu Sans give `bold 24px "DejaVu Sans"`.
// Quotes and backslashes are stripped so the family stays inside its quotes, and a blank family
// becomes the default family.
QString textFontShorthand(const TextOptions& o)
{
    QString family = o.font;
    family.remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
    if (family.trimmed().isEmpty())
        family = QStringLiteral("Outfit");
    return (o.italic ? QStringLiteral("italic ") : QString()) + (o.bold ? QStringLiteral("bold ") : QString())
        + QString::number(o.size, 'g', 10) + QStringLiteral("px \"") + family + QLatin1Char('"');
}

TextMeasurer::TextMeasurer(const QString& fontShorthand)
    : m_style(styleFor(fontShorthand))
    , m_metrics(m_style.font.font)
{
}

double TextMeasurer::width(const QString& text) const
{
    QString prepared = text;
    prepared.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // Tabs are measured as spaces, and the advance is scaled by the parsed font's scale.
    return m_metrics.horizontalAdvance(prepared) * m_style.font.scale;
}

// Spacing goes only between characters: "abc" with spacing 2 measures each character alone and
// adds 4, so kerning between them is not counted; empty text is 0.
double TextMeasurer::spacedWidth(const QString& text, double spacing) const
{
    if (spacing == 0)
        return width(text);
    const QStringList chars = textCharacters(text);
    double w = 0;
    for (const QString& c : chars)
        w += width(c) + spacing;
    return chars.isEmpty() ? 0 : w - spacing;
}

TextMetrics TextMeasurer::metrics(const QString& sample) const
{
    return measureTextMetrics(sample, m_style);
}

// Surrogate pairs stay together as one entry so characters outside the basic plane are never
// split; a lone surrogate becomes its own entry.
QStringList textCharacters(const QString& text)
{
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out << text.mid(i, 2);
            ++i;
        } else {
            out << QString(text[i]);
        }
    }
    return out;
}

// Greedy wrap on spaces; an empty line stays one empty line so blank lines keep their place.
QStringList wrapTextLine(const QString& line, double maxWidth, const std::function<double(const QString&)>& width)
{
    QStringList out;
    if (line.isEmpty()) {
        out << QString();
        return out;
    }
    // A line's width is taken as its words' widths plus a space between each,
    // and measured whole only when that sum lies near the box: kerning and
    // shaping at the spaces move it by less than `junction` per space.
    const double space = width(QStringLiteral(" "));
    const double junction = std::max(1.0, space);
    QString current;
    double currentW = 0, currentError = 0;
    for (const QString& word : line.split(QLatin1Char(' '))) {
        const double wordW = width(word);
        // A word wider than the box is broken into character chunks that each fit (a single
        // character always goes in), and its last chunk becomes the line that following words
        // join.
        if (wordW > maxWidth) {
            if (!current.isEmpty())
                out << current;
            QString chunk;
            for (const QString& c : textCharacters(word)) {
                if (!chunk.isEmpty() && width(chunk + c) > maxWidth) {
                    out << chunk;
                    chunk.clear();
                }
                chunk += c;
            }
            current = chunk;
            currentW = width(current);
            currentError = 0;
            continue;
        }
        QString tried;
        double triedW = wordW, triedError = 0;
        if (current.isEmpty()) {
            tried = word;
        } else {
            tried = current + QLatin1Char(' ') + word;
            triedW = currentW + space + wordW;
            triedError = currentError + junction;
            // The estimate is replaced by a real measurement only when it lies within the
            // accumulated error of the limit: with a limit of 100, an estimate of 97 and an error
            // of 4 the joined text is measured, while an estimate of 90 is trusted.
            if (std::abs(triedW - maxWidth) <= triedError) {
                triedW = width(tried);
                triedError = 0;
            }
        }
        // When `current` is empty, a word is never pushed to a new line, so each output line holds
        // at least one word.
        if (triedW > maxWidth && !current.isEmpty()) {
            out << current;
            current = word;
            currentW = wordW;
            currentError = 0;
        } else {
            current = tried;
            currentW = triedW;
            currentError = triedError;
        }
    }
    if (!current.isEmpty())
        out << current;
    return out;
}

QStringList textLines(const TextOptions& o, const TextMeasurer& measure)
{
    // Vertical text drops the newlines and puts each character on its own line; wrapping applies
    // only with a positive box width.
    QStringList raw = o.text.split(QLatin1Char('\n'));
    if (o.vertical) {
        QString joined = o.text;
        joined.remove(QLatin1Char('\n'));
        raw = textCharacters(joined);
    }
    if (!(o.boxWidth > 0))
        return raw;
    QStringList lines;
    const auto width = [&](const QString& s) { return measure.width(s); };
    for (const QString& line : raw)
        lines << wrapTextLine(line, o.boxWidth, width);
    return lines;
}

// Offset of line `i` inside the widest line: a 60-wide line in a 100-wide block moves 20 when
// centred and 40 when right-aligned.
double TextLayout::alignOffset(int i) const
{
    const double w = widths[size_t(i)];
    if (align == QLatin1String("center"))
        return (maxW - w) / 2;
    if (align == QLatin1String("right"))
        return maxW - w;
    return 0;
}

double TextLayout::lineX(int i) const { return effectPad + alignOffset(i); }

double TextLayout::lineY(int i) const { return effectPad + extraTop + i * size * lineH; }

TextLayout layoutText(const TextOptions& o)
{
    TextLayout l;
    l.font = textFontShorthand(o);
    l.size = o.size;
    l.lineH = o.lineHeight / 100;
    l.align = o.align;
    const TextMeasurer measure(l.font);
    l.lines = textLines(o, measure);
    for (const QString& line : l.lines) {
        double w = measure.spacedWidth(line, o.letterSpacing);
        // An empty line still gets 0.3 times the size as its width, so it keeps room in the layout
        // and in alignment.
        if (!(w > 0))
            w = 0.3 * o.size;
        l.widths.push_back(w);
        l.maxW = std::max(l.maxW, w);
    }

    for (const TextOutline& x : o.outlines)
        l.maxOutline = std::max(l.maxOutline, x.size);
    double maxShadow = 0;
    for (const TextShadow& s : o.shadows)
        maxShadow = std::max({maxShadow, std::abs(s.offsetX) + s.blur + 5, std::abs(s.offsetY) + s.blur + 5});
    const double glowExtent = o.glow.enabled ? o.glow.blur + o.glow.spread + 5 : 0;
    // The margin covers the largest effect reach, at least 10: outlines of size 3 need 10, and a
    // shadow offset (8, 4) with blur 6 needs 8 + 6 + 5 = 19, so the margin is 19.
    l.effectPad = std::max({10.0, 2 * l.maxOutline + 4, maxShadow, glowExtent});

    const TextMetrics m = measure.metrics(QStringLiteral("ABCDghjklyÁ|"));
    const double descent = m.actualBoundingBoxDescent > 0 ? m.actualBoundingBoxDescent : 0.2 * o.size;
    // Room above the first line for glyphs rising past 0.85 times the size, plus 0.15 times the
    // size: at size 40 with an ascent of 38, ceil(4 + 6) = 10.
    l.extraTop = std::ceil(std::max(0.0, m.actualBoundingBoxAscent - 0.85 * o.size) + 0.15 * o.size);
    l.extraBottom = std::ceil(std::max(0.35 * o.size, descent));
    l.textH = std::ceil(double(l.lines.size()) * o.size * l.lineH + l.extraTop + l.extraBottom);

    // Boxed text sizes the surface from the box, not from the measured text.
    const double baseW = o.boxWidth > 0 ? o.boxWidth : l.maxW;
    const double baseH = o.boxHeight > 0 ? o.boxHeight : l.textH;
    const double w = std::ceil(baseW + 2 * l.effectPad + 4);
    const double h = std::ceil(baseH + 2 * l.effectPad);
    // Within the layer limits; what lies beyond is clipped.
    l.totalW = int(std::clamp(w, 1.0, double(kMaxLayerSide)));
    l.totalH = int(std::clamp(h, 1.0, double(kMaxLayerSide)));
    return l;
}

} // namespace vl
