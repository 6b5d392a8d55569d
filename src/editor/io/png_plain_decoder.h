// A fast decoder for the PNG files photographs and exports are almost always
// written as: 8-bit RGB or RGBA, not interlaced, no transparency key. The
// image data is inflated in one call by libdeflate (several times faster
// than zlib's stream) and unfiltered straight into the surface's rows.
// Anything else, and any file it finds fault with, is left to the general
// image reader, which decodes it or explains what is wrong: this path gives
// the same pixels or none.
#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace vl {

// The picture as Format_ARGB32_Premultiplied, or nothing when the file is
// not a plain PNG this decoder takes, is damaged in any way, or has more
// than maxPixels pixels.
std::optional<QImage> decodePlainPng(const QByteArray& bytes, qint64 maxPixels);

} // namespace vl
