// libjpeg(-turbo) encoder reading QImage scan lines in place; tall pictures
// are encoded as bands on several threads and joined with restart markers.
#include "editor/io/jpeg_writer.h"

#include "editor/imaging/kernels/parallel_rows.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace vl {

namespace {

// Band height: a whole number of 4:2:0 MCU rows (16 pixels).
constexpr int kBandRows = 256;
constexpr int kMcu = 16;

struct ErrorTrap {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1);
}

void onMessage(j_common_ptr) {}

// Rows [y0, y0 + rows) of a 32-bit picture as a complete baseline JFIF.
QByteArray encodeRows(const QImage& image, int y0, int rows, int quality)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const J_COLOR_SPACE layout = JCS_EXT_BGRX; // a Qt pixel in memory: B, G, R, A
#else
    const J_COLOR_SPACE layout = JCS_EXT_XRGB;
#endif
    // Room for the worst case up front: pages never written are never
    // touched, and the encoder never has to grow and copy its output. Past
    // 256 MB the encoder grows a buffer of its own instead.
    const qsizetype room = std::min<qsizetype>(qsizetype(image.width()) * rows * 3 + 65536, qsizetype(1) << 28);
    QByteArray bytes(room, Qt::Uninitialized);
    unsigned char* const ours = reinterpret_cast<unsigned char*>(bytes.data());

    jpeg_compress_struct cinfo{};
    ErrorTrap trap{};
    unsigned char* out = ours;
    auto outSize = static_cast<unsigned long>(room);
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = onError;
    trap.mgr.output_message = onMessage;
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(rows);
    cinfo.input_components = 4;
    cinfo.in_color_space = layout;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    const int dpmX = image.dotsPerMeterX(), dpmY = image.dotsPerMeterY();
    if (dpmX > 0 && dpmY > 0) {
        cinfo.density_unit = 1; // dots per inch
        cinfo.X_density = UINT16(std::clamp(int(dpmX * 0.0254 + 0.5), 1, 65535));
        cinfo.Y_density = UINT16(std::clamp(int(dpmY * 0.0254 + 0.5), 1, 65535));
    }
    jpeg_start_compress(&cinfo, TRUE);
    constexpr int kBatch = 16;
    JSAMPROW rowPointers[kBatch];
    while (int(cinfo.next_scanline) < rows) {
        const int first = int(cinfo.next_scanline);
        const int n = std::min(kBatch, rows - first);
        for (int i = 0; i < n; ++i)
            rowPointers[i] = const_cast<JSAMPROW>(image.constScanLine(y0 + first + i));
        jpeg_write_scanlines(&cinfo, rowPointers, JDIMENSION(n));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (out != ours) { // outgrew the room and moved to a buffer of its own
        QByteArray grown(reinterpret_cast<const char*>(out), qsizetype(outSize));
        std::free(out);
        return grown;
    }
    bytes.truncate(qsizetype(outSize));
    return bytes;
}

// Where the scan of a JFIF written by encodeRows starts: the SOS marker's
// offset, and the first byte of entropy-coded data after its header. -1 when
// the stream is not laid out as expected.
struct ScanStart {
    qsizetype sos = -1;
    qsizetype data = -1;
    qsizetype sof = -1;
};

ScanStart findScan(const QByteArray& jpeg)
{
    ScanStart s;
    const auto* b = reinterpret_cast<const unsigned char*>(jpeg.constData());
    qsizetype at = 2; // after SOI
    while (at + 4 <= jpeg.size() && b[at] == 0xff) {
        const unsigned char marker = b[at + 1];
        const qsizetype length = (qsizetype(b[at + 2]) << 8) | b[at + 3];
        if (marker == 0xc0)
            s.sof = at;
        if (marker == 0xda) {
            s.sos = at;
            s.data = at + 2 + length;
            return s.data <= jpeg.size() - 2 ? s : ScanStart{};
        }
        at += 2 + length;
    }
    return {};
}

bool endsWithEoi(const QByteArray& jpeg)
{
    return jpeg.size() >= 2 && uchar(jpeg[jpeg.size() - 2]) == 0xff && uchar(jpeg[jpeg.size() - 1]) == 0xd9;
}

// The bands joined into one stream: the first band's header with the full
// height and a restart interval of one band, each band's entropy-coded
// segment, restart markers RST0..RST7 in turn between them. A restart
// resets the DC predictions, which each band started from anyway.
QByteArray joinBands(const std::vector<QByteArray>& bands, int width, int height)
{
    const ScanStart head = findScan(bands.front());
    if (head.sos < 0 || head.sof < 0)
        return {};
    const int mcusPerBand = (kBandRows / kMcu) * ((width + kMcu - 1) / kMcu);
    if (mcusPerBand > 0xffff)
        return {};
    qsizetype total = head.data + 16;
    for (const QByteArray& band : bands)
        total += band.size();
    QByteArray joined;
    joined.reserve(total);
    joined.append(bands.front().constData(), head.sos);
    joined[head.sof + 5] = char((height >> 8) & 0xff);
    joined[head.sof + 6] = char(height & 0xff);
    const char dri[] = {char(0xff), char(0xdd), 0, 4, char(mcusPerBand >> 8), char(mcusPerBand & 0xff)};
    joined.append(dri, sizeof dri);
    joined.append(bands.front().constData() + head.sos, head.data - head.sos);
    for (size_t i = 0; i < bands.size(); ++i) {
        const QByteArray& band = bands[i];
        const ScanStart scan = findScan(band);
        if (scan.data < 0 || !endsWithEoi(band))
            return {};
        if (i > 0) {
            const char rst[] = {char(0xff), char(0xd0 + int((i - 1) % 8))};
            joined.append(rst, 2);
        }
        joined.append(band.constData() + scan.data, band.size() - 2 - scan.data);
    }
    const char eoi[] = {char(0xff), char(0xd9)};
    joined.append(eoi, 2);
    return joined;
}

} // namespace

QByteArray encodeJpeg(const QImage& source, int quality)
{
    if (source.isNull())
        return {};
    const QImage image = source.depth() == 32 ? source : source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const int bandCount = (image.height() + kBandRows - 1) / kBandRows;
    if (bandCount < 4)
        return encodeRows(image, 0, image.height(), quality);
    std::vector<QByteArray> bands(static_cast<size_t>(bandCount));
    parallelRows(bandCount, 1, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            const int y0 = b * kBandRows;
            bands[size_t(b)] = encodeRows(image, y0, std::min(kBandRows, image.height() - y0), quality);
        }
    });
    for (const QByteArray& band : bands)
        if (band.isEmpty())
            return {};
    return joinBands(bands, image.width(), image.height());
}

} // namespace vl
