// A sheet that shows what the 2D context draws: every composite operation,
// every filter function, shadows, text, paths, gradients and image smoothing
// on one image, for a person to look at.
#pragma once

#include <QImage>
#include <QString>

namespace vl {

QImage renderDrawingSheet();

// Renders the sheet and writes it as PNG; false and a message on failure.
bool writeDrawingSheet(const QString& path, QString* error);

} // namespace vl
