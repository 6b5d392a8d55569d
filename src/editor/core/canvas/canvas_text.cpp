// Text as outlines: alignment, baselines from the em box and the font's metrics,
// letter spacing, maxWidth squeezing, metrics; and the context's text
// attributes, fillText, strokeText and measureText, which draw those outlines
// like any path.
#include "editor/core/canvas/canvas_text.h"

#include "editor/core/canvas/canvas_stroke.h"
#include "editor/core/canvas/context2d.h"
#include "editor/core/canvas/context2d_state.h"

#include "editor/core/recent_cache.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <cmath>

namespace vl {

namespace {

const std::pair<TextAlign, const char*> kAligns[] = {
    {TextAlign::Start, "start"}, {TextAlign::End, "end"}, {TextAlign::Left, "left"},
    {TextAlign::Right, "right"}, {TextAlign::Center, "center"},
};
const std::pair<TextBaseline, const char*> kBaselines[] = {
    {TextBaseline::Top, "top"}, {TextBaseline::Hanging, "hanging"}, {TextBaseline::Middle, "middle"},
    {TextBaseline::Alphabetic, "alphabetic"}, {TextBaseline::Ideographic, "ideographic"},
    {TextBaseline::Bottom, "bottom"},
};

// The canvas text preparation: every ASCII whitespace character becomes a space.
QString prepareText(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\f') || c == QLatin1Char('\r')
            || c == QChar(0x0b))
            c = QLatin1Char(' ');
    return out;
}

struct Layout {
    QPainterPath glyphs; // at the alphabetic baseline, starting at x = 0, in CSS pixels
    double advance = 0;
    double ascent = 0;   // the font's
    double descent = 0;
    double emAscent = 0; // the em box's, above and below the baseline
    double emDescent = 0;
};

Layout layoutUncached(const QString& text, const TextStyle& style);

Layout layout(const QString& text, const TextStyle& style)
{
    const CanvasFont& f = style.font;
    if (f.sizePx <= 0)
        return Layout();
    // Layouts of recent strings: a text being edited, or drawn again in every
    // frame or in several passes (fill, outlines, shadows), is shaped and its
    // glyph outlines loaded once. The key holds everything a layout reads;
    // the installed fonts do not change while the program runs.
    static RecentCache<Layout> cache(256, qsizetype(1) << 20); // path elements: about 24 MB
    const QString key = text + QChar(0) + f.font.toString() + QChar(0) + f.font.families().join(QChar(1)) + QChar(0)
        + QString::number(int(f.font.hintingPreference())) + QChar(0) + QString::number(f.font.kerning())
        + QChar(0) + QString::number(f.scale, 'g', 17) + QChar(0) + QString::number(f.sizePx, 'g', 17) + QChar(0)
        + QString::number(f.emAscent, 'g', 17) + QChar(0) + QString::number(style.letterSpacing, 'g', 17);
    return cache.get(
        key,
        [&] {
            Layout l = layoutUncached(text, style);
            // A path computes its bounds on first use; done here, before the
            // path is shared, later uses on any thread only read them.
            l.glyphs.boundingRect();
            l.glyphs.controlPointRect();
            return l;
        },
        [](const Layout& l) { return qsizetype(l.glyphs.elementCount()); });
}

Layout layoutUncached(const QString& text, const TextStyle& style)
{
    Layout l;
    const CanvasFont& f = style.font;
    QFont font = f.font;
    // The font is built at a whole pixel size and scaled; spacing is given at that size.
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing / f.scale);
    const QFontMetricsF metrics(font);
    const QString prepared = prepareText(text);
    l.advance = metrics.horizontalAdvance(prepared) * f.scale;
    l.ascent = metrics.ascent() * f.scale;
    l.descent = metrics.descent() * f.scale;
    l.emAscent = f.sizePx * f.emAscent;
    l.emDescent = f.sizePx - l.emAscent;
    QPainterPath path;
    path.addText(0, 0, font, prepared);
    l.glyphs = f.scale == 1 ? path : QTransform::fromScale(f.scale, f.scale).map(path);
    return l;
}

double alignOffset(TextAlign align, double advance)
{
    switch (align) {
    case TextAlign::Right:
    case TextAlign::End:
        return -advance;
    case TextAlign::Center:
        return -advance / 2;
    default:
        return 0; // start and left, for left-to-right text
    }
}

// How far below the given y the alphabetic baseline lies. Top, middle and
// bottom are the em box's top, middle and bottom; the hanging baseline, which
// fonts seldom give, is placed at 80% of the em box's ascent; ideographic is
// the font's descent.
double baselineOffset(TextBaseline baseline, const Layout& l)
{
    switch (baseline) {
    case TextBaseline::Top: return l.emAscent;
    case TextBaseline::Hanging: return l.emAscent * 0.8;
    case TextBaseline::Middle: return (l.emAscent - l.emDescent) / 2;
    case TextBaseline::Ideographic: return -l.descent;
    case TextBaseline::Bottom: return -l.emDescent;
    default: return 0;
    }
}

} // namespace

std::optional<TextAlign> textAlignFromName(const QString& name)
{
    for (const auto& [value, text] : kAligns)
        if (name == QLatin1String(text))
            return value;
    return std::nullopt;
}

std::optional<TextBaseline> textBaselineFromName(const QString& name)
{
    for (const auto& [value, text] : kBaselines)
        if (name == QLatin1String(text))
            return value;
    return std::nullopt;
}

QString textAlignName(TextAlign align)
{
    for (const auto& [value, text] : kAligns)
        if (value == align)
            return QLatin1String(text);
    return QStringLiteral("start");
}

QString textBaselineName(TextBaseline baseline)
{
    for (const auto& [value, text] : kBaselines)
        if (value == baseline)
            return QLatin1String(text);
    return QStringLiteral("alphabetic");
}

QPainterPath textOutline(const QString& text, const TextStyle& style, double x, double y,
                         std::optional<double> maxWidth)
{
    if (maxWidth && !(*maxWidth > 0))
        return QPainterPath();
    const Layout l = layout(text, style);
    if (l.glyphs.isEmpty())
        return QPainterPath();
    const double squeeze = (maxWidth && l.advance > *maxWidth) ? *maxWidth / l.advance : 1.0;
    QTransform t = QTransform::fromTranslate(alignOffset(style.align, l.advance),
                                             baselineOffset(style.baseline, l));
    t *= QTransform::fromScale(squeeze, 1);
    t *= QTransform::fromTranslate(x, y);
    return t.map(l.glyphs);
}

TextMetrics measureTextMetrics(const QString& text, const TextStyle& style)
{
    const Layout l = layout(text, style);
    TextMetrics m;
    m.width = l.advance;
    const double dx = alignOffset(style.align, l.advance);
    const double dy = baselineOffset(style.baseline, l);
    m.fontBoundingBoxAscent = l.ascent - dy;
    m.fontBoundingBoxDescent = l.descent + dy;
    const QRectF ink = l.glyphs.boundingRect();
    if (!ink.isEmpty()) {
        m.actualBoundingBoxLeft = -(dx + ink.left());
        m.actualBoundingBoxRight = dx + ink.right();
        m.actualBoundingBoxAscent = -(dy + ink.top());
        m.actualBoundingBoxDescent = dy + ink.bottom();
    }
    return m;
}

// --- text attributes ------------------------------------------------------------------

void Context2D::setFont(const QString& shorthand)
{
    if (auto f = parseCanvasFont(shorthand)) {
        state().text.font = std::move(*f);
        // An em-based letter spacing follows the font size.
        setLetterSpacing(state().letterSpacingText);
    }
}

QString Context2D::font() const { return state().text.font.css; }
const CanvasFont& Context2D::canvasFont() const { return state().text.font; }

void Context2D::setTextAlign(const QString& align)
{
    if (const auto a = textAlignFromName(align))
        state().text.align = *a;
}

QString Context2D::textAlign() const { return textAlignName(state().text.align); }

void Context2D::setTextBaseline(const QString& baseline)
{
    if (const auto b = textBaselineFromName(baseline))
        state().text.baseline = *b;
}

QString Context2D::textBaseline() const { return textBaselineName(state().text.baseline); }

void Context2D::setLetterSpacing(const QString& spacing)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)(px|em|rem|pt)?\\s*$"));
    const QRegularExpressionMatch m = re.match(spacing.toLower());
    if (!m.hasMatch())
        return;
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    if (unit.isEmpty() && v != 0)
        return;
    double px = v;
    if (unit == QLatin1String("em"))
        px = v * state().text.font.sizePx;
    else if (unit == QLatin1String("rem"))
        px = v * 16;
    else if (unit == QLatin1String("pt"))
        px = v * 96.0 / 72.0;
    if (!std::isfinite(px))
        return;
    state().text.letterSpacing = px;
    state().letterSpacingText = spacing.trimmed();
}

QString Context2D::letterSpacing() const { return state().letterSpacingText; }

// --- the context's text operations ----------------------------------------------------

void Context2D::drawText(const QString& text, double x, double y, std::optional<double> maxWidth, bool stroke)
{
    if (!std::isfinite(x) || !std::isfinite(y) || (maxWidth && !std::isfinite(*maxWidth)))
        return;
    const QPainterPath outline = textOutline(text, state().text, x, y, maxWidth);
    const QPainterPath device = state().transform.map(outline);
    if (stroke)
        fillDevicePath(strokeOutline(device, subpathsClosedWhereEndsMeet(device)), state().strokeStyle);
    else
        fillDevicePath(device, state().fillStyle);
}

void Context2D::fillText(const QString& text, double x, double y, std::optional<double> maxWidth)
{
    drawText(text, x, y, maxWidth, false);
}

void Context2D::strokeText(const QString& text, double x, double y, std::optional<double> maxWidth)
{
    drawText(text, x, y, maxWidth, true);
}

TextMetrics Context2D::measureText(const QString& text) const
{
    return measureTextMetrics(text, state().text);
}

} // namespace vl
