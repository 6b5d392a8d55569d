// Guides, grid, snapping, rulers and the status readouts.
#include "editor/tools/guides.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/tools/viewport.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace vl {

namespace {

// Rounds half up, like the rest of the editor's pixel positions.
double roundHalfUp(double v) { return std::floor(v + 0.5); }

} // namespace

// Only the types "v" and "h" are accepted. The range check is written negated so that a NaN
// position fails it too. Duplicate guides at the same spot are not filtered, so each click appends
// one.
bool addGuide(EditorState& state, const QString& type, double docPos)
{
    const bool vertical = type == QLatin1String("v");
    if (!vertical && type != QLatin1String("h"))
        return false;
    const double size = vertical ? state.docW : state.docH;
    if (!(docPos >= 0 && docPos <= size))
        return false;
    // The stored position is rounded half up, so 12.5 becomes 13 and -0.4 becomes 0; the guide
    // list keeps creation order, which snapValue relies on.
    state.guides.push_back({type, roundHalfUp(docPos)});
    state.notify().guidesChanged();
    state.notify().redrawRequested();
    return true;
}

// The horizontal ruler runs along x, so a click on it makes a vertical guide. The result is false
// when the document point lies outside the document on that axis.
bool rulerClick(EditorState& state, Qt::Orientation ruler, QPointF viewPos)
{
    const QPointF doc = screenToDoc(state, viewPos);
    return ruler == Qt::Horizontal ? addGuide(state, QStringLiteral("v"), doc.x())
                                   : addGuide(state, QStringLiteral("h"), doc.y());
}

void clearGuides(EditorState& state)
{
    state.guides.clear();
    state.notify().guidesChanged();
    state.notify().redrawRequested();
}

void toggleGrid(EditorState& state)
{
    state.showGrid = !state.showGrid;
    state.notify().guidesChanged();
    composite(state);
    state.toast(state.showGrid ? QStringLiteral("Grid shown") : QStringLiteral("Grid hidden"));
}

void toggleRulers(EditorState& state)
{
    state.showRulers = !state.showRulers;
    state.notify().rulersChanged();
    state.toast(state.showRulers ? QStringLiteral("Rulers shown") : QStringLiteral("Rulers hidden"));
}

void toggleSnap(EditorState& state)
{
    state.snapEnabled = !state.snapEnabled;
    state.notify().guidesChanged();
    state.toast(state.snapEnabled ? QStringLiteral("Snap to guides enabled")
                                  : QStringLiteral("Snap to guides disabled"));
}

// The first guide of the axis within the threshold wins, even when a later one is closer: with
// threshold 5 and "v" guides at 100 then 103, value 102 snaps to 100. The document edges and
// centre are tried only when at least one guide of any axis exists, so with docW 800 a value of
// 397 becomes 400.
double snapValue(const EditorState& state, double value, const QString& axis)
{
    if (!state.snapEnabled || state.guides.empty())
        return value;
    const double t = state.snapThreshold;
    for (const Guide& g : state.guides)
        if (g.type == axis && std::abs(g.pos - value) < t)
            return g.pos;
    // Any axis other than "v" is measured against the document height.
    const double size = axis == QLatin1String("v") ? state.docW : state.docH;
    if (std::abs(value) < t)
        return 0;
    if (std::abs(value - size) < t)
        return size;
    if (std::abs(value - size / 2) < t)
        return size / 2;
    return value;
}

// Coarser steps at low zoom keep labels apart: zoom 0.1 gives 200, 0.3 gives 100, 1 gives 50 and 3
// gives 20.
int rulerStep(double zoom)
{
    if (zoom < 0.2)
        return 200;
    if (zoom < 0.5)
        return 100;
    if (zoom < 2)
        return 50;
    return 20;
}

// Document value v sits at v * zoom plus the document's screen edge. With zoom 2, edge 30 and step
// 20, the ticks are 0 at 30 and 20 at 70. Ticks off the strip are skipped. Because the loop stops
// before extent, the far edge itself gets no tick.
std::vector<RulerTick> rulerTicks(const EditorState& state, Qt::Orientation ruler, double stripLength)
{
    const bool horizontal = ruler == Qt::Horizontal;
    const QPointF origin = documentOrigin(state);
    const double edge = horizontal ? origin.x() : origin.y();
    const int extent = horizontal ? state.docW : state.docH;
    const int step = rulerStep(state.zoom);
    std::vector<RulerTick> ticks;
    for (int v = 0; v < extent; v += step) {
        const double at = v * state.zoom + edge;
        if (at < 0 || at > stripLength)
            continue;
        ticks.push_back({v, at});
    }
    return ticks;
}

void paintRuler(QPainter& p, const EditorState& state, Qt::Orientation ruler, double length)
{
    const bool horizontal = ruler == Qt::Horizontal;
    const QRectF strip = horizontal ? QRectF(0, 0, length, kRulerThickness) : QRectF(0, 0, kRulerThickness, length);
    p.save();
    p.fillRect(strip, QColor(0x2a, 0x2a, 0x2e));
    const QColor ink(0x7a, 0x7a, 0x82);
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(8);
    p.setFont(font);
    p.setPen(ink);
    for (const RulerTick& t : rulerTicks(state, ruler, length)) {
        const QString label = QString::number(t.value);
        if (horizontal) {
            // Tick marks fill the bottom 6 pixels of the 20-pixel strip, and the label sits just
            // above and right of the mark.
            p.fillRect(QRectF(t.offset, 14, 1, 6), ink);
            p.drawText(QPointF(t.offset + 2, 12), label);
        } else {
            p.fillRect(QRectF(14, t.offset, 6, 1), ink);
            // The nested save confines the translation and the -90 degree turn to this label, so
            // vertical labels read bottom to top beside their tick.
            p.save();
            p.translate(10, t.offset - 2);
            p.rotate(-90);
            p.drawText(QPointF(0, 0), label);
            p.restore();
        }
    }
    p.restore();
}

void paintGuides(QPainter& p, const EditorState& state)
{
    p.save();
    const double w = state.docW, h = state.docH;
    // The gridSize check also keeps the step loops from stalling at zero. Lines sit at x + 0.5 so
    // thin pens land on pixel centres. With gridSize 10, faint lines fall every 10 pixels and
    // stronger ones every 50, drawn over them.
    if (state.showGrid && state.gridSize > 0) {
        auto lines = [&](int every, const QColor& color, double width) {
            p.setPen(QPen(color, width));
            const int stepPx = state.gridSize * every;
            for (int x = 0; x <= state.docW; x += stepPx)
                p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, h));
            for (int y = 0; y <= state.docH; y += stepPx)
                p.drawLine(QPointF(0, y + 0.5), QPointF(w, y + 0.5));
        };
        lines(1, QColor(255, 255, 255, 31), 0.5);
        lines(5, QColor(255, 255, 255, 64), 1);
    }
    // Guides are drawn after the grid so they stay on top of it.
    p.setPen(QPen(QColor(0, 200, 255, 153), 1));
    for (const Guide& g : state.guides) {
        if (g.type == QLatin1String("v"))
            p.drawLine(QPointF(g.pos, 0), QPointF(g.pos, h));
        else
            p.drawLine(QPointF(0, g.pos), QPointF(w, g.pos));
    }
    p.restore();
}

void paintBrushOutline(QPainter& p, const EditorState& state)
{
    if (!state.brushOutlineVisible || state.brushOutlineSize <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Difference blending keeps a light border visible on light and dark pixels.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
    p.setBrush(Qt::NoBrush);
    const double r = state.brushOutlineSize / 2;
    const QRectF box(state.brushOutlinePos - QPointF(r, r), QSizeF(2 * r, 2 * r));
    if (state.pixelArtMode)
        p.drawRect(box);
    else
        p.drawEllipse(box);
    p.restore();
}

QString positionReadout(QPointF doc)
{
    // Adding 0.0 turns a floored -0 into 0.
    return QStringLiteral("X: %1 Y: %2").arg(std::floor(doc.x()) + 0.0, 0, 'f', 0).arg(std::floor(doc.y()) + 0.0, 0, 'f', 0);
}

QString sizeReadout(const EditorState& state)
{
    return QStringLiteral("%1 × %2").arg(state.docW).arg(state.docH);
}

QString zoomReadout(const EditorState& state)
{
    // The percentage is rounded half up: zoom 1.505 gives 150.5 + 0.5, floored to 151, shown as
    // "151%".
    return QStringLiteral("%1%").arg(std::floor(state.zoom * 100 + 0.5), 0, 'f', 0);
}

} // namespace vl
