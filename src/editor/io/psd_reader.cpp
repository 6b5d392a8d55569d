// Reading PSD and PSB files; see psd_file.h.
//
// The file is a header, three length-prefixed sections (colour mode data,
// image resources, layer and mask information) and the merged image. Every
// length and count in it is untrusted: reads are bounds-checked, sizes are
// checked against the pixel budget and against what the data could hold
// before anything is allocated, and run-length rows never run past their row
// or the data.
#include "editor/io/psd_file.h"

#include "editor/core/size_limits.h"
#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/imaging/kernels/pixel_ops.h"

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <zlib.h>

namespace vl {

namespace {

struct PsdError {
    QString message;
    bool refusal = false; // a file this reader does not take, rather than damage
};

[[noreturn]] void fail(const QString& message)
{
    throw PsdError{message};
}

[[noreturn]] void refuse(const QString& message)
{
    throw PsdError{message, true};
}

[[noreturn]] void truncated()
{
    fail(QStringLiteral("unexpected end of file"));
}

// Big-endian reads over [0, size) with a cursor; any read past the end throws.
class Cursor {
public:
    Cursor(const uchar* data, size_t size) : m_data(data), m_size(size) {}

    size_t pos() const { return m_pos; }
    size_t size() const { return m_size; }
    size_t left() const { return m_size - m_pos; }
    const uchar* here() const { return m_data + m_pos; }
    const uchar* at(size_t p) const { return m_data + p; }

    void need(uint64_t n) const
    {
        if (n > left())
            truncated();
    }
    void seek(uint64_t p)
    {
        if (p > m_size)
            truncated();
        m_pos = size_t(p);
    }
    void skip(uint64_t n)
    {
        need(n);
        m_pos += size_t(n);
    }
    uint8_t u8()
    {
        need(1);
        return m_data[m_pos++];
    }
    uint16_t u16()
    {
        need(2);
        const uint16_t v = qFromBigEndian<uint16_t>(m_data + m_pos);
        m_pos += 2;
        return v;
    }
    uint32_t u32()
    {
        need(4);
        const uint32_t v = qFromBigEndian<uint32_t>(m_data + m_pos);
        m_pos += 4;
        return v;
    }
    uint64_t u64()
    {
        need(8);
        const uint64_t v = qFromBigEndian<uint64_t>(m_data + m_pos);
        m_pos += 8;
        return v;
    }
    int16_t i16() { return int16_t(u16()); }
    int32_t i32() { return int32_t(u32()); }
    // A section length: 4 bytes, or 8 in a PSB where `wide`.
    uint64_t length(bool wide) { return wide ? u64() : u32(); }
    QByteArray take(size_t n)
    {
        need(n);
        QByteArray out(reinterpret_cast<const char*>(here()), qsizetype(n));
        m_pos += n;
        return out;
    }

private:
    const uchar* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

constexpr int kMaxChannels = 56;
constexpr int kPsbMaxSide = 300000;

int colourChannels(PsdColorMode mode)
{
    switch (mode) {
    case PsdColorMode::Rgb:
    case PsdColorMode::Lab: return 3;
    case PsdColorMode::Cmyk: return 4;
    default: return 1;
    }
}

QString modeName(int mode)
{
    switch (PsdColorMode(mode)) {
    case PsdColorMode::Multichannel: return QStringLiteral("multichannel");
    default: return QString::number(mode);
    }
}

PsdHeader parseHeader(Cursor& c, const PsdReadOptions* options)
{
    if (c.size() < 26 || std::memcmp(c.here(), "8BPS", 4) != 0)
        refuse(QStringLiteral("Not a valid PSD file"));
    c.skip(4);
    PsdHeader h;
    h.version = c.u16();
    if (h.version != 1 && h.version != 2)
        refuse(QStringLiteral("Unsupported PSD version %1").arg(h.version));
    c.skip(6);
    h.channels = c.u16();
    const uint32_t height = c.u32();
    const uint32_t width = c.u32();
    h.depth = c.u16();
    h.colorMode = c.u16();
    if (h.depth != 1 && h.depth != 8 && h.depth != 16 && h.depth != 32)
        refuse(QStringLiteral("Only 1-, 8-, 16- and 32-bit PSD files are supported"));
    const uint32_t maxSide = h.version == 2 ? kPsbMaxSide : 30000;
    if (h.channels < 1 || h.channels > kMaxChannels || width < 1 || height < 1 || width > maxSide || height > maxSide)
        refuse(QStringLiteral("Not a valid PSD file"));
    h.width = int(width);
    h.height = int(height);
    switch (PsdColorMode(h.colorMode)) {
    case PsdColorMode::Bitmap:
        if (h.depth != 1)
            refuse(QStringLiteral("Not a valid PSD file"));
        break;
    case PsdColorMode::Grayscale:
    case PsdColorMode::Indexed:
    case PsdColorMode::Rgb:
    case PsdColorMode::Cmyk:
    case PsdColorMode::Duotone:
    case PsdColorMode::Lab:
        if (h.depth == 1)
            refuse(QStringLiteral("Not a valid PSD file"));
        if (PsdColorMode(h.colorMode) == PsdColorMode::Indexed && h.depth != 8)
            refuse(QStringLiteral("Not a valid PSD file"));
        break;
    default: refuse(QStringLiteral("Unsupported PSD colour mode: %1").arg(modeName(h.colorMode)));
    }
    if (options) {
        if (h.width > options->maxSide || h.height > options->maxSide)
            refuse(QStringLiteral("Image too large (max %1×%1)").arg(options->maxSide));
        if (qint64(h.width) * h.height > options->limits.maxPixels)
            refuse(QStringLiteral("Image too large (%1×%2)").arg(h.width).arg(h.height));
    }
    return h;
}

// --- run-length rows -------------------------------------------------------------

// Decodes one PackBits row of `rowBytes` bytes from exactly `len` bytes.
// False when the data does not make exactly one row.
bool unpackRowExact(const uchar* src, size_t len, int rowBytes, uint8_t* dst)
{
    size_t i = 0;
    int filled = 0;
    while (i < len && filled < rowBytes) {
        const int n = int8_t(src[i++]);
        if (n >= 0) {
            const int count = n + 1;
            if (count > rowBytes - filled || size_t(count) > len - i)
                return false;
            std::memcpy(dst + filled, src + i, size_t(count));
            i += size_t(count);
            filled += count;
        } else if (n != -128) {
            const int count = 1 - n;
            if (count > rowBytes - filled || i >= len)
                return false;
            std::memset(dst + filled, src[i++], size_t(count));
            filled += count;
        }
    }
    return filled == rowBytes && i == len;
}

// Decodes `rows` rows one after the other from `len` bytes, the byte-count
// table aside: each row until it holds `rowBytes` bytes or the data ends. A
// run never crosses the row's end: a literal run is cut there (its remaining
// bytes are not consumed), a repeat run stops there. When the data ends
// between runs the rest stays as it is; inside a literal run it is damage.
void unpackSequential(const uchar* src, size_t len, int rows, int rowBytes, uint8_t* dst)
{
    size_t i = 0;
    for (int y = 0; y < rows && i < len; ++y) {
        uint8_t* row = dst + size_t(y) * size_t(rowBytes);
        int filled = 0;
        while (filled < rowBytes && i < len) {
            const int n = int8_t(src[i++]);
            if (n >= 0) {
                const int count = std::min(n + 1, rowBytes - filled);
                if (size_t(count) > len - i)
                    fail(QStringLiteral("unexpected end of file"));
                std::memcpy(row + filled, src + i, size_t(count));
                i += size_t(count);
                filled += count;
            } else if (n != -128) {
                if (i >= len)
                    return;
                const int count = std::min(1 - n, rowBytes - filled);
                std::memset(row + filled, src[i++], size_t(count));
                filled += count;
            }
        }
    }
}

// Run-length data of `rows` rows: the table of byte counts (`entryBytes`
// each) at `table`, the rows from `data`. When the table accounts for the
// data, rows are decoded in parallel, each from its own bytes; if any row
// disagrees with its count, or the table does not fit, everything is decoded
// again one row after the other without the table. `dst` holds rows x
// rowBytes bytes.
void unpackRows(const uchar* table, int entryBytes, const uchar* data, size_t len, int rows, int rowBytes,
                uint8_t* dst)
{
    std::vector<uint64_t> offsets(size_t(rows) + 1, 0);
    for (int y = 0; y < rows; ++y) {
        const uint64_t n = entryBytes == 2 ? qFromBigEndian<uint16_t>(table + 2 * y)
                                           : qFromBigEndian<uint32_t>(table + 4 * size_t(y));
        offsets[size_t(y) + 1] = offsets[size_t(y)] + n;
    }
    if (offsets.back() <= len) {
        std::atomic<bool> damaged{false};
        parallelRows(rows, rowsPerTask(rowBytes), [&](int y0, int y1) {
            for (int y = y0; y < y1 && !damaged.load(std::memory_order_relaxed); ++y)
                if (!unpackRowExact(data + offsets[size_t(y)], size_t(offsets[size_t(y) + 1] - offsets[size_t(y)]),
                                    rowBytes, dst + size_t(y) * size_t(rowBytes)))
                    damaged = true;
        });
        if (!damaged)
            return;
    }
    std::memset(dst, 0, size_t(rows) * size_t(rowBytes));
    unpackSequential(data, len, rows, rowBytes, dst);
}

// --- samples to 8 bits ---------------------------------------------------------

int rowBytesFor(int width, int depth)
{
    return int((qint64(width) * depth + 7) / 8);
}

// Reverses the ZIP-with-prediction filter of one row in place.
void unpredictRow(uint8_t* row, int width, int depth)
{
    if (depth == 8) {
        for (int x = 1; x < width; ++x)
            row[x] = uint8_t(row[x] + row[x - 1]);
    } else if (depth == 16) {
        uint16_t prev = qFromBigEndian<uint16_t>(row);
        for (int x = 1; x < width; ++x) {
            const uint16_t v = uint16_t(qFromBigEndian<uint16_t>(row + 2 * x) + prev);
            qToBigEndian<uint16_t>(v, row + 2 * x);
            prev = v;
        }
    } else if (depth == 32) {
        // Bytes are delta-coded across the row, then stored as four planes
        // (all first bytes, all second bytes...).
        const int n = width * 4;
        for (int x = 1; x < n; ++x)
            row[x] = uint8_t(row[x] + row[x - 1]);
        std::vector<uint8_t> planes(row, row + n);
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < 4; ++b)
                row[4 * x + b] = planes[size_t(b) * size_t(width) + size_t(x)];
    }
}

// Raw rows of `depth` bits to one byte a sample. 1-bit rows are bitmap
// mode, where a set bit is black.
void toBytes(const uint8_t* raw, int width, int depth, uint8_t* out)
{
    switch (depth) {
    case 1:
        for (int x = 0; x < width; ++x)
            out[x] = (raw[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
        break;
    case 8: std::memcpy(out, raw, size_t(width)); break;
    case 16:
        for (int x = 0; x < width; ++x)
            out[x] = uint8_t((uint32_t(qFromBigEndian<uint16_t>(raw + 2 * x)) * 255 + 32767) / 65535);
        break;
    case 32:
        for (int x = 0; x < width; ++x) {
            const uint32_t bits = qFromBigEndian<uint32_t>(raw + 4 * x);
            float f;
            std::memcpy(&f, &bits, 4);
            out[x] = store8(double(f) * 255);
        }
        break;
    }
}

// Throws when `len` bytes of channel data cannot hold a plane of width x
// height: checked before the plane is allocated.
void checkPlaneData(size_t len, int compression, int width, int height, int depth, int entryBytes)
{
    const size_t rowBytes = size_t(rowBytesFor(width, depth));
    if (compression == 0 && rowBytes * size_t(height) > len)
        truncated();
    if (compression == 1) {
        // The table, and at least two bytes for every 128 of a row's bytes.
        const size_t table = size_t(height) * size_t(entryBytes);
        if (table > len || size_t(height) * 2 * ((rowBytes + 127) / 128) > len - table)
            truncated();
    }
}

// One channel's pixels of width x height at `depth` from compressed data
// (compression already read), into `out` (width x height bytes). `entryBytes`
// is the width of a run-length count (2, or 4 in a PSB). `checkLength`: the
// data must hold the whole plane (a layer channel has a known length; the
// merged image runs to the end of the file and may be cut short).
void decodePlane(const uchar* data, size_t len, int compression, int width, int height, int depth, int entryBytes,
                 uint8_t* out)
{
    checkPlaneData(len, compression, width, height, depth, entryBytes);
    const int rowBytes = rowBytesFor(width, depth);
    const size_t rawSize = size_t(rowBytes) * size_t(height);
    std::vector<uint8_t> rawBuffer;
    uint8_t* raw = out;
    if (depth != 8) {
        rawBuffer.assign(rawSize, 0);
        raw = rawBuffer.data();
    }
    switch (compression) {
    case 0:
        if (rawSize > len)
            truncated();
        std::memcpy(raw, data, rawSize);
        break;
    case 1: {
        const size_t table = size_t(height) * size_t(entryBytes);
        unpackRows(data, entryBytes, data + table, len - table, height, rowBytes, raw);
        break;
    }
    case 2:
    case 3: {
        // Inflated into the plane itself: the output can never outgrow it.
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            fail(QStringLiteral("damaged layer data"));
        size_t in = 0, outDone = 0;
        int status = Z_OK;
        while (status == Z_OK && outDone < rawSize) {
            const uInt inChunk = uInt(std::min<size_t>(len - in, 1u << 30));
            const uInt outChunk = uInt(std::min<size_t>(rawSize - outDone, 1u << 30));
            z.next_in = const_cast<Bytef*>(data + in);
            z.avail_in = inChunk;
            z.next_out = raw + outDone;
            z.avail_out = outChunk;
            status = inflate(&z, Z_NO_FLUSH);
            in += inChunk - z.avail_in;
            outDone += outChunk - z.avail_out;
            if (status == Z_BUF_ERROR && z.avail_in == 0 && in >= len)
                break;
        }
        inflateEnd(&z);
        if (outDone != rawSize)
            fail(QStringLiteral("damaged layer data"));
        if (compression == 3)
            for (int y = 0; y < height; ++y)
                unpredictRow(raw + size_t(y) * size_t(rowBytes), width, depth);
        break;
    }
    default: refuse(QStringLiteral("Unsupported PSD compression format"));
    }
    if (depth != 8)
        parallelRows(height, rowsPerTask(width), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                toBytes(raw + size_t(y) * size_t(rowBytes), width, depth, out + size_t(y) * size_t(width));
        });
}

// --- colour to premultiplied RGB -------------------------------------------------

// A plane of bytes: `base` plus y * stride; stride 0 repeats one row.
struct Plane {
    const uint8_t* base = nullptr;
    size_t stride = 0;
    const uint8_t* row(int y) const { return base + size_t(y) * stride; }
};

// One row of `value`, repeated; `storage` keeps it.
Plane constantPlane(std::vector<uint8_t>& storage, int width, uint8_t value)
{
    storage.assign(size_t(width), value);
    return Plane{storage.data(), 0};
}

inline uint32_t packPremultiplied(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    if (a == 255)
        return 0xff000000u | (r << 16) | (g << 8) | b;
    if (a == 0)
        return 0;
    return (a << 24) | (uint32_t(premultiplyChannel(uint8_t(r), uint8_t(a))) << 16)
        | (uint32_t(premultiplyChannel(uint8_t(g), uint8_t(a))) << 8) | premultiplyChannel(uint8_t(b), uint8_t(a));
}

inline uint8_t mul255(uint32_t a, uint32_t b)
{
    return uint8_t((a * b * 2 + 255) / 510);
}

// CIE L*a*b* (D50, as the file stores it: L 0..255 for 0..100, a and b
// offset by 128) to sRGB, through XYZ with the Bradford adaptation to D65.
void labToRgb(uint8_t L8, uint8_t a8, uint8_t b8, uint8_t out[3])
{
    const double L = L8 * 100.0 / 255, A = a8 - 128.0, B = b8 - 128.0;
    const double fy = (L + 16) / 116, fx = fy + A / 500, fz = fy - B / 200;
    auto finv = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
    const double X = 0.9642 * finv(fx), Y = finv(fy), Z = 0.8249 * finv(fz);
    const double lin[3] = {3.1338561 * X - 1.6168667 * Y - 0.4906146 * Z,
                           -0.9787684 * X + 1.9161415 * Y + 0.0334540 * Z,
                           0.0719453 * X - 0.2289914 * Y + 1.4052427 * Z};
    for (int i = 0; i < 3; ++i) {
        const double v = std::clamp(lin[i], 0.0, 1.0);
        out[i] = store8(255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055));
    }
}

// The surface for colour planes in `mode` (missing planes given as constant
// ones) and an alpha plane.
QImage combinePlanes(int width, int height, PsdColorMode mode, const Plane colour[4], const Plane& alpha,
                     const QByteArray& palette)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        fail(QStringLiteral("not enough memory for the image"));
    parallelRows(height, rowsPerTask(width), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
            const uint8_t* c0 = colour[0].row(y);
            const uint8_t* c1 = colour[1].row(y);
            const uint8_t* c2 = colour[2].row(y);
            const uint8_t* c3 = colour[3].row(y);
            const uint8_t* a = alpha.row(y);
            switch (mode) {
            case PsdColorMode::Rgb:
                for (int x = 0; x < width; ++x)
                    out[x] = packPremultiplied(c0[x], c1[x], c2[x], a[x]);
                break;
            case PsdColorMode::Cmyk:
                // Stored inverted: 255 is no ink.
                for (int x = 0; x < width; ++x)
                    out[x] = packPremultiplied(mul255(c0[x], c3[x]), mul255(c1[x], c3[x]), mul255(c2[x], c3[x]),
                                               a[x]);
                break;
            case PsdColorMode::Indexed:
                for (int x = 0; x < width; ++x) {
                    const int i = c0[x];
                    out[x] = packPremultiplied(uint8_t(palette[i]), uint8_t(palette[256 + i]),
                                               uint8_t(palette[512 + i]), a[x]);
                }
                break;
            case PsdColorMode::Lab:
                for (int x = 0; x < width; ++x) {
                    uint8_t rgb[3];
                    labToRgb(c0[x], c1[x], c2[x], rgb);
                    out[x] = packPremultiplied(rgb[0], rgb[1], rgb[2], a[x]);
                }
                break;
            default: // greyscale, duotone (its grey data), bitmap
                for (int x = 0; x < width; ++x)
                    out[x] = packPremultiplied(c0[x], c0[x], c0[x], a[x]);
                break;
            }
        }
    });
    return image;
}

// The planes a colour mode starts from when the file has none: black (white
// paper under no ink for CMYK, the middle of a and b for Lab).
uint8_t missingColourValue(PsdColorMode mode, int index)
{
    if (mode == PsdColorMode::Cmyk)
        return 255;
    if (mode == PsdColorMode::Lab && index > 0)
        return 128;
    return 0;
}

// --- layers ------------------------------------------------------------------------

struct ChannelInfo {
    int id = 0;
    uint64_t length = 0;
};

struct LayerRecord {
    PsdLayer layer;
    std::vector<ChannelInfo> channels;
    QRect userMaskRect;
    uint8_t userMaskDefault = 0;
    bool userMaskDisabled = false;
    QRect realMaskRect;
    uint8_t realMaskDefault = 0;
    bool hasRealMask = false;
};

// Keys whose block length is 8 bytes in a PSB.
bool wideKey(const char* key)
{
    static const char* const keys[] = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn", "Alph",
                                       "FMsk", "lnk2", "lnk3", "lnkE", "FEid", "FXid", "PxSD"};
    for (const char* k : keys)
        if (std::memcmp(k, key, 4) == 0)
            return true;
    return false;
}

bool isAdjustmentKey(const char* key)
{
    static const char* const keys[] = {"levl", "curv", "brit", "blnc", "hue2", "hue ", "selc", "mixr", "grdm",
                                       "phfl", "expA", "vibA", "thrs", "nvrt", "post", "clrL", "blwh", "CgEd"};
    for (const char* k : keys)
        if (std::memcmp(k, key, 4) == 0)
            return true;
    return false;
}

// A rectangle from top, left, bottom, right; refused when inverted or
// larger than a layer may be.
QRect readRect(Cursor& c)
{
    const qint64 top = c.i32(), left = c.i32(), bottom = c.i32(), right = c.i32();
    if (bottom < top || right < left || bottom - top > kMaxLayerSide || right - left > kMaxLayerSide)
        fail(QStringLiteral("damaged layer record"));
    if (bottom == top || right == left)
        return QRect(int(left), int(top), 0, 0);
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

void readMaskData(Cursor& c, LayerRecord& rec)
{
    const uint32_t len = c.u32();
    const size_t start = c.pos();
    c.need(len);
    if (len >= 18) {
        rec.userMaskRect = readRect(c);
        rec.userMaskDefault = c.u8() ? 255 : 0;
        const uint8_t flags = c.u8();
        rec.userMaskDisabled = flags & 0x02;
        if (flags & 0x01) { // positioned relative to the layer
            const qint64 x = qint64(rec.userMaskRect.x()) + rec.layer.rect.x();
            const qint64 y = qint64(rec.userMaskRect.y()) + rec.layer.rect.y();
            if (x < INT_MIN / 2 || x > INT_MAX / 2 || y < INT_MIN / 2 || y > INT_MAX / 2)
                fail(QStringLiteral("damaged layer record"));
            rec.userMaskRect.moveTo(int(x), int(y));
        }
        if (len >= 36) {
            if (flags & 0x10) {
                const uint8_t params = c.u8();
                c.skip((params & 1 ? 1 : 0) + (params & 2 ? 8 : 0) + (params & 4 ? 1 : 0) + (params & 8 ? 8 : 0));
            }
            if (c.pos() + 18 <= start + len) {
                c.u8(); // real flags
                rec.realMaskDefault = c.u8() ? 255 : 0;
                rec.realMaskRect = readRect(c);
                rec.hasRealMask = true;
            }
        }
    }
    c.seek(start + len);
}

void readExtraBlocks(Cursor& c, size_t end, LayerRecord& rec, bool psb)
{
    while (c.pos() + 12 <= end) {
        if (std::memcmp(c.here(), "8BIM", 4) != 0 && std::memcmp(c.here(), "8B64", 4) != 0)
            break;
        c.skip(4);
        char key[4];
        std::memcpy(key, c.here(), 4);
        c.skip(4);
        uint64_t len = c.length(psb && wideKey(key));
        if (len > end - c.pos())
            fail(QStringLiteral("damaged layer record"));
        const size_t start = c.pos();
        if (std::memcmp(key, "luni", 4) == 0 && len >= 4) {
            const uint32_t chars = c.u32();
            if (chars <= (len - 4) / 2) {
                QString name(qsizetype(chars), Qt::Uninitialized);
                for (uint32_t i = 0; i < chars; ++i)
                    name[i] = QChar(c.u16());
                while (name.endsWith(QChar(0)))
                    name.chop(1);
                rec.layer.name = name;
            }
        } else if ((std::memcmp(key, "lsct", 4) == 0 || std::memcmp(key, "lsdk", 4) == 0) && len >= 4) {
            const uint32_t type = c.u32();
            if (type == 1 || type == 2)
                rec.layer.kind = PsdLayerKind::GroupFolder;
            else if (type == 3)
                rec.layer.kind = PsdLayerKind::GroupEnd;
        } else if (std::memcmp(key, "TySh", 4) == 0 || std::memcmp(key, "tySh", 4) == 0) {
            rec.layer.kind = PsdLayerKind::Text;
        } else if (std::memcmp(key, "SoCo", 4) == 0 || std::memcmp(key, "GdFl", 4) == 0
                   || std::memcmp(key, "PtFl", 4) == 0) {
            rec.layer.kind = PsdLayerKind::Fill;
        } else if (std::memcmp(key, "SoLd", 4) == 0 || std::memcmp(key, "PlLd", 4) == 0
                   || std::memcmp(key, "SoLE", 4) == 0) {
            rec.layer.kind = PsdLayerKind::SmartObject;
        } else if (isAdjustmentKey(key)) {
            rec.layer.kind = PsdLayerKind::Adjustment;
        }
        c.seek(start + len + (len & 1));
        if (c.pos() > end)
            break;
    }
}

LayerRecord readLayerRecord(Cursor& c, bool psb)
{
    LayerRecord rec;
    rec.layer.rect = readRect(c);
    const int channelCount = c.u16();
    if (channelCount > kMaxChannels)
        fail(QStringLiteral("damaged layer record"));
    for (int i = 0; i < channelCount; ++i) {
        ChannelInfo ch;
        ch.id = c.i16();
        ch.length = c.length(psb);
        rec.channels.push_back(ch);
    }
    if (c.left() < 4 || (std::memcmp(c.here(), "8BIM", 4) != 0 && std::memcmp(c.here(), "8B64", 4) != 0))
        fail(QStringLiteral("damaged layer record"));
    c.skip(4);
    rec.layer.blendKey = c.take(4);
    rec.layer.opacity = c.u8();
    rec.layer.clipped = c.u8() != 0;
    const uint8_t flags = c.u8();
    rec.layer.hidden = flags & 0x02;
    c.skip(1);
    const uint32_t extra = c.u32();
    c.need(extra);
    const size_t extraEnd = c.pos() + extra;
    readMaskData(c, rec);
    const uint32_t ranges = c.u32();
    c.skip(ranges);
    // A Pascal string padded to four bytes with its length byte.
    const int nameLen = c.u8();
    rec.layer.name = QString::fromLatin1(c.take(size_t(nameLen)));
    if (c.pos() > extraEnd)
        fail(QStringLiteral("damaged layer record"));
    c.skip(std::min<size_t>(size_t((4 - (1 + nameLen) % 4) % 4), extraEnd - c.pos()));
    readExtraBlocks(c, extraEnd, rec, psb);
    c.seek(extraEnd);
    return rec;
}

QImage grayImage(int w, int h, const uint8_t* plane)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    if (image.isNull())
        fail(QStringLiteral("not enough memory for the image"));
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), plane + size_t(y) * size_t(w), size_t(w));
    return image;
}

// The layer info body: count, records and channel data, over [c.pos(), end).
std::vector<PsdLayer> readLayerInfo(Cursor& c, size_t end, const PsdHeader& header, const PsdReadOptions& options)
{
    const bool psb = header.version == 2;
    const PsdColorMode mode = PsdColorMode(header.colorMode);
    if (mode == PsdColorMode::Bitmap || mode == PsdColorMode::Indexed)
        fail(QStringLiteral("layers in this colour mode are not supported"));
    const int count = std::abs(int(c.i16()));
    std::vector<LayerRecord> records;
    records.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        records.push_back(readLayerRecord(c, psb));
        if (c.pos() > end)
            truncated();
    }

    // The budget, before any pixel is allocated: every surface and mask, and
    // for each channel the smallest data that could fill it.
    const qint64 budget = options.maxLayerPixels > 0 ? options.maxLayerPixels : maxProjectPixels();
    qint64 pixels = 0;
    uint64_t dataBytes = 0;
    for (const LayerRecord& rec : records) {
        pixels += qint64(rec.layer.rect.width()) * rec.layer.rect.height();
        pixels += qint64(rec.userMaskRect.width()) * rec.userMaskRect.height();
        for (const ChannelInfo& ch : rec.channels)
            dataBytes += ch.length;
    }
    if (pixels > budget)
        fail(QStringLiteral("the layers are too large (%1 megapixels)").arg(pixels / 1000000));
    if (dataBytes > end - c.pos())
        truncated();

    std::vector<PsdLayer> layers;
    layers.reserve(records.size());
    const int colours = colourChannels(mode);
    std::vector<std::vector<uint8_t>> planes;
    for (LayerRecord& rec : records) {
        PsdLayer layer = std::move(rec.layer);
        const QRect& rect = layer.rect;
        std::map<int, size_t> planeOf; // channel id -> index in planes
        size_t used = 0;
        for (const ChannelInfo& ch : rec.channels) {
            const size_t start = c.pos();
            c.skip(ch.length);
            if (ch.length < 2)
                continue;
            const QRect area = ch.id == -2 ? rec.userMaskRect : ch.id == -3 ? rec.realMaskRect : rect;
            if (ch.id < -3 || ch.id >= colours || area.isEmpty() || (ch.id == -3 && !rec.hasRealMask))
                continue;
            const int compression = qFromBigEndian<uint16_t>(c.at(start));
            checkPlaneData(size_t(ch.length - 2), compression, area.width(), area.height(), header.depth, psb ? 4 : 2);
            if (planes.size() <= used)
                planes.emplace_back();
            planes[used].resize(size_t(area.width()) * size_t(area.height()));
            decodePlane(c.at(start + 2), size_t(ch.length - 2), compression, area.width(), area.height(),
                        header.depth, psb ? 4 : 2, planes[used].data());
            planeOf[ch.id] = used++;
        }
        // A layer without a single plane of data holds nothing; its bounds
        // alone never make a surface.
        if (planeOf.empty() || (planeOf.size() == 1 && (planeOf.count(-2) || planeOf.count(-3))))
            layer.rect = QRect(rect.topLeft(), QSize(0, 0));
        if (!rect.isEmpty()) {
            std::vector<uint8_t> fills[5];
            Plane colour[4];
            for (int i = 0; i < 4; ++i) {
                const auto it = planeOf.find(i);
                colour[i] = it != planeOf.end() ? Plane{planes[it->second].data(), size_t(rect.width())}
                                                : constantPlane(fills[i], rect.width(), missingColourValue(mode, i));
            }
            const auto a = planeOf.find(-1);
            const Plane alpha = a != planeOf.end() ? Plane{planes[a->second].data(), size_t(rect.width())}
                                                   : constantPlane(fills[4], rect.width(), 255);
            layer.pixels = combinePlanes(rect.width(), rect.height(), mode, colour, alpha, {});
        }
        const bool userMask = planeOf.count(-2) && !rec.userMaskDisabled;
        const bool realMask = !planeOf.count(-2) && planeOf.count(-3);
        if (userMask || realMask) {
            PsdMask mask;
            mask.rect = userMask ? rec.userMaskRect : rec.realMaskRect;
            mask.defaultColor = userMask ? rec.userMaskDefault : rec.realMaskDefault;
            mask.pixels = grayImage(mask.rect.width(), mask.rect.height(), planes[planeOf[userMask ? -2 : -3]].data());
            layer.mask = std::move(mask);
        }
        layers.push_back(std::move(layer));
    }
    return layers;
}

// The layer and mask information section over [c.pos(), end): the layers
// from the layer info, or, when that is empty, from a 16- or 32-bit layer
// block among the trailing ones.
std::vector<PsdLayer> readLayerSection(Cursor& c, size_t end, const PsdHeader& header,
                                       const PsdReadOptions& options)
{
    const bool psb = header.version == 2;
    if (end - c.pos() < (psb ? 8u : 4u))
        return {};
    const uint64_t infoLen = c.length(psb);
    if (infoLen > end - c.pos())
        truncated();
    const size_t infoStart = c.pos();
    if (infoLen >= 2) {
        const std::vector<PsdLayer> layers = readLayerInfo(c, infoStart + size_t(infoLen), header, options);
        if (!layers.empty())
            return layers;
    }
    c.seek(infoStart + infoLen);
    // Global layer mask info.
    if (end - c.pos() < 4)
        return {};
    const uint32_t globalMask = c.u32();
    if (globalMask > end - c.pos())
        return {};
    c.skip(globalMask);
    while (end - c.pos() >= 12) {
        if (std::memcmp(c.here(), "8BIM", 4) != 0 && std::memcmp(c.here(), "8B64", 4) != 0) {
            // Blocks here are aligned to four bytes; some writers pad less.
            c.skip(1);
            continue;
        }
        c.skip(4);
        char key[4];
        std::memcpy(key, c.here(), 4);
        c.skip(4);
        const uint64_t len = c.length(psb && wideKey(key));
        if (len > end - c.pos())
            truncated();
        const size_t start = c.pos();
        if (std::memcmp(key, "Lr16", 4) == 0 || std::memcmp(key, "Lr32", 4) == 0 || std::memcmp(key, "Layr", 4) == 0)
            return readLayerInfo(c, start + size_t(len), header, options);
        c.seek(start + len);
    }
    return {};
}

// --- merged image --------------------------------------------------------------

QImage readMerged(Cursor& c, const PsdHeader& header, const QByteArray& palette)
{
    const PsdColorMode mode = PsdColorMode(header.colorMode);
    const int colours = colourChannels(mode);
    const int planesWanted = std::min(header.channels, colours + 1);
    const int compression = c.u16();
    if (compression > 3)
        refuse(QStringLiteral("Unsupported PSD compression format"));
    const int w = header.width, h = header.height;
    const size_t planeSize = size_t(w) * size_t(h);
    std::vector<uint8_t> planes(planeSize * size_t(planesWanted), 0);
    const int rowBytes = rowBytesFor(w, header.depth);
    if (compression == 1) {
        // One table for every channel, then the rows of every channel.
        const int entry = header.version == 2 ? 4 : 2;
        const size_t table = size_t(header.channels) * size_t(h) * size_t(entry);
        c.need(table);
        const uchar* tablePtr = c.here();
        const uchar* data = tablePtr + table;
        const size_t len = c.left() - table;
        const int rows = planesWanted * h;
        if (header.depth == 8) {
            unpackRows(tablePtr, entry, data, len, rows, rowBytes, planes.data());
        } else {
            std::vector<uint8_t> raw(size_t(rowBytes) * size_t(rows), 0);
            unpackRows(tablePtr, entry, data, len, rows, rowBytes, raw.data());
            parallelRows(rows, rowsPerTask(w), [&](int y0, int y1) {
                for (int y = y0; y < y1; ++y)
                    toBytes(raw.data() + size_t(y) * size_t(rowBytes), w, header.depth, planes.data() + size_t(y) * size_t(w));
            });
        }
    } else if (compression == 0) {
        for (int p = 0; p < planesWanted; ++p) {
            c.need(size_t(rowBytes) * size_t(h));
            decodePlane(c.here(), c.left(), 0, w, h, header.depth, 2, planes.data() + planeSize * size_t(p));
            c.skip(size_t(rowBytes) * size_t(h));
        }
    } else {
        // Compressed planes one after the other, without lengths: only one
        // can be told apart, so only a single plane is read this way.
        if (planesWanted > 1)
            refuse(QStringLiteral("Unsupported PSD compression format"));
        decodePlane(c.here(), c.left(), compression, w, h, header.depth, 2, planes.data());
    }
    std::vector<uint8_t> fills[5];
    Plane colour[4];
    for (int i = 0; i < 4; ++i)
        colour[i] = i < std::min(colours, planesWanted) ? Plane{planes.data() + planeSize * size_t(i), size_t(w)}
                                                        : constantPlane(fills[i], w, missingColourValue(mode, i));
    const Plane alpha = planesWanted > colours ? Plane{planes.data() + planeSize * size_t(colours), size_t(w)}
                                               : constantPlane(fills[4], w, 255);
    return combinePlanes(w, h, mode, colour, alpha, palette);
}

} // namespace

bool looksLikePsd(const QByteArray& bytes)
{
    return bytes.startsWith("8BPS");
}

std::optional<PsdHeader> readPsdHeader(const QByteArray& bytes, QString* error)
{
    try {
        Cursor c(reinterpret_cast<const uchar*>(bytes.constData()), size_t(bytes.size()));
        return parseHeader(c, nullptr);
    } catch (const PsdError& e) {
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

PsdReadResult readPsd(const QByteArray& bytes, const PsdReadOptions& options)
{
    PsdReadResult result;
    try {
        if (qint64(bytes.size()) > options.limits.maxBytes)
            fail(QStringLiteral("the file is too large"));
        Cursor c(reinterpret_cast<const uchar*>(bytes.constData()), size_t(bytes.size()));
        PsdHeader& header = result.doc.header;
        header = parseHeader(c, &options);
        const bool psb = header.version == 2;

        const uint32_t colourData = c.u32();
        c.need(colourData);
        QByteArray palette;
        if (PsdColorMode(header.colorMode) == PsdColorMode::Indexed) {
            if (colourData < 768)
                refuse(QStringLiteral("Not a valid PSD file"));
            palette = QByteArray(reinterpret_cast<const char*>(c.here()), 768);
        }
        c.skip(colourData);
        c.skip(c.u32()); // image resources

        const uint64_t layerLen = c.length(psb);
        c.need(layerLen);
        const size_t layerStart = c.pos();
        const size_t mergedStart = layerStart + size_t(layerLen);
        if (options.readLayers && layerLen > 0) {
            try {
                result.doc.layers = readLayerSection(c, mergedStart, header, options);
            } catch (const PsdError& e) {
                result.doc.layers.clear();
                result.layerError = e.message;
            } catch (const std::bad_alloc&) {
                result.doc.layers.clear();
                result.layerError = QStringLiteral("not enough memory for the layers");
            }
        }
        c.seek(mergedStart);
        if (result.doc.layers.empty() || options.alwaysMerged)
            result.doc.merged = readMerged(c, header, palette);
    } catch (const PsdError& e) {
        result.error = e.message;
        result.refusal = e.refusal;
    } catch (const std::bad_alloc&) {
        result.error = QStringLiteral("not enough memory for the image");
    }
    if (!result.error.isEmpty()) {
        result.doc.layers.clear();
        result.doc.merged = QImage();
    }
    return result;
}

} // namespace vl
