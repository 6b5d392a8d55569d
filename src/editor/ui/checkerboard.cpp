/*
 * Paints the grey transparency checkerboard by tiling an image two squares wide whose top-right
 * and bottom-left quarters are dark. onTransparencyChecker composites an image over that pattern
 * into an opaque copy of the same size.
 */
#include "editor/ui/checkerboard.h"

#include <QImage>
#include <QPainter>

namespace vl {

void paintTransparencyChecker(QPainter& painter, const QRectF& area, int square)
{
    if (area.isEmpty() || square <= 0)
        return;
    QImage tile(2 * square, 2 * square, QImage::Format_RGB32);
    tile.fill(kCheckerLight);
    {
        QPainter t(&tile);
        t.fillRect(square, 0, square, square, kCheckerDark);
        t.fillRect(0, square, square, square, kCheckerDark);
    }
    QBrush brush(tile);
    // Anchoring the brush at the area's corner starts the pattern there with a light square,
    // wherever the area sits on the painter.
    brush.setTransform(QTransform::fromTranslate(area.left(), area.top()));
    painter.fillRect(area, brush);
}

QImage onTransparencyChecker(const QImage& image, int square)
{
    QImage out(image.size(), QImage::Format_RGB32);
    QPainter p(&out);
    paintTransparencyChecker(p, QRectF(QPointF(0, 0), QSizeF(image.size())), square);
    p.drawImage(0, 0, image);
    return out;
}

} // namespace vl
