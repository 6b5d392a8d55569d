// A fast PNG writer for project records and auto-saves: 8-bit RGB or RGBA,
// every row filtered by its upper neighbour, the whole image deflated in one
// call by libdeflate at its fastest level. Readable by any PNG decoder.
#pragma once

#include <QByteArray>
#include <QImage>

namespace vl {

// RGBA (straight alpha) when the image has an alpha channel and a pixel
// that is not opaque, RGB otherwise;
// empty for a null image, one whose raw rows exceed the in-memory limit
// (the caller then uses the general writer), or when memory runs out.
QByteArray encodePngFast(const QImage& image);

} // namespace vl
