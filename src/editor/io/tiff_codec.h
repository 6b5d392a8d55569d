// TIFF files through libtiff, read from and written to memory: the first
// page of any file libtiff's RGBA reader understands (strips or tiles; none,
// LZW, Deflate, PackBits or JPEG compression; 1 to 16 bits; greyscale,
// palette, RGB with or without alpha, CMYK, YCbCr), and an uncompressed
// 8-bit RGB writer whose files every reader accepts.
#pragma once

#include "editor/io/image_decoder.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace vl {

// True when `bytes` start like a TIFF or BigTIFF file ("II" or "MM" and the
// magic number 42 or 43).
bool hasTiffSignature(const QByteArray& bytes);

// The first page's declared size; invalid when libtiff cannot open it.
QSize peekTiffSize(const QByteArray& bytes);

// Decodes the first page into a premultiplied ARGB32 image. The declared
// size is checked against `limits` before any pixel buffer exists, and
// libtiff's own allocations are capped to what such an image can need.
// Unassociated alpha is premultiplied; CMYK is converted to RGB; 16-bit
// samples keep their high byte. Errors are plain sentences.
DecodedImage decodeTiff(const QByteArray& bytes, const DecodeLimits& limits = {});

// An uncompressed, little-endian, one-strip RGB file of `image` (alpha
// dropped: callers flatten onto white first): width, height and rows per
// strip as LONG values, 72 pixels per inch. Empty when it cannot be made
// (an empty image, or more than 4 GB of pixels).
QByteArray encodeTiff(const QImage& image);

} // namespace vl
