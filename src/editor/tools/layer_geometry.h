// The geometry the move tool's handles change: the handle set of a layer and
// its hit test, and each handle drag computed afresh from the copy taken at
// the press (uniform scale through the scale effect, edge stretch, rotation,
// four-corner distort), plus baking a layer's scale and rotation effects into
// its pixels. A layer's mask always follows its pixels, and a surface always
// grows to hold what a transform makes of it.
#pragma once

#include "editor/core/layer.h"
#include "editor/imaging/mesh_warp.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace vl {

struct EditorState;

inline const QColor kAccentColor(0x4f, 0x46, 0xe5);
// Smallest side a resize leaves, in document pixels.
inline constexpr double kMinResizeSide = 10;
// Cells per side of the distort mesh.
inline constexpr int kDistortSteps = 10;

// Groups and adjustment layers have no handles.
bool hasHandles(const Layer& layer);
// The surface rectangle scaled by fx.scale / 100 about its centre.
QRectF visibleBox(const Layer& layer);

struct LayerHandle {
    QString name;   // "tl", "tr", "bl", "br", "t", "b", "l", "r"
    QPointF pos;    // clamped into [2, docW - 2] x [2, docH - 2]
    QString cursor; // "nwse-resize", "nesw-resize", "ns-resize", "ew-resize"
};
// The eight handle points of a rectangle, in hit-test order: tl, tr, bl,
// br, t, b, l, r.
std::vector<std::pair<QString, QPointF>> rectHandles(const QRectF& r);
// In hit-test order; empty for groups and adjustment layers.
std::vector<LayerHandle> layerHandles(const Layer& layer, int docW, int docH);
// The handle under a document point at the state's zoom: a handle within
// 8 / zoom, else "rotate" between that and 20 / zoom from a corner, else an
// empty string.
QString hitHandle(const EditorState& state, const Layer& layer, QPointF doc);
bool isCornerHandle(const QString& handle);
bool isResizeHandle(const QString& handle);
QString handleCursor(const QString& handle);

// Memory the surfaces of one drag's steps are drawn into in turn, so a
// step does not pay for a fresh large allocation.
struct DragSurfaceMemory;

// The layer as it was at the press of a handle drag.
struct HandleDragStart {
    QPointF press;
    double lx = 0, ly = 0; // position
    int lw = 0, lh = 0;    // surface size
    double origScale = 100;
    double origRotate = 0;
    QRectF visible;        // visibleBox at the press
    QImage pixels;
    std::optional<QImage> mask;
    std::shared_ptr<DragSurfaceMemory> memory;
};
HandleDragStart captureHandleStart(const Layer& layer, QPointF press);

// Corner drag with the aspect kept: only fx.scale (at least 1) and the
// position change, so that the visible box's opposite corner stays.
void scaleByCorner(Layer& layer, const HandleDragStart& start, const QString& handle, QPointF delta);
// Edge drag, or corner drag without the aspect kept: the dragged sides of
// the visible box move by `delta` (each side at least 10), and the pixels
// and mask are resampled to fill it.
void stretchByHandle(Layer& layer, const HandleDragStart& start, const QString& handle, QPointF delta);
// The pixels and mask turned by `radians` (clockwise on screen) about the
// surface's centre; the surface grows to the rotated bounds.
void rotateByHandle(Layer& layer, const HandleDragStart& start, double radians);

// The quadrilateral the layer shows at the press (its surface through its
// scale and rotation effects), top-left, top-right, bottom-right, bottom-left.
Quad displayedQuad(const HandleDragStart& start);
// The corners after dragging `handle` by `delta`: a corner handle moves its
// corner, an edge handle the two corners of its side along its axis.
Quad distortCorners(const HandleDragStart& start, const QString& handle, QPointF delta);
// The copy drawn through the 10 x 10 mesh onto the corners: the surface
// becomes the corners' bounds (at least 10 x 10), the mask follows, the
// scale and rotation effects are folded in. False (layer unchanged) when the
// bounds are not finite or exceed the largest layer side.
bool renderDistort(Layer& layer, const HandleDragStart& start, const Quad& corners);

// Replaces the surface (and mask) by `pixels` (and `mask`) drawn through
// `map` (old surface coordinates to document coordinates), smoothed; the new
// surface is the mapped bounds rounded outward, so nothing is cut. False
// when that would exceed the largest layer side.
bool transformLayerAffine(Layer& layer, const QImage& pixels, const std::optional<QImage>& mask,
                          const QTransform& map);
// The layer's scale and rotation effects folded into its pixels and mask
// about the surface's centre, which stays where it was; then scale 100 and
// rotation 0. Nothing for groups or layers without the effects.
void bakeLayerFx(Layer& layer);
// The surface-to-document map of the layer's scale and rotation effects.
QTransform layerFxTransform(const Layer& layer);

// Moves the selection (box and path) by `delta`.
void shiftSelection(EditorState& state, QPointF delta);

} // namespace vl
