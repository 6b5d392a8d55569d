// See png_fast_encoder.h. The raw rows (filter byte and pixels) are built in
// one buffer, straight from the surface: premultiplied pixels are
// unpremultiplied as Qt does (qUnpremultiply), opaque ones only reordered.
// The "Up" filter costs one subtraction a byte, vectorises, and compresses
// photographs about as well as the adaptive choice at this level.
#include "editor/io/png_fast_encoder.h"

#include "editor/core/surface_changes.h"

#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/imaging/kernels/row_delta.h"

#include <libdeflate.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace vl {

namespace {

// Raw rows beyond this go to the general (streaming) writer.
constexpr size_t kMaxRawBytes = size_t(600) << 20;

void put32(uchar* p, uint32_t v)
{
    p[0] = uchar(v >> 24);
    p[1] = uchar(v >> 16);
    p[2] = uchar(v >> 8);
    p[3] = uchar(v);
}

// Appends a chunk whose body is already in place after its 8-byte header
// at `at`: fills in length and type, then the checksum after the body.
size_t closeChunk(uchar* at, const char* type, size_t bodyBytes)
{
    put32(at, uint32_t(bodyBytes));
    std::memcpy(at + 4, type, 4);
    put32(at + 8 + bodyBytes, libdeflate_crc32(0, at + 4, bodyBytes + 4));
    return 12 + bodyBytes;
}

// One surface row as PNG pixel bytes.
void straightRow(const uint32_t* in, uchar* out, int width, bool alpha, bool premultiplied)
{
    if (!alpha) {
        for (int x = 0; x < width; ++x, out += 3) {
            const uint32_t p = in[x];
            out[0] = uchar(p >> 16);
            out[1] = uchar(p >> 8);
            out[2] = uchar(p);
        }
        return;
    }
    for (int x = 0; x < width; ++x, out += 4) {
        uint32_t p = in[x];
        const uint32_t a = p >> 24;
        if (premultiplied && a != 255)
            p = qUnpremultiply(p);
        out[0] = uchar(p >> 16);
        out[1] = uchar(p >> 8);
        out[2] = uchar(p);
        out[3] = uchar(a);
    }
}

// True when every pixel is opaque (alpha 255): such a surface is written as
// RGB, a quarter less to filter, deflate, store and read back. A surface
// known zero outside its painted area has transparent pixels there.
bool everyPixelOpaque(const QImage& source, const std::optional<QRect>& painted)
{
    if (painted && *painted != source.rect())
        return false;
    const int w = source.width();
    std::atomic<bool> opaque{true};
    parallelRows(source.height(), std::max(1, rowsPerTask(w)), [&](int y0, int y1) {
        for (int y = y0; y < y1 && opaque.load(std::memory_order_relaxed); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
            uint32_t all = 0xff000000u;
            for (int x = 0; x < w; ++x)
                all &= row[x];
            if (all != 0xff000000u)
                opaque.store(false, std::memory_order_relaxed);
        }
    });
    return opaque.load();
}

struct Compressor {
    libdeflate_compressor* c = libdeflate_alloc_compressor(1);
    ~Compressor()
    {
        if (c)
            libdeflate_free_compressor(c);
    }
};

} // namespace

QByteArray encodePngFast(const QImage& image)
{
    if (image.isNull())
        return {};
    bool alpha = image.hasAlphaChannel();
    QImage source = image;
    const QImage::Format f = image.format();
    if (alpha && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        source = image.convertToFormat(QImage::Format_ARGB32);
    else if (!alpha && f != QImage::Format_RGB32)
        source = image.convertToFormat(QImage::Format_RGB32);
    if (source.isNull())
        return {};
    // A surface known zero but where it was painted is read only there.
    const std::optional<QRect> painted = source.cacheKey() == image.cacheKey() ? nonZeroArea(image) : std::nullopt;
    if (alpha && everyPixelOpaque(source, painted))
        alpha = false;
    const bool premultiplied = source.format() == QImage::Format_ARGB32_Premultiplied;
    const int w = source.width(), h = source.height();
    const int bpp = alpha ? 4 : 3;
    const size_t rowBytes = size_t(w) * size_t(bpp);
    const size_t rawBytes = size_t(h) * (rowBytes + 1);
    if (rawBytes > kMaxRawBytes)
        return {};

    // Raw rows, each "Up"-filtered against the row above in its unfiltered
    // form (the first row against zeros).
    std::unique_ptr<uchar[]> raw(new (std::nothrow) uchar[rawBytes]);
    Compressor deflater;
    if (!raw || !deflater.c)
        return {};
    // Bands of rows side by side: a band starts from the row above it.
    parallelRows(h, std::max(1, rowsPerTask(w)), [&](int y0, int y1) {
        std::vector<uchar> rows(2 * rowBytes, 0);
        std::vector<uchar> scratch;
        uchar* above = rows.data();
        uchar* current = rows.data() + rowBytes;
        auto sourceRow = [&](int y) {
            return reinterpret_cast<const uint32_t*>(readPaintedRow(source, painted, y, scratch));
        };
        if (y0 > 0)
            straightRow(sourceRow(y0 - 1), above, w, alpha, premultiplied);
        for (int y = y0; y < y1; ++y) {
            straightRow(sourceRow(y), current, w, alpha, premultiplied);
            uchar* out = raw.get() + size_t(y) * (rowBytes + 1);
            out[0] = 2; // Up
            subtractRowAbove(out + 1, current, above, rowBytes);
            std::swap(above, current);
        }
    });

    const size_t bound = libdeflate_zlib_compress_bound(deflater.c, rawBytes);
    const size_t header = 8 + 25 + 8; // signature, IHDR, the image data chunk's header
    QByteArray png;
    png.resize(qsizetype(header + bound + 4 + 12));
    if (png.isNull() || png.size() == 0)
        return {};
    auto* p = reinterpret_cast<uchar*>(png.data());
    static const uchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::memcpy(p, kSignature, 8);
    uchar* ihdr = p + 8;
    put32(ihdr + 8, uint32_t(w));
    put32(ihdr + 12, uint32_t(h));
    ihdr[16] = 8;                  // bits per channel
    ihdr[17] = uchar(alpha ? 6 : 2); // RGBA or RGB
    ihdr[18] = ihdr[19] = ihdr[20] = 0;
    closeChunk(ihdr, "IHDR", 13);
    uchar* idat = p + 8 + 25;
    const size_t packed = libdeflate_zlib_compress(deflater.c, raw.get(), rawBytes, idat + 8, bound);
    if (packed == 0)
        return {};
    raw.reset();
    const size_t dataChunk = closeChunk(idat, "IDAT", packed);
    const size_t end = closeChunk(idat + dataChunk, "IEND", 0);
    png.resize(qsizetype(8 + 25 + dataChunk + end));
    png.squeeze(); // the bound reserved room for incompressible data
    return png;
}

} // namespace vl
