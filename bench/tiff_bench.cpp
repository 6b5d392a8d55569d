// TIFF rows: opening a 12-megapixel (4000 x 3000) RGB file with LZW
// compression and the horizontal predictor, written by libvips from the
// bench's photo-like picture, beside libvips decoding the same bytes.
//
// "ours" is Import TIFF as the user waits for it: decoding into the
// premultiplied ARGB surface, the new document, its tab and first history
// entry. "reader" is decodeTiff alone. libvips loads the buffer and writes
// its 3-band result to memory, which forces every pixel to be decoded (its
// operation cache is off, so each run decodes).
#include "bench_images.h"

#include "editor/core/editor_state.h"
#include "editor/core/platform.h"
#include "editor/io/tiff_codec.h"
#include "editor/io/tiff_svg_files.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace vl;
using Clock = std::chrono::steady_clock;

// The file, made once: libvips writes what the bench's photo-like picture
// holds as an LZW TIFF with the horizontal predictor.
const QByteArray& tiffBytes()
{
    static const QByteArray bytes = [] {
        std::vector<uint8_t> rgba = bench::makePhotoRgba(bench::kWidth, bench::kHeight);
        VipsImage* in = vips_image_new_from_memory(rgba.data(), rgba.size(), bench::kWidth, bench::kHeight, 4,
                                                   VIPS_FORMAT_UCHAR);
        VipsImage* rgb = nullptr;
        void* buf = nullptr;
        size_t len = 0;
        QByteArray out;
        if (in && !vips_extract_band(in, &rgb, 0, "n", 3, nullptr)
            && !vips_tiffsave_buffer(rgb, &buf, &len, "compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW, "predictor",
                                     VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL, nullptr))
            out = QByteArray(static_cast<const char*>(buf), qsizetype(len));
        else
            std::fprintf(stderr, "libvips could not write the TIFF: %s\n", vips_error_buffer());
        g_free(buf);
        if (rgb)
            g_object_unref(rgb);
        if (in)
            g_object_unref(in);
        return out;
    }();
    return bytes;
}

std::map<std::string, double>& medians()
{
    static std::map<std::string, double> m;
    return m;
}

template <typename Fn>
void timed(benchmark::State& st, const char* row, Fn&& fn)
{
    const QByteArray& bytes = tiffBytes();
    std::vector<double> runs;
    for (auto _ : st) {
        const auto t0 = Clock::now();
        fn(bytes);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        st.SetIterationTime(s);
        runs.push_back(s);
    }
    std::sort(runs.begin(), runs.end());
    medians()[row] = runs.empty() ? 0 : runs[runs.size() / 2];
    st.counters["file_MB"] = double(bytes.size()) / 1e6;
}

void BM_TiffOpen_Vips(benchmark::State& st)
{
    vips_cache_set_max(0);
    timed(st, "vips", [](const QByteArray& bytes) {
        VipsImage* img = vips_image_new_from_buffer(bytes.constData(), size_t(bytes.size()), "", nullptr);
        size_t size = 0;
        void* pixels = img ? vips_image_write_to_memory(img, &size) : nullptr;
        if (!pixels || size != size_t(bench::kWidth) * bench::kHeight * 3)
            std::fprintf(stderr, "libvips did not decode the TIFF\n");
        g_free(pixels);
        if (img)
            g_object_unref(img);
    });
}
BENCHMARK(BM_TiffOpen_Vips)->Name("tiff_open_12mp_lzw/vips")->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_TiffRead_Ours(benchmark::State& st)
{
    timed(st, "reader", [](const QByteArray& bytes) {
        const DecodedImage d = decodeTiff(bytes);
        if (!d.ok() || d.image.width() != bench::kWidth)
            std::fprintf(stderr, "decodeTiff did not read the TIFF\n");
    });
}
BENCHMARK(BM_TiffRead_Ours)->Name("tiff_open_12mp_lzw/ours_reader_only")->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_TiffOpen_Ours(benchmark::State& st)
{
    timed(st, "ours", [](const QByteArray& bytes) {
        EditorState s;
        if (!importTiffFile(s, {QStringLiteral("bench.tif"), QStringLiteral("image/tiff"), bytes}) || s.docW != bench::kWidth)
            std::fprintf(stderr, "Import TIFF did not open the file\n");
    });
    const double vips = medians()["vips"];
    std::printf("\nTIFF, 4000 x 3000 RGB, LZW with predictor (%.1f MB file), median ms:\n"
                "  Import TIFF %.0f   reader alone %.0f   libvips load %.0f   ours/vips %.2f (reader %.2f)\n",
                double(tiffBytes().size()) / 1e6, medians()["ours"] * 1e3, medians()["reader"] * 1e3, vips * 1e3,
                vips > 0 ? medians()["ours"] / vips : 0, vips > 0 ? medians()["reader"] / vips : 0);
}
BENCHMARK(BM_TiffOpen_Ours)->Name("tiff_open_12mp_lzw/ours")->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace
