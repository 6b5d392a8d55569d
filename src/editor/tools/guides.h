// Rulers, guides, the grid, snapping to guides and the status bar readouts of
// the document view. Guides belong to the view, not the document: nothing
// here records history.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <Qt>
#include <vector>

class QPainter;

namespace vl {

struct EditorState;

inline constexpr int kRulerThickness = 20;
inline const QString kStatusHint = QStringLiteral("Space+drag pan · [ ] brush size · \\ compare");

// --- guides ---------------------------------------------------------------------

// Adds a guide at round(pos): "v" (x = pos) when 0 <= pos <= docW, "h"
// (y = pos) when 0 <= pos <= docH. Returns false (and adds nothing) outside.
bool addGuide(EditorState& state, const QString& type, double docPos);
// A click on a ruler at `viewPos` (canvas-area coordinates): the horizontal
// ruler adds a vertical guide at the document x under it, the vertical ruler
// a horizontal guide at the document y.
bool rulerClick(EditorState& state, Qt::Orientation ruler, QPointF viewPos);
void clearGuides(EditorState& state);

// --- grid, rulers, snapping -----------------------------------------------------

void toggleGrid(EditorState& state);
void toggleRulers(EditorState& state);
void toggleSnap(EditorState& state);
// `value` snapped for `axis` "v" (an x against vertical guides) or "h" (a y
// against horizontal guides): first the guides of that axis in creation
// order, then 0, the size and half the size. Unchanged when snapping is off
// or no guide exists at all.
double snapValue(const EditorState& state, double value, const QString& axis);

// Ruler tick step in document pixels for a zoom.
int rulerStep(double zoom);
struct RulerTick {
    int value;     // document pixels
    double offset; // along the strip, canvas-area coordinates
};
// The ticks of the horizontal (x) or vertical (y) ruler that fall on a strip
// of `stripLength` pixels.
std::vector<RulerTick> rulerTicks(const EditorState& state, Qt::Orientation ruler, double stripLength);
// Paints one ruler strip, `length` x kRulerThickness (horizontal) or
// kRulerThickness x `length` (vertical), at the painter's origin.
void paintRuler(QPainter& painter, const EditorState& state, Qt::Orientation ruler, double length);
// Paints the grid (when shown) and the guides in document coordinates.
void paintGuides(QPainter& painter, const EditorState& state);
// Paints the brush outline in canvas-area coordinates when it is visible:
// a circle, or a square in pixel-art mode, in difference blending.
void paintBrushOutline(QPainter& painter, const EditorState& state);

// --- status bar -----------------------------------------------------------------

QString positionReadout(QPointF doc);          // "X: 12 Y: 5" (floored)
QString sizeReadout(const EditorState& state); // "1200 × 800"
QString zoomReadout(const EditorState& state); // "150%"

} // namespace vl
