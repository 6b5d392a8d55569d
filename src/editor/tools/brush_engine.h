// The brush engine behind the brush, eraser and pencil: the drawBrush
// primitive (smooth round strokes or pixel-art stamps), and the stroke that
// paints dabs into a document-sized buffer at full strength and shows that
// buffer on the target at the stroke's opacity, so overlapping dabs of one
// stroke never build up beyond it.
#pragma once

#include <QPointF>
#include <QRect>
#include <QString>

namespace vl {

struct EditorState;
class Context2D;
class Layer;

enum class PaintTool { Brush, Eraser, Pencil };

// The brush option bar's values at the time of an event.
struct BrushSettings {
    double size = 12;      // pixels
    double opacity = 1;    // 0..1
    double hardness = 0.8; // 0..1
};

// Paints the segment (x0, y0) -> (x1, y1) into `ctx`; a zero-length segment
// paints one dab. Smooth mode scales size by 0.3 + 0.7 p and opacity by p
// (p = state.lastPressure) and draws a round-capped line (hardness >= 0.5)
// or spaced radial-gradient dabs; pixel-art mode (state.pixelArtMode) stamps
// squares (see pixel_art.h). `erase` removes pixels (destination-out).
// Nothing happens when the active layer is locked. Returns the device
// rectangle that may have changed, clipped to the surface.
QRect drawBrush(EditorState& state, Context2D& ctx, double x0, double y0, double x1, double y1, double size,
                double opacity, double hardness, const QString& color, bool erase);

// A press with a painting tool: picks the layer (a new paint layer for the
// brush and pencil over image content), target (mask or pixels), colour and
// erase mode, creates the buffer and backup and paints the first dab. Does
// nothing on an empty stack.
void strokeStart(EditorState& state, PaintTool tool, QPointF at, const BrushSettings& settings);
// A move: paints from `from` to `to` with the current size and hardness, and
// shows the result on the target (only where the segment reached).
void strokeSegment(EditorState& state, QPointF from, QPointF to, const BrushSettings& settings);
// The release: the target already holds the result; drops the stroke state
// and records "Brush", "Erase" or "Pencil".
void strokeEnd(EditorState& state);

// The history label of a tool's stroke.
QString strokeLabel(PaintTool tool);

// Shows the buffer on the target: the target restored from the backup and
// the whole buffer drawn over it at the stroke opacity, shifted by the
// layer's offset (destination-out when erasing).
void mergeStrokePreview(EditorState& state);
// The same confined to the document rectangle `docDirty`: outside it the
// buffer has not changed since the last merge, so the pixels equal those of
// the whole merge.
void mergeStrokePreview(EditorState& state, const QRect& docDirty);

// The layer the stroke in progress paints on, or null.
Layer* strokeLayer(EditorState& state);

} // namespace vl
