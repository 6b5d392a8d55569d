// Context2D state: the save/restore stack, transforms, attribute setters with
// the canvas rules for invalid values, the current path and pixel data access.
#include "editor/core/canvas/context2d.h"

#include "editor/core/canvas/context2d_state.h"
#include "editor/core/canvas/css_color.h"

#include <cmath>

namespace vl {

namespace {

// Stops at the first NaN or infinity. The transform methods use it so that one bad argument leaves
// the whole transform unchanged. An empty list counts as finite.
bool allFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

// Keeps the caller's image as the drawing target and converts it to premultiplied ARGB32 before
// anything is drawn or read. It then pushes one default state, so the stack is never empty;
// state() relies on that because it reads back() without a check.
Context2D::Context2D(QImage& target)
    : m_target(target)
{
    ensureFormat();
    m_stack.emplace_back();
}

Context2D::~Context2D() = default;

// The top of the stack is the current state. The stack is never empty: the constructor and reset()
// each push a state, and restore() never pops the last one.
Context2D::State& Context2D::state()
{
    return m_stack.back();
}

const Context2D::State& Context2D::state() const
{
    return m_stack.back();
}

// A null target is left alone. Any other format is converted in place, so pixel reads and writes
// always see the premultiplied layout.
void Context2D::ensureFormat()
{
    if (!m_target.isNull() && m_target.format() != QImage::Format_ARGB32_Premultiplied)
        m_target.convertTo(QImage::Format_ARGB32_Premultiplied);
}

// Pushes a copy of the current state, so later attribute changes touch only the copy until
// restore(). m_path is not part of State, so the current path is neither saved nor restored.
void Context2D::save()
{
    State copy = m_stack.back();
    m_stack.push_back(std::move(copy));
}

void Context2D::restore()
{
    // Calling restore() with nothing saved does nothing, which keeps the base state in place.
    if (m_stack.size() > 1)
        m_stack.pop_back();
}

void Context2D::reset()
{
    // Drops every saved state and the current path, then clears the target to transparent. It does
    // not convert the target's format again.
    m_stack.clear();
    m_stack.emplace_back();
    m_path.clear();
    if (!m_target.isNull())
        m_target.fill(Qt::transparent);
}

// --- transforms ---------------------------------------------------------------

void Context2D::scale(double x, double y)
{
    // QTransform uses row vectors, so new * old applies the new step first, in user space.
    // Example: translate(10, 0) then scale(2, 2) maps the point (1, 0) to (2, 0) and then to (12,
    // 0).
    if (allFinite({x, y}))
        state().transform = QTransform::fromScale(x, y) * state().transform;
}

void Context2D::rotate(double radians)
{
    if (!std::isfinite(radians))
        return;
    const double c = std::cos(radians), s = std::sin(radians);
    // With m11 = c, m12 = s, m21 = -s, the result is x' = c·x − s·y and y' = s·x + c·y. For π/2,
    // the point (1, 0) goes to (0, 1), which is clockwise on a y-down canvas.
    state().transform = QTransform(c, s, -s, c, 0, 0) * state().transform;
}

void Context2D::translate(double x, double y)
{
    if (allFinite({x, y}))
        state().transform = QTransform::fromTranslate(x, y) * state().transform;
}

void Context2D::transform(double a, double b, double c, double d, double e, double f)
{
    if (allFinite({a, b, c, d, e, f}))
        state().transform = QTransform(a, b, c, d, e, f) * state().transform;
}

void Context2D::setTransform(double a, double b, double c, double d, double e, double f)
{
    // Unlike transform(), this replaces the matrix instead of combining with it.
    if (allFinite({a, b, c, d, e, f}))
        state().transform = QTransform(a, b, c, d, e, f);
}

void Context2D::setTransform(const QTransform& t)
{
    // A projective matrix is ignored entirely. An affine one goes through the six-value overload,
    // so the finiteness check still applies.
    if (t.isAffine())
        setTransform(t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy());
}

void Context2D::resetTransform()
{
    state().transform = QTransform();
}

QTransform Context2D::getTransform() const
{
    return state().transform;
}

// --- compositing ----------------------------------------------------------------

void Context2D::setGlobalAlpha(double alpha)
{
    // NaN fails both comparisons. Values outside 0..1 are ignored rather than clamped.
    if (alpha >= 0 && alpha <= 1)
        state().globalAlpha = alpha;
}

double Context2D::globalAlpha() const
{
    return state().globalAlpha;
}

void Context2D::setGlobalCompositeOperation(const QString& name)
{
    // An unknown operation name leaves the current mode unchanged.
    if (const auto op = compositeOpFromName(name.toStdString()))
        state().op = *op;
}

QString Context2D::globalCompositeOperation() const
{
    return QString::fromLatin1(compositeOpName(state().op));
}

CompositeOp Context2D::compositeOperation() const
{
    return state().op;
}

void Context2D::setFilter(const QString& filter)
{
    if (const auto chain = parseFilter(filter)) {
        state().filter = *chain;
        // If parsing fails, both the chain and the text stay as they were. A chain that parses to
        // none is reported as "none", while any other input is kept exactly as given.
        state().filterText = chain->isNone() ? QStringLiteral("none") : filter;
    }
}

QString Context2D::filter() const
{
    return state().filterText;
}

// --- styles ---------------------------------------------------------------------

namespace {

void setColor(CanvasStyle& style, const QColor& color)
{
    if (!color.isValid())
        return;
    // Resetting to a default CanvasStyle sets kind back to Color and releases any gradient or
    // pattern handle the style held. An invalid colour is ignored before this point.
    style = CanvasStyle();
    style.color = color;
}

void setGradient(CanvasStyle& style, const CanvasGradient& gradient)
{
    if (gradient.isNull())
        return;
    // The style keeps the caller's gradient handle. Stops added to that gradient later still show
    // in drawing, and a null gradient is ignored.
    style = CanvasStyle();
    style.kind = CanvasStyle::Kind::Gradient;
    style.gradient = gradient;
}

void setPattern(CanvasStyle& style, const CanvasPattern& pattern)
{
    if (pattern.isNull())
        return;
    // Same as for gradients: the pattern handle is shared, and a null pattern leaves the style
    // untouched.
    style = CanvasStyle();
    style.kind = CanvasStyle::Kind::Pattern;
    style.pattern = pattern;
}

} // namespace

void Context2D::setFillStyle(const QString& cssColor)
{
    // A string that is not a CSS colour leaves the fill style as it was.
    if (const auto c = parseCssColor(cssColor))
        setColor(state().fillStyle, *c);
}

void Context2D::setFillStyle(const QColor& color) { setColor(state().fillStyle, color); }
void Context2D::setFillStyle(const CanvasGradient& gradient) { setGradient(state().fillStyle, gradient); }
void Context2D::setFillStyle(const CanvasPattern& pattern) { setPattern(state().fillStyle, pattern); }

void Context2D::setStrokeStyle(const QString& cssColor)
{
    // As with fill, an unparsable colour changes nothing.
    if (const auto c = parseCssColor(cssColor))
        setColor(state().strokeStyle, *c);
}

void Context2D::setStrokeStyle(const QColor& color) { setColor(state().strokeStyle, color); }
void Context2D::setStrokeStyle(const CanvasGradient& gradient) { setGradient(state().strokeStyle, gradient); }
void Context2D::setStrokeStyle(const CanvasPattern& pattern) { setPattern(state().strokeStyle, pattern); }
const CanvasStyle& Context2D::fillStyle() const { return state().fillStyle; }
const CanvasStyle& Context2D::strokeStyle() const { return state().strokeStyle; }

CanvasGradient Context2D::createLinearGradient(double x0, double y0, double x1, double y1)
{
    return CanvasGradient::linear(x0, y0, x1, y1);
}

CanvasGradient Context2D::createRadialGradient(double x0, double y0, double r0, double x1, double y1, double r1)
{
    return CanvasGradient::radial(x0, y0, r0, x1, y1, r1);
}

CanvasGradient Context2D::createConicGradient(double startAngle, double x, double y)
{
    return CanvasGradient::conic(startAngle, x, y);
}

CanvasPattern Context2D::createPattern(const QImage& image, const QString& repetition)
{
    return CanvasPattern::create(image, repetition);
}

// --- shadows ----------------------------------------------------------------------

void Context2D::setShadowColor(const QString& cssColor)
{
    // An unparsable colour keeps the previous shadow colour.
    if (const auto c = parseCssColor(cssColor))
        state().shadowColor = *c;
}

QColor Context2D::shadowColor() const { return state().shadowColor; }

void Context2D::setShadowBlur(double blur)
{
    // A blur of zero is accepted. A negative or non-finite blur is ignored.
    if (std::isfinite(blur) && blur >= 0)
        state().shadowBlur = blur;
}

double Context2D::shadowBlur() const { return state().shadowBlur; }

void Context2D::setShadowOffsetX(double x)
{
    if (std::isfinite(x))
        state().shadowOffsetX = x;
}

void Context2D::setShadowOffsetY(double y)
{
    if (std::isfinite(y))
        state().shadowOffsetY = y;
}

double Context2D::shadowOffsetX() const { return state().shadowOffsetX; }
double Context2D::shadowOffsetY() const { return state().shadowOffsetY; }

bool Context2D::shadowsDrawn() const
{
    const State& s = state();
    // A shadow needs a colour that is not fully transparent, plus blur or an offset. Example:
    // alpha 0 with blur 10 gives false, and alpha 255 with no blur and zero offsets also gives
    // false.
    return s.shadowColor.alpha() > 0 && (s.shadowBlur > 0 || s.shadowOffsetX != 0 || s.shadowOffsetY != 0);
}

// --- lines ------------------------------------------------------------------------

void Context2D::setLineWidth(double width)
{
    // Zero, negative and non-finite widths are all ignored.
    if (std::isfinite(width) && width > 0)
        state().lineWidth = width;
}

double Context2D::lineWidth() const { return state().lineWidth; }

void Context2D::setLineCap(const QString& cap)
{
    // Names match exactly, including case; any other string keeps the current cap.
    if (cap == QLatin1String("butt"))
        state().lineCap = LineCap::Butt;
    else if (cap == QLatin1String("round"))
        state().lineCap = LineCap::Round;
    else if (cap == QLatin1String("square"))
        state().lineCap = LineCap::Square;
}

QString Context2D::lineCap() const
{
    switch (state().lineCap) {
    case LineCap::Round: return QStringLiteral("round");
    case LineCap::Square: return QStringLiteral("square");
    default: return QStringLiteral("butt");
    }
}

void Context2D::setLineJoin(const QString& join)
{
    // Exact-match names; anything else leaves the join unchanged.
    if (join == QLatin1String("miter"))
        state().lineJoin = LineJoin::Miter;
    else if (join == QLatin1String("round"))
        state().lineJoin = LineJoin::Round;
    else if (join == QLatin1String("bevel"))
        state().lineJoin = LineJoin::Bevel;
}

QString Context2D::lineJoin() const
{
    switch (state().lineJoin) {
    case LineJoin::Round: return QStringLiteral("round");
    case LineJoin::Bevel: return QStringLiteral("bevel");
    default: return QStringLiteral("miter");
    }
}

void Context2D::setMiterLimit(double limit)
{
    // A limit of zero, a negative limit or a non-finite limit is ignored.
    if (std::isfinite(limit) && limit > 0)
        state().miterLimit = limit;
}

double Context2D::miterLimit() const { return state().miterLimit; }

void Context2D::setLineDash(const std::vector<double>& segments)
{
    // One negative or non-finite entry rejects the whole list, and the old dash stays.
    for (double v : segments)
        if (!std::isfinite(v) || v < 0)
            return;
    std::vector<double> dash = segments;
    // An odd-length list is repeated to make it even: [5, 10, 15] becomes [5, 10, 15, 5, 10, 15].
    // An empty list stays empty, which means a solid line.
    if (dash.size() % 2)
        dash.insert(dash.end(), segments.begin(), segments.end());
    state().lineDash = std::move(dash);
}

std::vector<double> Context2D::getLineDash() const { return state().lineDash; }

void Context2D::setLineDashOffset(double offset)
{
    if (std::isfinite(offset))
        state().lineDashOffset = offset;
}

double Context2D::lineDashOffset() const { return state().lineDashOffset; }

// --- the current path ---------------------------------------------------------------
// Points enter the path in device space, mapped by the transform of the moment.

void Context2D::beginPath() { m_path.clear(); }

CanvasPath& Context2D::userPath()
{
    // The mapping is set before every segment, so each point is fixed in device space by the
    // transform in effect when it is added. Changing the transform between lineTo calls moves only
    // later points.
    m_path.setMapping(state().transform);
    return m_path;
}

void Context2D::moveTo(double x, double y) { userPath().moveTo(x, y); }
void Context2D::lineTo(double x, double y) { userPath().lineTo(x, y); }
void Context2D::quadraticCurveTo(double cpx, double cpy, double x, double y) { userPath().quadraticCurveTo(cpx, cpy, x, y); }
void Context2D::bezierCurveTo(double a, double b, double c, double d, double x, double y) { userPath().bezierCurveTo(a, b, c, d, x, y); }
void Context2D::arc(double x, double y, double r, double s, double e, bool ccw) { userPath().arc(x, y, r, s, e, ccw); }
void Context2D::arcTo(double x1, double y1, double x2, double y2, double r) { userPath().arcTo(x1, y1, x2, y2, r); }
void Context2D::ellipse(double x, double y, double rx, double ry, double rot, double s, double e, bool ccw)
{
    userPath().ellipse(x, y, rx, ry, rot, s, e, ccw);
}
void Context2D::rect(double x, double y, double w, double h) { userPath().rect(x, y, w, h); }
void Context2D::roundRect(double x, double y, double w, double h, const std::vector<double>& radii)
{
    userPath().roundRect(x, y, w, h, radii);
}
// closePath adds no new point, so it skips the mapping update.
void Context2D::closePath() { m_path.closePath(); }

// Unknown names give nullopt, and the caller decides what to do with it.
std::optional<Qt::FillRule> Context2D::fillRuleFromName(const QString& name)
{
    if (name == QLatin1String("nonzero"))
        return Qt::WindingFill;
    if (name == QLatin1String("evenodd"))
        return Qt::OddEvenFill;
    return std::nullopt;
}

// --- images -------------------------------------------------------------------------

void Context2D::setImageSmoothingEnabled(bool enabled) { state().smoothing = enabled; }
bool Context2D::imageSmoothingEnabled() const { return state().smoothing; }

void Context2D::setImageSmoothingQuality(const QString& quality)
{
    // Exact-match names; any other quality string is ignored.
    if (quality == QLatin1String("low"))
        state().smoothingQuality = SmoothingQuality::Low;
    else if (quality == QLatin1String("medium"))
        state().smoothingQuality = SmoothingQuality::Medium;
    else if (quality == QLatin1String("high"))
        state().smoothingQuality = SmoothingQuality::High;
}

QString Context2D::imageSmoothingQuality() const
{
    switch (state().smoothingQuality) {
    case SmoothingQuality::Medium: return QStringLiteral("medium");
    case SmoothingQuality::High: return QStringLiteral("high");
    default: return QStringLiteral("low");
    }
}

// --- pixel data -------------------------------------------------------------------

PixelBlock Context2D::createImageData(int w, int h) const
{
    // Negative sizes are taken by magnitude: (-3, 2) gives a 3×2 block.
    return PixelBlock(std::abs(w), std::abs(h));
}

PixelBlock Context2D::getImageData(int x, int y, int w, int h) const
{
    // A negative extent reads the rectangle on the other side of (x, y).
    if (w < 0) {
        // Example: x = 10 and w = -4 become x = 6 and w = 4, which reads columns 6 to 9.
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    return readPixels(m_target, x, y, w, h);
}

void Context2D::putImageData(const PixelBlock& block, int dx, int dy)
{
    putImageData(block, dx, dy, 0, 0, block.width, block.height);
}

void Context2D::putImageData(const PixelBlock& block, int dx, int dy, int dirtyX, int dirtyY, int dirtyW, int dirtyH)
{
    // An empty block writes nothing and does not convert the target.
    if (block.isEmpty())
        return;
    // Converts again before writing, as the constructor does.
    ensureFormat();
    // Negative dirty extents are flipped the same way getImageData flips them.
    if (dirtyW < 0) {
        dirtyX += dirtyW;
        dirtyW = -dirtyW;
    }
    if (dirtyH < 0) {
        dirtyY += dirtyH;
        dirtyH = -dirtyH;
    }
    // The dirty rectangle is clipped to the block. Example: for a 4×4 block, dirty (2, 2, 5, 5)
    // becomes (2, 2, 2, 2), and a dirty rectangle that lies entirely outside ends the call.
    const QRect dirty = QRect(dirtyX, dirtyY, dirtyW, dirtyH) & QRect(0, 0, block.width, block.height);
    if (dirty.isEmpty())
        return;
    // When the dirty rectangle covers the whole block, the block is written directly without a
    // copy.
    if (dirty == QRect(0, 0, block.width, block.height)) {
        writePixels(m_target, block, dx, dy);
        return;
    }
    PixelBlock part(dirty.width(), dirty.height());
    // Copies each dirty row, at 4 bytes per pixel, into a block the size of the dirty area. It is
    // written at dx + dirty.x() and dy + dirty.y(), so the pixels land where a full write would
    // have put them.
    for (int y = 0; y < dirty.height(); ++y)
        std::copy_n(block.at(dirty.x(), dirty.y() + y), size_t(dirty.width()) * 4, part.at(0, y));
    writePixels(m_target, part, dx + dirty.x(), dy + dirty.y());
}

} // namespace vl
