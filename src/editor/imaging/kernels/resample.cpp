// Separable Lanczos-3 resizing; see resample.h.
//
// Fixed point: weights carry 14 fractional bits; the horizontal pass keeps
// 6 fractional bits in 16-bit lanes, so the vertical pass sums products of
// 20 fractional bits in 32-bit lanes with room to spare. Two taps go
// through one pmaddwd: the two source values of a channel sit side by side
// in 16-bit lanes and meet their two weights.
#include "editor/imaging/kernels/resample.h"

#include "editor/imaging/kernels/parallel_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VL_RESAMPLE_SSE2 1
#endif

namespace vl {

namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kMidBits = 6;                              // fraction kept between the passes
constexpr int kHShift = kWeightBits - kMidBits;          // 8
constexpr int kVShift = kWeightBits + kMidBits;          // 20
constexpr double kLobes = 3;

double sinc(double x)
{
    if (std::abs(x) < 1e-9)
        return 1;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos(double x)
{
    return std::abs(x) < kLobes ? sinc(x) * sinc(x / kLobes) : 0;
}

// One output's weights before quantising: source index -> weight.
struct Window {
    int first = 0;
    std::vector<double> w;
};

Window windowFor(int i, int srcLength, double scale)
{
    const double filterScale = std::min(scale, 1.0);
    const double support = kLobes / filterScale;
    const double centre = (i + 0.5) / scale; // in source pixel edges
    const int lo = int(std::floor(centre - support));
    const int hi = int(std::ceil(centre + support));
    std::vector<double> acc(size_t(srcLength), 0.0);
    int first = srcLength, last = -1;
    double sum = 0;
    for (int j = lo; j < hi; ++j) {
        const double w = lanczos((j + 0.5 - centre) * filterScale);
        if (w == 0)
            continue;
        const int idx = std::clamp(j, 0, srcLength - 1);
        acc[size_t(idx)] += w;
        first = std::min(first, idx);
        last = std::max(last, idx);
        sum += w;
    }
    Window win;
    if (last < first || sum == 0) { // cannot happen for a finite scale; stay safe
        const int idx = std::clamp(int(centre), 0, srcLength - 1);
        win.first = idx;
        win.w = {1.0};
        return win;
    }
    win.first = first;
    win.w.assign(acc.begin() + first, acc.begin() + last + 1);
    for (double& w : win.w)
        w /= sum;
    return win;
}

} // namespace

ResampleTaps lanczosTaps(int srcLength, int dstLength)
{
    ResampleTaps t;
    if (srcLength < 1 || dstLength < 1)
        return t;
    const double scale = double(dstLength) / srcLength;
    std::vector<Window> windows;
    windows.reserve(size_t(dstLength));
    int taps = 1;
    for (int i = 0; i < dstLength; ++i) {
        windows.push_back(windowFor(i, srcLength, scale));
        taps = std::max(taps, int(windows.back().w.size()));
    }
    // Pairs of taps share one multiply-add; a window wider than the source
    // is impossible (indices are clamped), so an odd count that fills the
    // source keeps its size.
    if (taps % 2 && taps < srcLength)
        ++taps;
    t.taps = taps;
    t.start.resize(size_t(dstLength));
    t.weights.assign(size_t(dstLength) * taps, 0);
    for (int i = 0; i < dstLength; ++i) {
        const Window& win = windows[size_t(i)];
        // Slide the window left where it would run past the end.
        const int start = std::max(0, std::min(win.first, srcLength - taps));
        t.start[size_t(i)] = start;
        int16_t* w = t.weights.data() + size_t(i) * taps;
        int sum = 0, biggest = 0;
        for (size_t k = 0; k < win.w.size(); ++k) {
            const int slot = win.first - start + int(k);
            const int q = int(std::lround(win.w[k] * kWeightOne));
            w[slot] = int16_t(q);
            sum += q;
            if (std::abs(q) > std::abs(w[biggest]))
                biggest = slot;
        }
        w[biggest] = int16_t(w[biggest] + (kWeightOne - sum));
    }
    return t;
}

namespace {

// A row of 16-bit values, padded to whole groups of eight.
int paddedRowLength(int width)
{
    return (width * 4 + 7) & ~7;
}

// Horizontal pass of one source row into 16-bit values with kMidBits of fraction.
void filterRow(const uint8_t* src, int16_t* out, const ResampleTaps& h, int srcWidth, int dstWidth)
{
    const int taps = h.taps;
    for (int x = 0; x < dstWidth; ++x) {
        const uint8_t* p = src + size_t(h.start[size_t(x)]) * 4;
        const int16_t* w = h.weights.data() + size_t(x) * taps;
#if VL_RESAMPLE_SSE2
        if (taps % 2 == 0) {
            const __m128i zero = _mm_setzero_si128();
            __m128i acc = _mm_setzero_si128();
            for (int k = 0; k < taps; k += 2) {
                const __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k * 4));
                const __m128i p16 = _mm_unpacklo_epi8(px, zero);
                const __m128i pair = _mm_unpacklo_epi16(p16, _mm_srli_si128(p16, 8));
                const __m128i ww = _mm_set1_epi32(int32_t(uint16_t(w[k])) | (int32_t(w[k + 1]) << 16));
                acc = _mm_add_epi32(acc, _mm_madd_epi16(pair, ww));
            }
            acc = _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << (kHShift - 1))), kHShift);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x * 4), _mm_packs_epi32(acc, acc));
            continue;
        }
#endif
        int acc[4] = {0, 0, 0, 0};
        for (int k = 0; k < taps; ++k)
            for (int c = 0; c < 4; ++c)
                acc[c] += w[k] * p[k * 4 + c];
        for (int c = 0; c < 4; ++c)
            out[x * 4 + c] = int16_t(std::clamp((acc[c] + (1 << (kHShift - 1))) >> kHShift, -32768, 32767));
    }
    (void)srcWidth;
}

uint8_t storeChannel(int acc)
{
    return uint8_t(std::clamp((acc + (1 << (kVShift - 1))) >> kVShift, 0, 255));
}

// Vertical pass: rows[k] are the filtered source rows of the window.
void filterColumn(const int16_t* const* rows, const int16_t* w, int taps, int values, uint8_t* out)
{
    int x = 0;
#if VL_RESAMPLE_SSE2
    if (taps % 2 == 0) {
        const __m128i round = _mm_set1_epi32(1 << (kVShift - 1));
        for (; x + 8 <= values; x += 8) {
            __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
            for (int k = 0; k < taps; k += 2) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + x));
                const __m128i ww = _mm_set1_epi32(int32_t(uint16_t(w[k])) | (int32_t(w[k + 1]) << 16));
                lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), ww));
                hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), ww));
            }
            lo = _mm_srai_epi32(_mm_add_epi32(lo, round), kVShift);
            hi = _mm_srai_epi32(_mm_add_epi32(hi, round), kVShift);
            __m128i v = _mm_packs_epi32(lo, hi);
            // Premultiplied: no channel above its pixel's alpha (lane 3 of each four).
            const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xff), 0xff);
            v = _mm_min_epi16(v, alpha);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(v, v));
        }
    }
#endif
    for (; x < values; x += 4) {
        int acc[4] = {0, 0, 0, 0};
        for (int k = 0; k < taps; ++k)
            for (int c = 0; c < 4; ++c)
                acc[c] += w[k] * rows[k][x + c];
        uint8_t px[4];
        for (int c = 0; c < 4; ++c)
            px[c] = storeChannel(acc[c]);
        for (int c = 0; c < 3; ++c)
            px[c] = std::min(px[c], px[3]);
        std::memcpy(out + x, px, 4);
    }
}

} // namespace

QImage resampleLanczos(const QImage& source, int width, int height)
{
    if (width < 1 || height < 1 || source.isNull())
        return QImage();
    const QImage src = source.format() == QImage::Format_ARGB32_Premultiplied
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage dst(width, height, QImage::Format_ARGB32_Premultiplied);
    if (dst.isNull())
        return dst;
    const ResampleTaps h = lanczosTaps(src.width(), width);
    const ResampleTaps v = lanczosTaps(src.height(), height);
    const int rowLength = paddedRowLength(width);
    const int values = width * 4;
    const int srcWidth = src.width();
    // Row addresses taken once: scanLine() on a shared image from several
    // threads would race on its detach check.
    const uchar* srcBits = src.constBits();
    const qsizetype srcStride = src.bytesPerLine();
    uchar* dstBits = dst.bits();
    const qsizetype dstStride = dst.bytesPerLine();

    parallelRows(height, 8, [&](int y0, int y1) {
        // One slot per row of the vertical window: windows only move down,
        // so each source row is filtered once per band.
        const int slots = v.taps;
        std::vector<int16_t> ring(size_t(slots) * rowLength, 0);
        std::vector<int> held(static_cast<size_t>(slots), -1);
        std::vector<const int16_t*> rows(static_cast<size_t>(slots));
        for (int y = y0; y < y1; ++y) {
            const int start = v.start[size_t(y)];
            for (int k = 0; k < slots; ++k) {
                const int sy = start + k;
                const int slot = sy % slots;
                int16_t* row = ring.data() + size_t(slot) * rowLength;
                if (held[size_t(slot)] != sy) {
                    filterRow(srcBits + sy * srcStride, row, h, srcWidth, width);
                    held[size_t(slot)] = sy;
                }
                rows[size_t(k)] = row;
            }
            filterColumn(rows.data(), v.weights.data() + size_t(y) * v.taps, v.taps, values, dstBits + y * dstStride);
        }
    });
    return dst;
}

} // namespace vl
