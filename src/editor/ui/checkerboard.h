// The grey checkerboard that stands for transparency in thumbnails.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QImage;

namespace vl {

inline const QColor kCheckerLight(0x8c, 0x8c, 0x92);
inline const QColor kCheckerDark(0x6e, 0x6e, 0x74);

// Fills `area` with squares of `square` pixels, counted from its top-left.
void paintTransparencyChecker(QPainter& painter, const QRectF& area, int square = 4);
// `image` over the checkerboard, opaque, same size.
QImage onTransparencyChecker(const QImage& image, int square = 4);

} // namespace vl
