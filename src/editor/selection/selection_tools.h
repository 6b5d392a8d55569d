// The tools that make the selection: rectangle, ellipse, freehand and
// polygonal lasso, magic wand and quick selection. Each replaces the whole
// selection; the wand and quick selection select the bounding rectangle of
// the region they find.
#pragma once

#include "editor/tools/tool.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

namespace vl {

struct EditorState;

// The polygonal lasso closes on a press nearer than this to its first point
// (document pixels, whatever the zoom), once it has more than two points.
inline constexpr double kPolygonCloseDistance = 10;
// The disc marking the polygon's first point: radius in document pixels, colour.
inline constexpr double kPolygonStartRadius = 5;
inline constexpr const char* kAccentColor = "#4F46E5";

// Selects the bounding rectangle of the region of similar colour around
// document point (x, y) on the active layer: the point is taken into the
// layer's own pixels (layer point), the region is 4-connected with
// |dR| + |dG| + |dB| + |dA| <= 3 * tolerance against the seed pixel, and its
// pixels are mapped back to the document. A point outside the layer's
// pixels, or an empty stack, does nothing. Records no history.
void magicWandSelect(EditorState& state, double x, double y, int tolerance);

// One quick-selection step at document point (x, y): floods the composite
// around the point (colour within 8 x edge of the seed's, within `size`
// pixels; growth continues only inside 80 % of it) into the accumulated
// mask, setting (mode "add") or clearing (mode "sub") what it reaches, then
// selects the mask's bounding rectangle unless that is a single row or
// column. The mask is made anew whenever the document size changes.
void quickSelectAt(EditorState& state, double x, double y, int size, int edge, const QString& mode);

// The unfinished lasso or polygon through `points` (document coordinates):
// a dashed white polyline, 1 screen pixel wide, 4 on 4 off, and for the
// polygon a disc in the accent colour at the first point. Nothing for fewer
// than two points.
void drawLassoPreview(QPainter& painter, const QTransform& docToView, const std::vector<QPointF>& points,
                      bool polygon);
// The document area that preview covers (for the view to repaint).
QRectF lassoPreviewArea(const std::vector<QPointF>& points);

std::unique_ptr<Tool> makeRectSelectTool();
std::unique_ptr<Tool> makeEllipseSelectTool();
std::unique_ptr<Tool> makeLassoTool();
std::unique_ptr<Tool> makePolygonLassoTool();
std::unique_ptr<Tool> makeMagicWandTool();
std::unique_ptr<Tool> makeQuickSelectTool();

} // namespace vl
