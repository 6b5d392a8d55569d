// Filling and stroking a text layer's lines.
#include "editor/text/text_paint.h"

#include <algorithm>

namespace vl {

TextPainter::TextPainter(const TextOptions& options, const TextLayout& layout)
    : m_options(options)
    , m_layout(layout)
{
    if (options.letterSpacing == 0)
        return;
    const TextMeasurer measure(layout.font);
    for (const QString& line : layout.lines) {
        std::vector<std::pair<QString, double>> chars;
        for (const QString& c : textCharacters(line))
            chars.emplace_back(c, measure.width(c));
        m_chars.push_back(std::move(chars));
    }
}

QImage TextPainter::surface() const
{
    QImage s(m_layout.totalW, m_layout.totalH, QImage::Format_ARGB32_Premultiplied);
    s.fill(0);
    return s;
}

void TextPainter::prepare(Context2D& ctx) const
{
    ctx.setFont(m_layout.font);
    ctx.setTextBaseline(QStringLiteral("top"));
    ctx.setTextAlign(QStringLiteral("left"));
}

template <typename Draw>
void TextPainter::eachRun(double ox, double oy, Draw draw) const
{
    for (int i = 0; i < int(m_layout.lines.size()); ++i) {
        const double y = m_layout.lineY(i) + oy;
        double x = m_layout.lineX(i) + ox;
        if (m_chars.empty()) {
            draw(m_layout.lines[i], x, y);
            continue;
        }
        for (const auto& [c, advance] : m_chars[size_t(i)]) {
            draw(c, x, y);
            x += advance + m_options.letterSpacing;
        }
    }
}

void TextPainter::content(Context2D& ctx, const QColor& color, double ox, double oy) const
{
    prepare(ctx);
    ctx.setFillStyle(color);
    eachRun(ox, oy, [&](const QString& run, double x, double y) { ctx.fillText(run, x, y); });
    if (!m_options.underline && !m_options.strikethrough)
        return;
    const double size = m_layout.size;
    const double bar = std::max(1.0, size / 16);
    for (int i = 0; i < int(m_layout.lines.size()); ++i) {
        const double x = m_layout.lineX(i) + ox;
        const double y = m_layout.lineY(i) + oy;
        const double w = m_layout.widths[size_t(i)];
        if (m_options.underline)
            ctx.fillRect(x, y + 0.95 * size, w, bar);
        if (m_options.strikethrough)
            ctx.fillRect(x, y + 0.5 * size, w, bar);
    }
}

void TextPainter::outline(Context2D& ctx, double width, const QColor& color, double ox, double oy) const
{
    if (!(width > 0))
        return;
    prepare(ctx);
    ctx.setStrokeStyle(color);
    ctx.setLineWidth(width);
    ctx.setLineJoin(QStringLiteral("round"));
    ctx.setMiterLimit(2);
    eachRun(ox, oy, [&](const QString& run, double x, double y) { ctx.strokeText(run, x, y); });
}

std::vector<TextOutline> TextPainter::drawOrderOutlines() const
{
    std::vector<TextOutline> list;
    for (const TextOutline& o : m_options.outlines)
        if (o.size > 0)
            list.push_back(o);
    std::stable_sort(list.begin(), list.end(),
                     [](const TextOutline& a, const TextOutline& b) { return a.size > b.size; });
    return list;
}

} // namespace vl
