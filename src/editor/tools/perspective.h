// The perspective transform: the active layer as a flat card, skewed, turned
// about X, Y and Z and seen through a pinhole camera at distance `persp`,
// drawn through the triangle mesh.
#pragma once

#include "editor/imaging/mesh_warp.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace vl {

struct EditorState;
class Layer;

struct Perspective3D {
    double rx = 0;      // tilt, degrees, -60..60
    double ry = 0;      // turn, degrees, -60..60
    double rz = 0;      // spin, degrees, -180..180
    double persp = 800; // camera distance, pixels, 100..2000
    double skewX = 0;   // degrees, -45..45
    double skewY = 0;   // degrees, -45..45
    bool operator==(const Perspective3D&) const = default;
};

// A card corner nearer to the camera plane than this fraction of the
// camera distance is refused: its projection would grow without bound.
inline constexpr double kMinDepthFraction = 0.1;

// A corner of the card (relative to its centre, z = 0) skewed, rotated about
// X, then Y, then Z.
struct Point3D {
    double x = 0, y = 0, z = 0;
};
Point3D rotatePoint3D(double px, double py, double pz, double rxRad, double ryRad, double rzRad);

// The projected corners (top-left, top-right, bottom-right, bottom-left)
// of a w x h card about its centre, or nothing with the reason in `refusal`
// when a corner lies at or behind the camera plane (or too close to it) or
// the parameters are not finite.
std::optional<Quad> perspectiveCorners(double w, double h, const Perspective3D& p, QString* refusal = nullptr);

// The mesh cells per side Apply uses for a result of w x h.
int perspectiveSteps(int w, int h);

// The layer's pixels (and mask) replaced by `source` seen in perspective:
// the surface becomes the projected bounds (at least 10 x 10), placed so the
// card's centre stays on the layer's centre. False, with the reason and the
// layer unchanged, when the projection is refused or the result would
// exceed the largest layer side.
bool perspectiveLayer(Layer& layer, const QImage& source, const Perspective3D& p, QString* refusal = nullptr);

// The dialog's preview: a card of `card` size projected, scaled to fit
// `size` less a 10-pixel margin (never enlarged), its centre on the
// preview's, drawn from `picture` (the card's pixels at any resolution)
// with a 12 x 12 mesh and outlined in the accent colour. Transparent where
// the card is not; a refused projection gives an empty preview.
QImage perspectivePreview(const QImage& picture, QSizeF card, const Perspective3D& p, QSize size);

// Applies to the active layer: "3D Transform" and "3D transform applied",
// or the refusal as a toast with nothing changed.
bool apply3DTransform(EditorState& state, const Perspective3D& p);

} // namespace vl
