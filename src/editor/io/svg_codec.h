// SVG drawings in and out. Reading makes a self-contained copy of the file
// before QtSvg sees it: references to anything outside the file (images,
// other documents, entities, style sheets) are removed, so rasterising
// never reads a file or an address. Writing wraps a PNG of the document in
// a one-element SVG file.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>

namespace vl {

// A drawing ready to rasterise.
struct SvgDrawing {
    QByteArray content; // the file without outside references
    // The root element's width and height in pixels; 0 when a dimension is
    // missing, a percentage or unreadable. At most kMaxSvgSide.
    QSize intrinsic;
};

// Larger declared sizes are taken as this (the fit rule shrinks them anyway).
inline constexpr int kMaxSvgSide = 1000000;

// The drawing in `bytes`, or nothing when they are not an SVG file QtSvg
// can read.
std::optional<SvgDrawing> readSvg(const QByteArray& bytes);

// The size it is drawn at before fitting: the intrinsic size with each
// missing dimension taken as 400.
QSize svgDrawingSize(const SvgDrawing& drawing);

// The drawing rendered into a transparent width x height premultiplied
// surface, its view box fitted with the aspect ratio kept. Null when the
// surface cannot be made.
QImage rasterizeSvg(const SvgDrawing& drawing, QSize size);

// The SVG file of `image` (flattened onto white by the caller): the XML
// declaration, the root element with the SVG and XLink namespaces, width,
// height and viewBox, one image element holding the PNG as a data address,
// and the end tag, one a line.
QByteArray encodeSvgWrapper(const QImage& image);

} // namespace vl
