// The document's one selection: a rectangle, an ellipse or a closed polygon
// in document coordinates, optionally feathered or inverted, and the
// coverage raster that clip users read.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <memory>
#include <optional>
#include <vector>

namespace vl {

struct EditorState;

struct Selection {
    QString type = QStringLiteral("rect"); // "rect", "ellipse" or "lasso"
    double x = 0, y = 0, w = 0, h = 0;     // bounding rectangle, document pixels
    std::vector<QPointF> path;             // "lasso" only: the polygon, closed implicitly
    int feather = 0;                       // soft edge radius in pixels; 0 = hard
    bool inverted = false;                 // everything outside the shape is selected

    QRectF bounds() const { return QRectF(x, y, w, h); }
    bool operator==(const Selection&) const = default;
};

struct SavedSelection {
    QString name;
    Selection selection;
};

// The selection's coverage as last built; see selectionCoverage.
struct SelectionCoverageCache {
    quint64 revision = 0;
    QSize size;
    QPointF offset;
    double scale = 1;
    QImage coverage;
};

// The shape's outline as a path (document coordinates shifted by `offset`),
// ignoring feather and inversion: an ellipse inscribed in the box, the
// polygon through `path` for a lasso with vertices, else the rectangle.
QPainterPath selectionShape(const Selection& s, QPointF offset = {});

// Replaces the selection (or clears it with nullopt), bumps
// EditorState::selectionRevision and asks the view to redraw the ants.
// Selections are not part of the undo history.
void setSelection(EditorState& state, std::optional<Selection> selection);

// Carries the selection through a change of the whole document's geometry
// (a scale, a quarter turn, a mirror, a shift): the box of a rectangle or
// ellipse is mapped, a lasso's vertices are mapped and its box recomputed.
// Nothing happens without a selection.
void transformSelection(EditorState& state, const QTransform& map);

// The selection as an Alpha8 raster of `size`: surface pixel (px, py) shows
// document point ((px + 0.5) / scale - offset.x, ...), i.e. offset maps
// document coordinates to the surface before the scale (for a layer pass
// (-layer x, -layer y)). 255 = fully selected, 0 = not; edges are
// antialiased, softened by `feather` and flipped by `inverted`. Without a
// selection every pixel is 255. Built once per change of the selection and
// size/offset/scale, then served from a cache on the state.
const QImage& selectionCoverage(EditorState& state, QSize size, QPointF offset = {}, double scale = 1);

// One byte per pixel, 1 selected (coverage above 127) and 0 not, of the
// document scaled by `scale` to w x h; empty without a selection.
std::vector<uint8_t> selectionToMaskScaled(EditorState& state, int w, int h, double scale);

// Keeps `edited` only where the selection covers it: every pixel becomes
// original + (edited - original) * coverage / 255. `edited` and `original`
// are same-sized premultiplied ARGB32 surfaces; `coverage` an Alpha8 image
// of the same size.
void restrictToCoverage(QImage& edited, const QImage& original, const QImage& coverage);
// The same for the pixels of `area` only.
void restrictToCoverage(QImage& edited, const QImage& original, const QImage& coverage, const QRect& area);

} // namespace vl
