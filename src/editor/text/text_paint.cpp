// Filling and stroking a text layer's lines.
#include "editor/text/text_paint.h"

#include "editor/core/recent_cache.h"
#include "editor/imaging/kernels/parallel_rows.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// Shifts beyond this are drawn directly rather than from a mask this much
// larger than the surface.
constexpr double kMaxMaskMargin = 64;

// The largest whole-pixel shift the stages ask for.
double largestShift(const TextOptions& o)
{
    // Collects the largest absolute value among the enabled shifts, but only whole numbers up to
    // kMaxMaskMargin count. For example, shadow offsets (3, -5.5) with bevel depth 70 give 3: -5.5
    // is not whole and 70 is over 64. Disabled extrusion, bevel and inner shadow are ignored.
    double reach = 0;
    const auto take = [&](double v) {
        if (std::abs(v) <= kMaxMaskMargin && v == std::floor(v))
            reach = std::max(reach, std::abs(v));
    };
    for (const TextShadow& s : o.shadows)
        take(s.offsetX), take(s.offsetY);
    if (o.extrusion && o.extrusion->enabled)
        take(o.extrusion->depth);
    if (o.bevel && o.bevel->enabled)
        take(o.bevel->depth);
    if (o.innerShadow && o.innerShadow->enabled)
        take(o.innerShadow->x), take(o.innerShadow->y);
    return reach;
}

} // namespace

// Sizes that are empty, above 4096 × 4096 pixels, or asked for with a slot other than 0 or 1 get a
// newly allocated zeroed image. Everything else shares a per-thread buffer.
QImage reusedSurface(int slot, QSize size)
{
    constexpr qsizetype kLargest = qsizetype(4096) * 4096;
    const qsizetype pixels = qsizetype(size.width()) * size.height();
    if (size.isEmpty() || pixels > kLargest || slot < 0 || slot > 1) {
        QImage fresh(size, QImage::Format_ARGB32_Premultiplied);
        fresh.fill(0);
        return fresh;
    }
    // There is one buffer per slot and per thread. Threads drawing coverage at the same time
    // therefore each get their own slot-1 memory.
    thread_local std::vector<uint32_t> buffers[2];
    std::vector<uint32_t>& b = buffers[slot];
    // The buffer only grows. A resize can move it, which leaves any image handed out earlier for
    // this slot pointing at freed memory.
    if (b.size() < size_t(pixels))
        b.resize(size_t(pixels));
    // Only the first `pixels` words are cleared, because the buffer may be longer from an earlier,
    // larger request.
    std::fill_n(b.begin(), pixels, 0u);
    // The image wraps the buffer without owning it. The stride of width × 4 matches one uint32 per
    // ARGB32 pixel.
    return QImage(reinterpret_cast<uchar*>(b.data()), size.width(), size.height(), size.width() * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

// The painter keeps references to `options` and `layout`, so both must outlive it. The margin is
// largestShift truncated to int, which loses nothing because only whole values are taken.
TextPainter::TextPainter(const TextOptions& options, const TextLayout& layout)
    : m_options(options)
    , m_layout(layout)
    , m_margin(int(largestShift(options)))
{
    // With zero letter spacing m_chars stays empty. eachRun and fillContent read that as "draw
    // each line whole".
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

TextPainter::~TextPainter() = default;

// The font is set only when it differs from the one already on the context, which avoids parsing
// it again.
void TextPainter::prepare(Context2D& ctx) const
{
    // Parsing a font resolves its family through the font database.
    if (ctx.font() != m_layout.font)
        ctx.setFont(m_layout.font);
    // eachRun and drawBars place text at lineX/lineY as a top-left corner, which matches only with
    // baseline "top" and align "left".
    ctx.setTextBaseline(QStringLiteral("top"));
    ctx.setTextAlign(QStringLiteral("left"));
}

// Without per-character advances, draw is called once per line. With them it is called once per
// character, and x moves by the measured width plus letterSpacing. Example: lineX 5, "A" 10 wide,
// "B" 8 wide, spacing 2 gives A at 5 and B at 17.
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
    // The bars use the current fill style, which is why the colour is set before this call.
    drawBars(ctx, ox, oy);
}

// Bars are size/16 thick, at least 1 px, and as wide as the line's layout width. Example: size 32
// gives a 2 px bar, underline at y+30.4 and strike at y+16.
void TextPainter::drawBars(Context2D& ctx, double ox, double oy) const
{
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
    // The negated test also rejects NaN and negative widths.
    if (!(width > 0))
        return;
    prepare(ctx);
    ctx.setStrokeStyle(color);
    ctx.setLineWidth(width);
    ctx.setLineJoin(QStringLiteral("round"));
    ctx.setMiterLimit(2);
    eachRun(ox, oy, [&](const QString& run, double x, double y) { ctx.strokeText(run, x, y); });
}

// Widths are matched by exact double equality. A miss renders the mask and appends it; the deque
// keeps earlier references valid.
const TextMask& TextPainter::coverage(double width) const
{
    for (const auto& [w, mask] : m_masks)
        if (w == width)
            return mask;
    m_masks.emplace_back(width, drawCoverage(width));
    return m_masks.back().second;
}

void TextPainter::prepareCoverage(std::vector<double> widths) const
{
    // The widths are sorted descending, duplicates are removed, and any already cached are
    // dropped, so only new masks are rendered.
    std::sort(widths.begin(), widths.end(), std::greater<>());
    widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
    widths.erase(std::remove_if(widths.begin(), widths.end(), [&](double w) { return hasCoverage(w); }), widths.end());
    // Every other one to each half, so that both threads get wide and narrow strokes.
    std::vector<double> order;
    for (int half = 0; half < 2; ++half)
        for (size_t i = size_t(half); i < widths.size(); i += 2)
            order.push_back(widths[i]);
    std::vector<TextMask> made(order.size());
    // Tasks run drawCoverage concurrently, and each writes only its own element of `made`. m_masks
    // is appended to afterwards on this thread, since it is not touched inside the tasks.
    parallelRows(int(order.size()), 1, [&](int a, int b) {
        for (int i = a; i < b; ++i)
            made[size_t(i)] = drawCoverage(order[size_t(i)]);
    });
    for (size_t i = 0; i < order.size(); ++i)
        m_masks.emplace_back(order[i], std::move(made[i]));
}

TextMask TextPainter::drawCoverage(double width) const
{
    // The surface is padded by m_margin on every side and the drawing is offset by the same
    // amount. The mask origin of (-margin, -margin) then puts it back in layer coordinates.
    QImage s = reusedSurface(1, QSize(m_layout.totalW + 2 * m_margin, m_layout.totalH + 2 * m_margin));
    {
        // The context is closed by the inner scope before the surface is read into a mask. The
        // slot-1 buffer must be turned into a mask before the next slot-1 request on this thread.
        Context2D ctx(s);
        if (width > 0)
            outline(ctx, width, Qt::white, m_margin, m_margin);
        else
            content(ctx, Qt::white, m_margin, m_margin);
    }
    return maskFromSurface(s, QPoint(-m_margin, -m_margin));
}

bool TextPainter::hasCoverage(double width) const
{
    return std::any_of(m_masks.begin(), m_masks.end(), [&](const auto& m) { return m.first == width; });
}

void TextPainter::fillContent(Context2D& ctx, const QColor& color) const
{
    // Letter spacing draws character by character: straight onto the surface.
    if (!m_chars.empty() || ctx.compositeOperation() != CompositeOp::SourceOver || ctx.globalAlpha() != 1) {
        // The cached-mask path only handles whole lines blended source-over at full opacity. Every
        // other case draws directly.
        content(ctx, color);
        return;
    }
    prepare(ctx);
    // The fill style serves both the fillText fallback for oversized lines and the bars drawn at
    // the end.
    ctx.setFillStyle(color);
    for (int i = 0; i < int(m_layout.lines.size()); ++i) {
        if (const auto mask = lineCoverage(i))
            blendMaskColor(ctx.target(), *mask, color);
        else
            ctx.fillText(m_layout.lines[i], m_layout.lineX(i), m_layout.lineY(i));
    }
    drawBars(ctx, 0, 0);
}

std::optional<TextMask> TextPainter::lineCoverage(int i) const
{
    const QString& line = m_layout.lines[i];
    const double x = m_layout.lineX(i), y = m_layout.lineY(i);
    // The position is split into a whole-pixel part and a fractional phase. Example: x 12.25 gives
    // whole 12 and phase 0.25. Lines that differ only by whole pixels then share one mask.
    const QPoint whole(int(std::floor(x)), int(std::floor(y)));
    const QPointF phase(x - whole.x(), y - whole.y());
    // Everything the line's pixels depend on: its text, the font and where
    // it falls within a pixel.
    constexpr qsizetype kMaxBytes = qsizetype(16) << 20;
    // The NUL separators stop "ab"+"c" from colliding with "a"+"bc". Seventeen significant digits
    // keep distinct phases apart.
    const QString key = m_layout.font + QChar(0) + line + QChar(0) + QString::number(phase.x(), 'g', 17) + QChar(0)
        + QString::number(phase.y(), 'g', 17);
    // The cache is static, so it is shared by every painter and outlives single renders. It holds
    // at most 512 entries and 16 MiB.
    static RecentCache<TextMask> kept(512, kMaxBytes);
    if (std::optional<TextMask> mask = kept.find(key)) {
        // Cached masks are stored relative to the whole-pixel position, so each hit is moved by
        // `whole`.
        mask->origin += whole;
        return mask;
    }
    TextStyle style = TextMeasurer(m_layout.font).style();
    style.baseline = TextBaseline::Top;
    style.align = TextAlign::Left;
    // The ink box comes from the outline's control points, padded by 2 px so that antialiased
    // edges fit.
    const QRect ink = textOutline(line, style, phase.x(), phase.y()).controlPointRect().toAlignedRect().adjusted(-2, -2, 2, 2);
    // A line too large to keep is drawn straight.
    if (qint64(ink.width()) * ink.height() > kMaxBytes / 4)
        return std::nullopt;
    TextMask mask;
    // An empty ink box, such as for a blank line, still caches an empty mask, so the line is not
    // measured again.
    if (!ink.isEmpty()) {
        QImage s(ink.size(), QImage::Format_ARGB32_Premultiplied);
        s.fill(0);
        {
            Context2D ctx(s);
            prepare(ctx);
            ctx.setFillStyle(Qt::white);
            // Drawing at the phase minus the ink origin puts the ink box's corner at (0, 0) of
            // `s`.
            ctx.fillText(line, phase.x() - ink.x(), phase.y() - ink.y());
        }
        mask = maskFromSurface(s, ink.topLeft());
    }
    // The mask is stored before `whole` is added, keeping the cache independent of position.
    kept.insert(key, mask, mask.alpha.sizeInBytes());
    mask.origin += whole;
    return mask;
}

// Example with margin 3: (2, -3) gives QPoint(2, -3); (2.5, 0) and (4, 0) give nothing.
std::optional<QPoint> TextPainter::maskShift(double ox, double oy) const
{
    const auto fits = [&](double v) { return v == std::floor(v) && std::abs(v) <= m_margin; };
    if (!fits(ox) || !fits(oy))
        return std::nullopt;
    return QPoint(int(ox), int(oy));
}

std::vector<TextOutline> TextPainter::drawOrderOutlines() const
{
    // Non-positive sizes are dropped. The stable sort keeps the original order among equal sizes.
    std::vector<TextOutline> list;
    for (const TextOutline& o : m_options.outlines)
        if (o.size > 0)
            list.push_back(o);
    std::stable_sort(list.begin(), list.end(),
                     [](const TextOutline& a, const TextOutline& b) { return a.size > b.size; });
    return list;
}

} // namespace vl
