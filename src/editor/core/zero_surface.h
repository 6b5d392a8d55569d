// Surfaces that start transparent without costing memory: large ones are
// mapped from the system's zero pages, so a page is only backed by memory
// once something is written into it, and reading an untouched one costs
// nothing either.
#pragma once

#include <QImage>

namespace vl {

// A w x h image of `format` whose bytes are all zero. Sides are taken as
// given (callers clamp). Large surfaces come from an anonymous mapping that
// is given back when the last copy goes; small ones, or when mapping fails,
// from the heap. Null when memory runs out.
QImage zeroSurface(int w, int h, QImage::Format format = QImage::Format_ARGB32_Premultiplied);

// A w x h surface whose every byte is about to be written (a view's frame):
// large ones are mapped on huge pages, so their first writes cost one fault
// per 2 MB instead of one per 4 KB. Zero until written.
QImage frameSurface(int w, int h, QImage::Format format = QImage::Format_ARGB32_Premultiplied);

// Surfaces from this many bytes on are mapped.
inline constexpr qsizetype kZeroMappedMin = qsizetype(1) << 20;

} // namespace vl
