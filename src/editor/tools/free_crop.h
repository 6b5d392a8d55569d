// The free crop ("pen-crop" tool): each press places a corner of a polygon;
// closing it and applying keeps only what lies inside, cut to the
// polygon's box, for the whole document (when the background layer is
// active or there is only one layer) or for the active layer alone.
#pragma once

#include "editor/tools/tool.h"

#include <QPointF>
#include <memory>

class QPainter;

namespace vl {

struct EditorState;
class CommandRegistry;

// A press within this many screen pixels of the first point closes the polygon.
inline constexpr double kPenCropCloseReach = 18;

// Places a point, or closes the polygon when there are more than two and
// the press is within reach of the first. Ignored while closed.
void addPenCropPoint(EditorState& state, QPointF doc);
// Reopens a closed polygon, then drops the last point.
void undoPenCropPoint(EditorState& state);
// Closes the polygon; fewer than three points: "Need at least 3 points to
// close the shape".
void closePenCrop(EditorState& state);
// Crops as described above and records "Free Crop Document" or "Free Crop
// Layer"; fewer than three points or a box under 2 pixels cancels. False
// when nothing changed.
bool applyPenCrop(EditorState& state);
void cancelPenCrop(EditorState& state);
// The option bar's count, hint and buttons for the current polygon.
void updatePenCropUi(EditorState& state);
// The polygon, the darkened outside once closed, the rubber band and the
// numbered points.
void drawPenCropOverlay(QPainter& painter, const QTransform& docToView, const EditorState& state);

// undoPenCropPoint, closePenCrop, applyPenCrop and cancelPenCrop.
void registerFreeCropCommands(CommandRegistry& registry);

std::unique_ptr<Tool> makeFreeCropTool();

} // namespace vl
