// Decoding of untrusted image bytes with a pixel budget and a completeness
// check; see image_decoder.h.
#include "editor/io/image_decoder.h"

#include "editor/io/png_plain_decoder.h"
#include "editor/io/surface_codec.h"

#include "editor/io/tiff_codec.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <algorithm>
#include <cstring>
#include <limits>

namespace vl {

namespace {

const QString kEmpty = QStringLiteral("The file is empty");
const QString kUnsupported = QStringLiteral("Unsupported image format");
const QString kDamaged = QStringLiteral("The file is damaged or incomplete");

// Readers for the container checks. Every access is bounds-checked by the
// caller through `has`, so a hostile length can never read past the data.
struct Bytes {
    const uchar* p;
    qint64 n;
    bool has(qint64 pos, qint64 count) const { return pos >= 0 && count >= 0 && pos <= n && count <= n - pos; }
    quint32 be32(qint64 i) const { return quint32(p[i]) << 24 | quint32(p[i + 1]) << 16 | quint32(p[i + 2]) << 8 | p[i + 3]; }
    quint32 le32(qint64 i) const { return quint32(p[i + 3]) << 24 | quint32(p[i + 2]) << 16 | quint32(p[i + 1]) << 8 | p[i]; }
    quint16 be16(qint64 i) const { return quint16(p[i] << 8 | p[i + 1]); }
    quint16 le16(qint64 i) const { return quint16(p[i + 1] << 8 | p[i]); }
};

// PNG: walk the chunks up to IEND. libpng only notices a cut inside IDAT;
// a file cut after the pixel data but before IEND decodes "successfully".
bool pngComplete(const Bytes& b)
{
    qint64 pos = 8; // signature
    while (b.has(pos, 8)) {
        const qint64 len = b.be32(pos);
        if (len > 0x7fffffff)
            return false;
        const bool isEnd = memcmp(b.p + pos + 4, "IEND", 4) == 0;
        if (!b.has(pos, 12 + len))
            return false;
        if (isEnd)
            return true;
        pos += 12 + len;
    }
    return false;
}

// JPEG: walk the marker segments and the entropy-coded data to EOI.
// libjpeg treats a premature end as a warning and pads the image with grey.
// Segment lengths let us skip embedded thumbnails, whose own EOI must not be
// mistaken for the end of the main image.
bool jpegComplete(const Bytes& b)
{
    if (!b.has(0, 2) || b.p[0] != 0xFF || b.p[1] != 0xD8)
        return false;
    qint64 pos = 2;
    while (true) {
        // Find the next marker; libjpeg skips stray bytes between segments too.
        while (b.has(pos, 1) && b.p[pos] != 0xFF)
            ++pos;
        while (b.has(pos, 2) && b.p[pos + 1] == 0xFF) // fill bytes
            ++pos;
        if (!b.has(pos, 2))
            return false;
        const uchar m = b.p[pos + 1];
        pos += 2;
        if (m == 0xD9)
            return true;
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7))
            continue; // stuffed byte, TEM or restart marker: no payload
        if (!b.has(pos, 2))
            return false;
        const qint64 len = b.be16(pos);
        if (len < 2 || !b.has(pos, len))
            return false;
        pos += len;
        if (m == 0xDA) {
            // Entropy-coded data: runs to the next marker other than a stuffed
            // zero or a restart marker.
            while (b.has(pos, 2)) {
                if (b.p[pos] == 0xFF) {
                    const uchar next = b.p[pos + 1];
                    if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
                        break;
                    pos += next == 0xFF ? 1 : 2;
                } else {
                    ++pos;
                }
            }
        }
    }
}

// GIF: walk the blocks. A file that stops cleanly between blocks after at
// least one whole image (only the trailer missing) has lost no pixels and is
// accepted; a stop inside a block is not.
bool gifComplete(const Bytes& b)
{
    if (!b.has(0, 13))
        return false;
    qint64 pos = 13;
    const uchar flags = b.p[10];
    if (flags & 0x80)
        pos += 3LL << ((flags & 7) + 1);
    bool sawImage = false;
    auto skipSubBlocks = [&]() {
        while (b.has(pos, 1)) {
            const qint64 len = b.p[pos];
            ++pos;
            if (len == 0)
                return true;
            pos += len;
        }
        return false;
    };
    while (true) {
        if (!b.has(pos, 1))
            return sawImage && pos == b.n;
        const uchar kind = b.p[pos++];
        if (kind == 0x3B)
            return true;
        if (kind == 0x21) {
            if (!b.has(pos, 1))
                return false;
            ++pos; // label
            if (!skipSubBlocks())
                return false;
        } else if (kind == 0x2C) {
            if (!b.has(pos, 9))
                return false;
            const uchar local = b.p[pos + 8];
            pos += 9;
            if (local & 0x80)
                pos += 3LL << ((local & 7) + 1);
            if (!b.has(pos, 1))
                return false;
            ++pos; // LZW minimum code size
            if (!skipSubBlocks())
                return false;
            sawImage = true;
        } else {
            // Not a block introducer: what follows is junk the decoder ignores.
            return sawImage;
        }
    }
}

// WebP: the RIFF header states the size of the whole file.
bool webpComplete(const Bytes& b)
{
    if (!b.has(0, 12))
        return false;
    const qint64 riffSize = b.le32(4);
    return b.has(8, riffSize);
}

// BMP: Qt's reader leaves missing rows of an uncompressed bitmap blank and
// reports success, so check that every row is present.
bool bmpComplete(const Bytes& b)
{
    if (!b.has(0, 18))
        return false;
    const qint64 offBits = b.le32(10);
    const quint32 infoSize = b.le32(14);
    qint64 width = 0, height = 0, bpp = 0, compression = 0;
    if (infoSize == 12) {
        if (!b.has(14, 12))
            return false;
        width = b.le16(18);
        height = b.le16(20);
        bpp = b.le16(24);
    } else if (infoSize >= 40) {
        if (!b.has(14, 40))
            return false;
        width = qint32(b.le32(18));
        height = qint32(b.le32(22));
        bpp = b.le16(28);
        compression = b.le32(30);
    } else {
        return true; // unknown header: leave it to the decoder
    }
    // 0 = BI_RGB, 3 = BI_BITFIELDS, 6 = BI_ALPHABITFIELDS; RLE and embedded
    // JPEG/PNG have no fixed size.
    if (compression != 0 && compression != 3 && compression != 6)
        return true;
    if (width <= 0 || height == 0 || bpp <= 0)
        return true; // invalid; the decoder refuses it
    const qint64 rows = height < 0 ? -height : height;
    const qint64 stride = (width * bpp + 31) / 32 * 4;
    if (stride > (std::numeric_limits<qint64>::max() - offBits) / rows)
        return false;
    return b.has(0, offBits + stride * rows);
}

bool overBudget(QSize size, const DecodeLimits& limits)
{
    return qint64(size.width()) * size.height() > limits.maxPixels;
}

bool isVectorFormat(const QByteArray& format)
{
    return format == "svg" || format == "svgz";
}

// The format a file name (or a bare extension such as "tga") points at, when
// Qt can read it; empty otherwise.
QByteArray formatFromName(const QString& nameHint)
{
    QString suffix = QFileInfo(nameHint).suffix().toLower();
    if (suffix.isEmpty() && !nameHint.contains(QLatin1Char('.')))
        suffix = nameHint.toLower();
    const QByteArray format = suffix.toLatin1();
    return QImageReader::supportedImageFormats().contains(format) ? format : QByteArray();
}

// Points `reader` at `buffer`: with an empty `format` the content decides,
// otherwise only that format's handler is used.
void openReader(QImageReader& reader, QBuffer& buffer, const QByteArray& format)
{
    buffer.seek(0);
    reader.setDevice(nullptr); // drops a handler chosen earlier
    reader.setFormat(format);
    reader.setDecideFormatFromContent(format.isEmpty());
    reader.setAutoDetectImageFormat(format.isEmpty());
    reader.setDevice(&buffer);
}

struct Attempt {
    DecodedImage result;
    QByteArray format; // the handler that was used; empty when none could read
};

Attempt decodeAs(const QByteArray& bytes, const QByteArray& format, const DecodeLimits& limits)
{
    Attempt a;
    QByteArray data = bytes; // shared, not copied; QBuffer wants a non-const array
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader;
    openReader(reader, buffer, format);
    if (!reader.canRead() || isVectorFormat(reader.format())) {
        a.result.error = kUnsupported;
        return a;
    }
    a.format = reader.format();

    // The header's size is trusted only to refuse: a file that claims to be
    // huge is never decoded, whatever its real content.
    const QSize declared = reader.size();
    if (declared.isValid() && overBudget(declared, limits)) {
        a.result.error = imageTooLargeMessage(declared, limits);
        return a;
    }
    if (!looksComplete(bytes, a.format)) {
        a.result.error = kDamaged;
        return a;
    }

    // Qt's own allocation cap (128 MB by default) would refuse legitimate
    // large photos; size it to the pixel budget instead, at 8 bytes a pixel
    // since 16-bit formats decode to RGBA64 first. It also guards the formats
    // whose size is unknown before decoding.
    const qint64 pixels = std::clamp<qint64>(limits.maxPixels, 0, qint64(1) << 50);
    const qint64 capMb = (pixels * 8 + (1 << 20) - 1) >> 20;
    reader.setAllocationLimit(int(std::clamp<qint64>(capMb, 1, std::numeric_limits<int>::max())));
    reader.setAutoTransform(true);

    QImage image = reader.read();
    if (image.isNull()) {
        a.result.error = reader.error() == QImageReader::UnsupportedFormatError ? kUnsupported : kDamaged;
        return a;
    }
    if (overBudget(image.size(), limits)) {
        a.result.error = imageTooLargeMessage(image.size(), limits);
        return a;
    }
    // Opaque pictures arrive as RGB32, whose alpha byte is already 0xff: the
    // conversion then relabels the pixels in place instead of copying them.
    a.result.image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (a.result.image.isNull())
        a.result.error = QStringLiteral("Not enough memory to open the image");
    return a;
}

} // namespace

QString imageTooLargeMessage(QSize size, const DecodeLimits& limits)
{
    // Three significant digits: "268" for the default, "0.05" for a tight cap.
    const QString megapixels = QLocale::c().toString(double(limits.maxPixels) / 1e6, 'g', 3);
    return QStringLiteral("Image is too large (%1 \u00d7 %2); the limit is %3 megapixels")
        .arg(size.width()).arg(size.height()).arg(megapixels);
}

bool looksComplete(const QByteArray& bytes, const QByteArray& format)
{
    const Bytes b{reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()};
    if (format == "png")
        return pngComplete(b);
    if (format == "jpeg" || format == "jpg")
        return jpegComplete(b);
    if (format == "gif")
        return gifComplete(b);
    if (format == "webp")
        return webpComplete(b);
    if (format == "bmp")
        return bmpComplete(b);
    return true;
}

QSize peekImageSize(const QByteArray& bytes, QString* format)
{
    if (format)
        format->clear();
    if (bytes.isEmpty())
        return {};
    if (isEncodedSurface(bytes)) {
        const QSize size = encodedSurfaceSize(bytes);
        if (format && size.isValid())
            *format = QStringLiteral("vl-surface");
        return size;
    }
    if (hasTiffSignature(bytes)) {
        const QSize size = peekTiffSize(bytes);
        if (format && size.isValid())
            *format = QStringLiteral("tiff");
        return size;
    }
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader;
    openReader(reader, buffer, {});
    if (!reader.canRead())
        return {};
    if (format)
        *format = QString::fromLatin1(reader.format());
    return reader.size();
}

DecodedImage decodeImage(const QByteArray& bytes, const QString& nameHint, const DecodeLimits& limits)
{
    DecodedImage out;
    if (bytes.isEmpty()) {
        out.error = kEmpty;
        return out;
    }
    if (bytes.size() > limits.maxBytes) {
        const qint64 mb = 1 << 20;
        out.error = QStringLiteral("The file is too large (%1 MB); the limit is %2 MB")
                        .arg((bytes.size() + mb - 1) / mb).arg(limits.maxBytes / mb);
        return out;
    }

    // The project database's own surface form.
    if (isEncodedSurface(bytes)) {
        const QSize size = encodedSurfaceSize(bytes);
        if (size.isValid() && overBudget(size, limits)) {
            out.error = imageTooLargeMessage(size, limits);
            return out;
        }
        std::optional<QImage> surface = decodeSurface(bytes, limits.maxPixels);
        if (!surface)
            out.error = kDamaged;
        else
            out.image = std::move(*surface);
        return out;
    }

    // Plain 8-bit RGB(A) PNG, the common case, through the fast decoder;
    // every other PNG, and any it refuses, through the image plugin below.
    if (std::optional<QImage> plain = decodePlainPng(bytes, limits.maxPixels)) {
        out.image = std::move(*plain);
        return out;
    }

    // TIFF goes to libtiff directly: its RGBA reader covers far more variants
    // (CMYK, tiles, JPEG inside) than the image plugin.
    if (hasTiffSignature(bytes))
        return decodeTiff(bytes, limits);

    // Content first: misnamed files are common. Formats without a signature
    // (TGA) can be mistaken for one with a weak signature (a TGA header can
    // read as an icon), so when that fails the name gets a turn; never for a
    // file that clearly is, say, a damaged PNG.
    Attempt sniffed = decodeAs(bytes, {}, limits);
    if (sniffed.result.ok())
        return sniffed.result;
    static const QByteArrayList kSigned = {"png", "jpeg", "gif", "webp", "bmp", "tiff"};
    const bool retryable = !kSigned.contains(sniffed.format)
        && (sniffed.result.error == kUnsupported || sniffed.result.error == kDamaged);
    const QByteArray named = formatFromName(nameHint);
    if (retryable && !named.isEmpty() && named != sniffed.format) {
        Attempt byName = decodeAs(bytes, named, limits);
        if (byName.result.ok() || sniffed.format.isEmpty())
            return byName.result;
    }
    return sniffed.result;
}

} // namespace vl
