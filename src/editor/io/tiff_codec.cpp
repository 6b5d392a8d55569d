// TIFF reading and writing through libtiff over memory; see tiff_codec.h.
#include "editor/io/tiff_codec.h"

#include "editor/imaging/kernels/parallel_rows.h"

#include <QtEndian>
#include <QRgb>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "libtiff's RGBA raster is read as RGBA8888 bytes");

namespace vl {

namespace {

const QString kNotTiff = QStringLiteral("Not a valid TIFF file");
const QString kDamaged = QStringLiteral("The file is damaged or incomplete");

// A file in memory as libtiff's client procedures see it: read from a
// constant buffer (also handed out as the "mapped" file, so strips are read
// in place), or written into a growing QByteArray.
struct MemFile {
    const char* data = nullptr;
    qint64 size = 0;
    QByteArray* out = nullptr;
    qint64 pos = 0;
};

MemFile& memFile(thandle_t h)
{
    return *static_cast<MemFile*>(h);
}

tmsize_t readProc(thandle_t h, void* buf, tmsize_t n)
{
    MemFile& f = memFile(h);
    if (f.out || n < 0 || f.pos < 0 || f.pos >= f.size)
        return 0;
    const tmsize_t count = tmsize_t(std::min<qint64>(n, f.size - f.pos));
    std::memcpy(buf, f.data + f.pos, size_t(count));
    f.pos += count;
    return count;
}

tmsize_t writeProc(thandle_t h, void* buf, tmsize_t n)
{
    MemFile& f = memFile(h);
    if (!f.out || n < 0 || f.pos < 0 || f.pos > std::numeric_limits<qsizetype>::max() - n)
        return -1;
    if (f.pos + n > f.out->size())
        f.out->resize(qsizetype(f.pos + n));
    std::memcpy(f.out->data() + f.pos, buf, size_t(n));
    f.pos += n;
    return n;
}

toff_t seekProc(thandle_t h, toff_t offset, int whence)
{
    MemFile& f = memFile(h);
    const qint64 end = f.out ? f.out->size() : f.size;
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = f.pos;
    else if (whence == SEEK_END)
        base = end;
    if (offset > toff_t(std::numeric_limits<qint64>::max() - base))
        return toff_t(-1);
    const qint64 next = base + qint64(offset);
    // Reads past the end are refused; writes may leave a hole to fill.
    if (!f.out && next > f.size)
        return toff_t(-1);
    f.pos = next;
    return toff_t(next);
}

int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t h)
{
    const MemFile& f = memFile(h);
    return toff_t(f.out ? f.out->size() : f.size);
}

int mapProc(thandle_t h, void** base, toff_t* size)
{
    MemFile& f = memFile(h);
    if (f.out)
        return 0;
    *base = const_cast<char*>(f.data);
    *size = toff_t(f.size);
    return 1;
}

void unmapProc(thandle_t, void*, toff_t) {}

// libtiff reports through these instead of printing to standard error; the
// first error is kept for diagnostics, warnings are dropped.
int keepError(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    auto* first = static_cast<QString*>(user);
    if (first->isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        *first = QString::fromUtf8(module ? module : "") + QStringLiteral(": ") + QString::fromUtf8(text);
    }
    return 1;
}

int dropWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// One open libtiff handle over a MemFile, closed with the object.
class TiffHandle {
public:
    TiffHandle(MemFile& file, const char* mode, tmsize_t maxSingleAlloc)
    {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, keepError, &m_error);
        TIFFOpenOptionsSetWarningHandlerExtR(options, dropWarning, nullptr);
        if (maxSingleAlloc > 0)
            TIFFOpenOptionsSetMaxSingleMemAlloc(options, maxSingleAlloc);
        m_tif = TIFFClientOpenExt("memory", mode, &file, readProc, writeProc, seekProc, closeProc, sizeProc,
                                  mapProc, unmapProc, options);
        TIFFOpenOptionsFree(options);
    }
    ~TiffHandle() { close(); }
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;

    TIFF* get() const { return m_tif; }
    // Writes the directory (in write mode); false when libtiff reported an
    // error at any point.
    bool close()
    {
        if (m_tif)
            TIFFClose(m_tif);
        m_tif = nullptr;
        return m_error.isEmpty();
    }

private:
    TIFF* m_tif = nullptr;
    QString m_error;
};

MemFile readerOver(const QByteArray& bytes)
{
    MemFile f;
    f.data = bytes.constData();
    f.size = bytes.size();
    return f;
}

// What libtiff may allocate at once while decoding an image of at most
// `maxPixels`: one strip or tile of 16-bit samples with alpha can hold all of
// them.
tmsize_t allocationCap(const DecodeLimits& limits)
{
    const qint64 pixels = std::clamp<qint64>(limits.maxPixels, 0, qint64(1) << 40);
    return tmsize_t(std::min<qint64>(pixels * 8 + (qint64(1) << 20), std::numeric_limits<tmsize_t>::max()));
}

QSize declaredSize(TIFF* tif)
{
    uint32_t w = 0, h = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h))
        return {};
    if (w == 0 || h == 0 || w > uint32_t(std::numeric_limits<int>::max()) || h > uint32_t(std::numeric_limits<int>::max()))
        return {};
    return QSize(int(w), int(h));
}

// Premultiplied pixels never exceed their alpha; a file that claims
// associated alpha may still hold larger colour values, which would
// overflow the compositor's arithmetic.
void clampToAlpha(QImage& rgba)
{
    for (int y = 0; y < rgba.height(); ++y) {
        uchar* p = rgba.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x, p += 4) {
            const uchar a = p[3];
            p[0] = std::min(p[0], a);
            p[1] = std::min(p[1], a);
            p[2] = std::min(p[2], a);
        }
    }
}

bool hasAlpha(TIFF* tif)
{
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    return TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count > 0;
}

// The common layout (8-bit RGB or RGBA samples interleaved in strips, top
// row first) is decoded strip by strip on several threads, each with its own
// handle over the same bytes, straight into the premultiplied surface. Other
// layouts go through libtiff's RGBA reader.
enum class AlphaKind { None, Associated, Unassociated };

std::optional<AlphaKind> fastLayout(TIFF* tif)
{
    uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_RGB || bits != 8
        || planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT || TIFFIsTiled(tif))
        return std::nullopt;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (samples == 3 && extraCount == 0)
        return AlphaKind::None;
    if (samples == 4 && extraCount == 1 && extra)
        return extra[0] == EXTRASAMPLE_UNASSALPHA ? AlphaKind::Unassociated : AlphaKind::Associated;
    return std::nullopt;
}

void convertRow(const uchar* src, QRgb* dst, int width, AlphaKind alpha)
{
    if (alpha == AlphaKind::None) {
        for (int x = 0; x < width; ++x, src += 3)
            dst[x] = 0xff000000u | uint(src[0]) << 16 | uint(src[1]) << 8 | src[2];
        return;
    }
    for (int x = 0; x < width; ++x, src += 4) {
        const uint a = src[3];
        if (alpha == AlphaKind::Unassociated) {
            dst[x] = qPremultiply(qRgba(src[0], src[1], src[2], int(a)));
        } else {
            dst[x] = a << 24 | std::min<uint>(src[0], a) << 16 | std::min<uint>(src[1], a) << 8 | std::min<uint>(src[2], a);
        }
    }
}

// Decodes every strip into `image` (ARGB32 premultiplied, the file's size).
// False when a strip is damaged.
bool readStripsInParallel(const QByteArray& bytes, TIFF* first, AlphaKind alpha, tmsize_t cap, QImage& image)
{
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(first, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const int height = image.height();
    const int width = image.width();
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, uint32_t(height));
    const int strips = int((uint32_t(height) + rowsPerStrip - 1) / rowsPerStrip);
    if (uint32_t(strips) != TIFFNumberOfStrips(first))
        return false;
    const tmsize_t stripBytes = TIFFStripSize(first);
    if (stripBytes <= 0 || stripBytes > cap)
        return false;
    const int channels = alpha == AlphaKind::None ? 3 : 4;
    std::atomic<bool> ok{true};
    parallelRows(strips, 1, [&](int s0, int s1) {
        MemFile file = readerOver(bytes);
        TiffHandle own(file, "r", cap);
        if (!own.get()) {
            ok = false;
            return;
        }
        std::vector<uchar> buffer(static_cast<size_t>(stripBytes));
        for (int s = s0; s < s1 && ok; ++s) {
            const tmsize_t got = TIFFReadEncodedStrip(own.get(), uint32_t(s), buffer.data(), stripBytes);
            const int y0 = s * int(rowsPerStrip);
            const int rows = std::min(int(rowsPerStrip), height - y0);
            if (got < tmsize_t(rows) * width * channels) {
                ok = false;
                return;
            }
            for (int r = 0; r < rows; ++r)
                convertRow(buffer.data() + size_t(r) * width * channels,
                           reinterpret_cast<QRgb*>(image.scanLine(y0 + r)), width, alpha);
        }
    });
    return ok;
}

// Classic TIFF directory entry types.
constexpr quint16 kTypeShort = 3;
constexpr quint16 kTypeLong = 4;

// libtiff stores ImageWidth, ImageLength and RowsPerStrip as SHORT when the
// value fits; some readers only accept LONG there. In a little-endian file a
// single SHORT sits in the low half of the value field with the rest zero,
// so turning the entry into a LONG is a change of its type.
bool widenSizeTags(QByteArray& file)
{
    auto* p = reinterpret_cast<uchar*>(file.data());
    const qint64 n = file.size();
    if (n < 8 || p[0] != 'I' || p[1] != 'I')
        return false;
    const qint64 ifd = qFromLittleEndian<quint32>(p + 4);
    if (ifd < 8 || ifd > n - 2)
        return false;
    const int entries = qFromLittleEndian<quint16>(p + ifd);
    if (ifd + 2 + qint64(entries) * 12 > n)
        return false;
    for (int i = 0; i < entries; ++i) {
        uchar* e = p + ifd + 2 + qint64(i) * 12;
        const quint16 tag = qFromLittleEndian<quint16>(e);
        if (tag != TIFFTAG_IMAGEWIDTH && tag != TIFFTAG_IMAGELENGTH && tag != TIFFTAG_ROWSPERSTRIP)
            continue;
        if (qFromLittleEndian<quint16>(e + 2) != kTypeShort || qFromLittleEndian<quint32>(e + 4) != 1)
            continue;
        qToLittleEndian<quint16>(kTypeLong, e + 2);
        e[10] = e[11] = 0;
    }
    return true;
}

} // namespace

bool hasTiffSignature(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    if (p[0] == 'I' && p[1] == 'I')
        return p[3] == 0 && (p[2] == 42 || p[2] == 43);
    if (p[0] == 'M' && p[1] == 'M')
        return p[2] == 0 && (p[3] == 42 || p[3] == 43);
    return false;
}

QSize peekTiffSize(const QByteArray& bytes)
{
    if (!hasTiffSignature(bytes))
        return {};
    MemFile file = readerOver(bytes);
    TiffHandle tif(file, "r", allocationCap({}));
    return tif.get() ? declaredSize(tif.get()) : QSize();
}

DecodedImage decodeTiff(const QByteArray& bytes, const DecodeLimits& limits)
{
    DecodedImage out;
    if (!hasTiffSignature(bytes)) {
        out.error = kNotTiff;
        return out;
    }
    MemFile file = readerOver(bytes);
    TiffHandle tif(file, "r", allocationCap(limits));
    if (!tif.get()) {
        out.error = kDamaged;
        return out;
    }
    const QSize size = declaredSize(tif.get());
    if (!size.isValid()) {
        out.error = kDamaged;
        return out;
    }
    if (qint64(size.width()) * size.height() > limits.maxPixels) {
        out.error = imageTooLargeMessage(size, limits);
        return out;
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsCODECConfigured(compression)) {
        out.error = QStringLiteral("This kind of TIFF is not supported (compression %1)").arg(compression);
        return out;
    }
    char why[1024] = {};
    if (!TIFFRGBAImageOK(tif.get(), why)) {
        out.error = QStringLiteral("This kind of TIFF is not supported (%1)").arg(QString::fromUtf8(why));
        return out;
    }

    if (const std::optional<AlphaKind> alpha = fastLayout(tif.get())) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            out.error = QStringLiteral("Not enough memory to open the image");
            return out;
        }
        if (!readStripsInParallel(bytes, tif.get(), *alpha, allocationCap(limits), image)) {
            out.error = kDamaged;
            return out;
        }
        out.image = std::move(image);
        return out;
    }

    // libtiff's raster is one 32-bit word a pixel, red in the low byte:
    // RGBA8888 bytes, premultiplied (the reader premultiplies unassociated
    // alpha), top row first with ORIENTATION_TOPLEFT.
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull() || image.bytesPerLine() != qsizetype(size.width()) * 4) {
        out.error = QStringLiteral("Not enough memory to open the image");
        return out;
    }
    auto* raster = reinterpret_cast<uint32_t*>(image.bits());
    if (!TIFFReadRGBAImageOriented(tif.get(), uint32_t(size.width()), uint32_t(size.height()), raster,
                                   ORIENTATION_TOPLEFT, 1)) {
        out.error = kDamaged;
        return out;
    }
    if (hasAlpha(tif.get()))
        clampToAlpha(image);
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    out.image = std::move(image);
    return out;
}

QByteArray encodeTiff(const QImage& image)
{
    if (image.isNull())
        return {};
    const qint64 w = image.width();
    const qint64 h = image.height();
    const qint64 pixelBytes = w * h * 3;
    // Classic TIFF addresses its data with 32-bit offsets.
    if (pixelBytes > qint64(std::numeric_limits<uint32_t>::max()) - (1 << 16))
        return {};

    QByteArray bytes;
    bytes.reserve(qsizetype(pixelBytes + 512));
    MemFile file;
    file.out = &bytes;
    {
        TiffHandle tif(file, "wl", 0);
        TIFF* t = tif.get();
        if (!t)
            return {};
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));

        // Converted a band at a time, so the only full-size buffer is the file.
        constexpr int kBand = 64;
        for (int y0 = 0; y0 < h; y0 += kBand) {
            const int rows = int(std::min<qint64>(kBand, h - y0));
            const QImage band = image.copy(0, y0, int(w), rows).convertToFormat(QImage::Format_RGB888);
            if (band.isNull())
                return {};
            for (int r = 0; r < rows; ++r)
                if (TIFFWriteScanline(t, const_cast<uchar*>(band.constScanLine(r)), uint32_t(y0 + r), 0) < 0)
                    return {};
        }
        if (!tif.close())
            return {};
    }
    if (!widenSizeTags(bytes))
        return {};
    return bytes;
}

} // namespace vl
