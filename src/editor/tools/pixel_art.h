// The pencil's pixel-art drawing: Bresenham lines of square, hard-edged
// stamps on whole pixels, removal of L-shaped corners (pixel-perfect), mirror
// symmetry, the toggles of those options, and the pixel grid overlay.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

namespace vl {

struct EditorState;
class Context2D;

// A single line segment never yields more points than this.
inline constexpr int kMaxLinePoints = 8192;
// The grid appears from this zoom on.
inline constexpr double kPixelGridMinZoom = 4;
inline const QColor kPixelGridColor = QColor(128, 128, 128, 115); // rgba(128,128,128,0.45)

// The pixels of a Bresenham line from `from` to `to`, both included, in
// drawing order; at most kMaxLinePoints.
std::vector<QPoint> bresenhamLine(QPoint from, QPoint to);

// The pixel-art half of drawBrush: stamps squares of side max(1, round(size))
// along the line from round(x0, y0) to round(x1, y1) into `ctx`, mirrored by
// state.symmetry, skipping the point the previous segment ended on and
// removing L-corners when state.pixelPerfect is on. Records the points in
// state.ppStrokePoints. `erase` removes instead of painting. Returns the
// device rectangle touched (within the surface), empty when nothing was.
QRect drawPixelSegment(EditorState& state, Context2D& ctx, double x0, double y0, double x1, double y1,
                       double size, const QString& color, bool erase);

// Flips state.pixelPerfect; toasts "Pixel-perfect ON" / "Pixel-perfect OFF".
void togglePixelPerfect(EditorState& state);
// Flips state.pencilGridEnabled, composites; toasts "Grid ON (zoom in to see)" / "Grid OFF".
void togglePixelGrid(EditorState& state);
// "none", "h" (mirror across the horizontal centre line), "v" (across the
// vertical one) or "both"; anything else is ignored.
void setSymmetry(EditorState& state, const QString& mode);
// Nearest-neighbour view and a square brush outline when enabled; smooth
// view and a round outline otherwise.
void applyPixelVisuals(EditorState& state, bool enabled);

// The pixel grid, in document coordinates (the painter maps document to
// view): while the pencil is active with the grid on and zoom >= 4, a line
// of 1/zoom document pixels (one screen pixel) at every pixel boundary from
// 0 to the width and the height inclusive. Only lines the painter can show
// are drawn.
void paintPixelGrid(QPainter& painter, const EditorState& state);

} // namespace vl
