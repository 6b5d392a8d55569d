// Decoding of untrusted image bytes (files the user opens, drops or pastes)
// into premultiplied ARGB surfaces, with a pixel and byte budget checked
// before any pixel is decoded and a check for damaged or incomplete files.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace vl {

struct DecodeLimits {
    // The largest document (size_limits.h): 100+ MP camera photos still
    // open, yet a lying header cannot make us allocate tens of gigabytes.
    qint64 maxPixels = 16384LL * 16384;
    // Input size cap; no real photo comes close to a gigabyte.
    qint64 maxBytes = 1LL << 30;
};

struct DecodedImage {
    QImage image;  // Format_ARGB32_Premultiplied, EXIF orientation applied; null on error
    QString error; // a plain sentence for a toast; empty on success
    bool ok() const { return !image.isNull() && error.isEmpty(); }
};

// Decodes the first frame of `bytes`. The format is sniffed from the content;
// `nameHint` (a file name or a bare extension) is only used for formats that
// have no signature (e.g. TGA). Vector formats (SVG) are refused: they are
// rasterised at a chosen size by their own importer.
DecodedImage decodeImage(const QByteArray& bytes, const QString& nameHint = {},
                         const DecodeLimits& limits = {});

// "Image is too large (W × H); the limit is N megapixels".
QString imageTooLargeMessage(QSize size, const DecodeLimits& limits);

// The size the header declares, without decoding pixels; invalid when the
// bytes are not a readable image. `format` receives the detected format name
// ("png", "jpeg", ...).
QSize peekImageSize(const QByteArray& bytes, QString* format = nullptr);

// True when the container structure of `bytes` ends where it should (PNG up to
// IEND, JPEG up to EOI, GIF blocks, WebP RIFF size, uncompressed BMP pixel
// rows). Decoders for these formats may report success on a cut-off file and
// fill the missing part with grey; this catches that. Formats without such a
// check return true.
bool looksComplete(const QByteArray& bytes, const QByteArray& format);

} // namespace vl
