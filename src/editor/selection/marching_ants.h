// The marching ants: the selection's outline stroked twice, 1 screen pixel
// wide, dashed 5 on and 5 off, white then black half a period later, so the
// two colours alternate and crawl as the dash offset advances every 100 ms.
// Drawn over the document view in screen space; a tick repaints only the
// band of the view the outline covers (antsRegion), never the composite.
#pragma once

#include "editor/selection/selection.h"

#include <QPainterPath>
#include <QRegion>
#include <QTransform>

class QPainter;

namespace vl {

inline constexpr int kAntsIntervalMs = 100;
inline constexpr int kAntsDash = 5;
inline constexpr int kAntsPeriod = 2 * kAntsDash;

// The outline the ants follow, in view coordinates: a rectangle with its
// edges on pixel centres, the ellipse, or the closed lasso polygon (only
// with more than 2 vertices; otherwise empty). Inversion and feather do not
// change it.
QPainterPath antsPath(const Selection& s, const QTransform& docToView);

// Strokes the ants of `s` with `dashOffset` (0..9) onto a painter in view
// coordinates (no transform on the painter).
void paintAnts(QPainter& p, const Selection& s, const QTransform& docToView, int dashOffset);

// The view pixels the ants of `s` can touch: small rectangles along the
// outline, padded by 2 pixels, within `bounds`. Empty when nothing shows.
QRegion antsRegion(const Selection& s, const QTransform& docToView, const QRect& bounds);

} // namespace vl
