// Pixel-art lines, stamps, pixel-perfect corners, symmetry, the pencil's
// toggles and the pixel grid.
#include "editor/tools/pixel_art.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vl {

namespace {

// Far beyond any document, small enough that doubling a difference of two
// such values stays inside an int.
constexpr double kCoordLimit = 1 << 24;

// Rounds half up, as the pointer positions are rounded everywhere else in
// the editor (Math.round), and keeps the result in a safe int range.
int roundCoord(double v)
{
    return int(std::clamp(std::floor(v + 0.5), -kCoordLimit, kCoordLimit));
}

bool unitStep(QPoint a, QPoint b)
{
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y()) == 1;
}

} // namespace

std::vector<QPoint> bresenhamLine(QPoint from, QPoint to)
{
    std::vector<QPoint> points;
    int x = from.x(), y = from.y();
    const int dx = std::abs(to.x() - x), dy = std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
    int err = dx - dy;
    points.reserve(size_t(std::min(kMaxLinePoints, std::max(dx, dy) + 1)));
    while (int(points.size()) < kMaxLinePoints) {
        points.emplace_back(x, y);
        if (x == to.x() && y == to.y())
            break;
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
    return points;
}

QRect drawPixelSegment(EditorState& state, Context2D& ctx, double x0, double y0, double x1, double y1,
                       double size, const QString& color, bool erase)
{
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(size))
        return {};
    const int side = std::max(1, roundCoord(std::min(size, 100000.0)));
    const int half = side / 2;
    const int w = state.docW, h = state.docH;
    const bool mirrorH = state.symmetry == QLatin1String("h") || state.symmetry == QLatin1String("both");
    const bool mirrorV = state.symmetry == QLatin1String("v") || state.symmetry == QLatin1String("both");
    const bool mirrorBoth = state.symmetry == QLatin1String("both");

    QRect dirty;
    // One stamp (or its removal) at pixel p and at its mirror images.
    auto stamp = [&](QPoint p, bool remove) {
        ctx.setGlobalCompositeOperation(remove || erase ? QStringLiteral("destination-out")
                                                        : QStringLiteral("source-over"));
        QPoint at[4] = {p};
        int count = 1;
        if (mirrorH)
            at[count++] = QPoint(p.x(), h - 1 - p.y());
        if (mirrorV)
            at[count++] = QPoint(w - 1 - p.x(), p.y());
        if (mirrorBoth)
            at[count++] = QPoint(w - 1 - p.x(), h - 1 - p.y());
        for (int i = 0; i < count; ++i) {
            const QRect square(at[i].x() - half, at[i].y() - half, side, side);
            ctx.fillRect(square.x(), square.y(), side, side);
            dirty |= square;
        }
    };

    ctx.save();
    ctx.setImageSmoothingEnabled(false);
    ctx.setGlobalAlpha(1);
    ctx.setFillStyle(erase ? QStringLiteral("#000000") : color);

    auto& recorded = state.ppStrokePoints;
    for (const QPoint& c : bresenhamLine({roundCoord(x0), roundCoord(y0)}, {roundCoord(x1), roundCoord(y1)})) {
        // Consecutive segments share their end points.
        if (!recorded.empty() && recorded.back() == c)
            continue;
        if (state.pixelPerfect && recorded.size() >= 2) {
            const QPoint a = recorded[recorded.size() - 2], b = recorded.back();
            if (unitStep(a, b) && unitStep(b, c) && std::abs(a.x() - c.x()) == 1 && std::abs(a.y() - c.y()) == 1) {
                stamp(b, true);
                recorded.pop_back();
            }
        }
        recorded.push_back(c);
        stamp(c, false);
    }
    ctx.restore();
    return dirty & QRect(0, 0, ctx.width(), ctx.height());
}

void togglePixelPerfect(EditorState& state)
{
    state.pixelPerfect = !state.pixelPerfect;
    state.toast(state.pixelPerfect ? QStringLiteral("Pixel-perfect ON") : QStringLiteral("Pixel-perfect OFF"));
}

void togglePixelGrid(EditorState& state)
{
    state.pencilGridEnabled = !state.pencilGridEnabled;
    composite(state);
    state.toast(state.pencilGridEnabled ? QStringLiteral("Grid ON (zoom in to see)") : QStringLiteral("Grid OFF"));
}

void setSymmetry(EditorState& state, const QString& mode)
{
    if (mode == QLatin1String("none") || mode == QLatin1String("h") || mode == QLatin1String("v")
        || mode == QLatin1String("both"))
        state.symmetry = mode;
}

void applyPixelVisuals(EditorState& state, bool enabled)
{
    if (state.pixelArtMode == enabled)
        return;
    // The view reads the flag for its magnification filter, the outline
    // painter for its shape.
    state.pixelArtMode = enabled;
    state.notify().brushOutlineChanged();
    composite(state);
}

void paintPixelGrid(QPainter& painter, const EditorState& state)
{
    if (state.tool != QLatin1String("pencil") || !state.pencilGridEnabled || state.zoom < kPixelGridMinZoom)
        return;
    bool invertible = false;
    const QTransform toDoc = painter.transform().inverted(&invertible);
    if (!invertible)
        return;
    // Lines off the painter's area cost time and show nothing; at zoom 4 a
    // large document would otherwise draw thousands of them.
    const QRectF visible = toDoc.mapRect(QRectF(painter.viewport()));
    const int x0 = std::max(0, int(std::floor(std::max(visible.left(), 0.0))));
    const int x1 = int(std::min<double>(state.docW, std::ceil(std::min<double>(visible.right(), state.docW))));
    const int y0 = std::max(0, int(std::floor(std::max(visible.top(), 0.0))));
    const int y1 = int(std::min<double>(state.docH, std::ceil(std::min<double>(visible.bottom(), state.docH))));

    painter.save();
    QPen pen(kPixelGridColor);
    pen.setWidthF(1.0 / state.zoom);
    painter.setPen(pen);
    // One crisp screen pixel per line.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const double w = state.docW, h = state.docH;
    for (int x = x0; x <= x1; ++x)
        painter.drawLine(QPointF(x, 0), QPointF(x, h));
    for (int y = y0; y <= y1; ++y)
        painter.drawLine(QPointF(0, y), QPointF(w, y));
    painter.restore();
}

} // namespace vl
