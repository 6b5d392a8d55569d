// The project database's own form of a layer surface: the premultiplied
// pixels exactly as the layer holds them, each row stored as its difference
// from the row above, in bands of rows compressed side by side by zstd. It
// encodes and decodes several times faster than PNG and needs no conversion
// of alpha either way. Only the database holds it; files keep PNG.
//
// Layout: "VLS1", width, height, band count (little-endian 32-bit), then
// per band its row count and compressed size, then the bands' zstd frames.
// A band's first row is stored as it is, so bands decode independently.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

#include <optional>

namespace vl {

// Empty for a null image or when memory runs out.
QByteArray encodeSurface(const QImage& image);

// True when `bytes` starts as an encoded surface does.
bool isEncodedSurface(QByteArrayView bytes);
// The size its header declares; invalid when the header is not whole.
QSize encodedSurfaceSize(QByteArrayView bytes);

// The surface as Format_ARGB32_Premultiplied, or nothing when the bytes are
// damaged in any way or hold more than maxPixels pixels.
std::optional<QImage> decodeSurface(QByteArrayView bytes, qint64 maxPixels);

} // namespace vl
