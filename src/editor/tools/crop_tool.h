// The crop tool: a box with handles, an optional aspect ratio and a
// darkened outside; applying it bakes every layer's scale and rotation
// effects, then cuts the document (background layer active, or a single
// layer) or only the active layer to the box.
#pragma once

#include "editor/tools/tool.h"

#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>

class QPainter;

namespace vl {

struct EditorState;

struct CropBox {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // opposite corners, either order
    QRectF rect() const { return QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized(); }
};

// The crop drag: which part of the box a press takes and the box after the
// pointer moved by `delta`, kept inside the document, with the ratio
// (width / height) kept for every handle but "move".
QString cropHitTest(const CropBox& box, QPointF doc, double hit);
CropBox dragCropBox(const CropBox& start, const QString& handle, QPointF pressDoc, QPointF doc, int docW, int docH,
                    std::optional<QSizeF> ratio);
// The box fitted to the ratio a:b about its centre, clamped into the document.
CropBox fitCropRatio(const CropBox& box, QSizeF ratio, int docW, int docH);
// "Free", "1:1", "4:3", "16:9", "3:2", "9:16" -> the ratio, or none.
std::optional<QSizeF> parseCropRatio(const QString& text);

// Crops to `box` (document coordinates; rounded): every layer's effects are
// baked first, then the document or the active layer is cut; records "Crop
// Document" or "Crop Layer" and fits the view. Returns false, changing
// nothing, when the box is under 2 pixels in either direction.
bool cropToBox(EditorState& state, const QRectF& box);

// setCropRatio("free", "1:1", ...): the crop tool's ratio and the ratio
// buttons; a pending box is fitted to it.
void setCropRatio(EditorState& state, const QString& ratio);
// Applies the crop tool's pending box, then selects the move tool.
void applyCrop(EditorState& state);
// Forgets the pending box and selects the move tool.
void cancelCrop(EditorState& state);
// The pending box, when the crop tool holds one.
std::optional<CropBox> pendingCrop(EditorState& state);

// Paints the crop overlay (darkened outside, thirds, border, corner marks,
// size tag) in view coordinates.
void paintCropOverlay(QPainter& painter, const CropBox& box, int docW, int docH, const QTransform& docToView);

std::unique_ptr<Tool> makeCropTool();

} // namespace vl
