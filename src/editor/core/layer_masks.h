// Layer masks: adding, deleting, switching painting to the mask, and reading a
// mask pixel's coverage.
#pragma once

#include <QImage>

namespace vl {

struct EditorState;

// Gives the active layer an opaque white mask of the document's size.
void addLayerMask(EditorState& state);
// Drops the active layer's mask and leaves mask editing.
void deleteLayerMask(EditorState& state);
// Switches painting between the active layer's pixels and its mask.
void toggleMaskEdit(EditorState& state);

// How much of layer pixel (u, v) the mask lets through, 0..1: the mask's grey
// level (red / 255) times its opacity (alpha / 255). Pixels beyond the mask's
// extent are hidden (0).
double maskCoverage(const QImage& mask, int u, int v);

} // namespace vl
