// The straighten tool: a line drawn along something that should be level
// or upright turns the whole document so that it is. The document grows to
// hold every rotated corner; uncovered corners are transparent.
#pragma once

#include "editor/tools/tool.h"

#include <QPointF>
#include <memory>

namespace vl {

struct EditorState;

// How far the line from `a` to `b` leans from the nearest horizontal or
// vertical, in degrees within (-45, 45]: positive when it leans clockwise
// on screen. The drawing direction does not matter.
double straightenLean(QPointF a, QPointF b);

// Turns the document by minus the lean of the line, every layer about the
// document's centre with its mask, and records "Straighten 10.0°". Within
// 0.5° of level: "Already straight" and no change. Both select the move
// tool. False when nothing changed.
bool applyStraighten(EditorState& state, QPointF a, QPointF b);

std::unique_ptr<Tool> makeStraightenTool();

} // namespace vl
