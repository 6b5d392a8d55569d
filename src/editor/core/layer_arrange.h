// Operations on the selected layers as a set: blend mode and opacity, align,
// distribute into cells, and distribute-and-align along one axis.
#pragma once

#include <QRectF>
#include <QString>

namespace vl {

struct EditorState;
class Layer;

// Sets the blend mode of every selected layer; no step.
void setLayerBlend(EditorState& state, const QString& value);
// An integer percent, clamped to 0..100, as opacity of every selected layer;
// no step.
void setLayerOpacity(EditorState& state, int percent);
// The opacity field's text, read like a leading integer ("42", " 42%"); text
// that does not start with a number changes nothing.
void setLayerOpacity(EditorState& state, const QString& text);

// Where a layer shows with its fx scale about the surface's centre (rotation
// ignored).
QRectF visualBounds(const Layer& layer);

// Aligns the selected non-group layers to the document (one layer) or to the
// box around them all: "left", "centerH", "right", "top", "centerV",
// "bottom". Records "Align <mode>".
void alignLayers(EditorState& state, const QString& mode);

// Arranges the selected non-group layers, in the order of selection, into
// cells of a rows ("h"), columns ("v") or "grid" layout, scaling each down to
// fit its cell. Records "Distribute <mode>".
void distributeLayers(EditorState& state, const QString& mode);

// The "Distribute & Align" pop-over's choices.
struct DistributeAlignOptions {
    QString axis = QStringLiteral("h");       // "h" or "v"
    QString cross = QStringLiteral("start");  // "start", "center", "end" or "none"
    QString spacing = QStringLiteral("gaps"); // "gaps" or "edges"
};

// Lines up three or more selected layers along the axis with equal gaps or
// equal edge steps, shrinking them when they do not fit, then aligns them
// across it. Records "Distribute+Align".
void distributeAlignAdvanced(EditorState& state, const DistributeAlignOptions& options);

} // namespace vl
