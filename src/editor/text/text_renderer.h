// The text renderer: a text and its options (a text layer's record, or any
// subset of one) become a new layer with the pixels, the layout values and
// the record written back. Pure: it reads and changes nothing else.
#pragma once

#include "editor/core/layer.h"

#include <QJsonObject>
#include <QString>

namespace vl {

Layer renderTextLayer(const QString& text, const QJsonObject& options);

// Re-renders `layer` (a text layer) with its record plus `changes` (keys
// replaced), x and y set to the layer's position: the surface takes the
// result's size and pixels, and the record and layout values are replaced.
// Position, name, visibility, opacity, blend mode, mask and effects stay.
void rerenderTextLayer(Layer& layer, const QJsonObject& changes = {});

// Copies a render's pixels, record and layout values into `layer`.
void adoptTextRender(Layer& layer, const Layer& rendered);

// "Text: " and the first 16 characters of the text.
QString textLayerName(const QString& text);

bool isTextLayer(const Layer& layer);

} // namespace vl
