// PSD rows: opening and saving a ten-layer 4000 x 3000 document, beside
// ImageMagick reading and writing the same file in memory (goals: open at
// most 1.0 s, save at most 1.5 s).
//
// The file is the one our export writes: ten document-sized layers (colour
// ramps with opaque, alpha-ramp and transparent cells, bench_images.h) and
// the merged image, run-length coded. "open" is Import PSD as the user waits
// for it: reading every layer, the new document and tab, the first history
// entry and the before-image; "read" is the reader alone. "save" is Export as
// PSD without the file system: each layer rendered alone at document size,
// the merged image over white, the writer. ImageMagick reads the same bytes
// (the merged image and every layer) and writes the same list of images
// (merged image first, then the layers with their names) as a layered PSD.
#include "bench_images.h"

#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/platform.h"
#include "editor/io/psd_file.h"
#include "editor/io/psd_import.h"

#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace vl;
using Clock = std::chrono::steady_clock;

// The bench's own platform: nothing is asked or saved.
class QuietPlatform : public Platform {
public:
    void toast(const QString&) override {}
    std::optional<QString> prompt(const QString&, const QString&) override { return std::nullopt; }
    bool confirm(const QString&) override { return false; }
    bool saveBytes(const QByteArray&, const QString&, const QString&) override { return true; }
    std::vector<ChosenFile> chooseFiles(const QStringList&, bool) override { return {}; }
    OpenResult openAddress(const QString&) override { return OpenResult::Refused; }
};

QuietPlatform& quietPlatform()
{
    static QuietPlatform platform;
    return platform;
}

// The ten-layer document, bottom layer opaque.
EditorState& psdDocument()
{
    static EditorState* state = [] {
        auto* s = new EditorState;
        s->platform = &quietPlatform();
        s->docW = bench::kWidth;
        s->docH = bench::kHeight;
        for (int i = bench::kLayerCount - 1; i >= 0; --i) {
            Layer layer(QStringLiteral("Layer %1").arg(i + 1), 1, 1);
            layer.canvas = bench::toPremultiplied(bench::makeRgba(bench::kWidth, bench::kHeight, i, i == 0),
                                                  bench::kWidth, bench::kHeight);
            s->layers.push_back(std::move(layer));
        }
        return s;
    }();
    return *state;
}

const QByteArray& psdBytes()
{
    static const QByteArray bytes = psdExportBytes(psdDocument());
    return bytes;
}

// Median seconds per row, for the closing lines.
std::map<std::string, double>& medians()
{
    static std::map<std::string, double> m;
    return m;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <typename Fn>
void timed(benchmark::State& st, const char* row, Fn&& fn)
{
    std::vector<double> runs;
    for (auto _ : st) {
        const auto t0 = Clock::now();
        fn();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        st.SetIterationTime(s);
        runs.push_back(s);
    }
    medians()[row] = median(runs);
    st.counters["file_MB"] = double(psdBytes().size()) / 1e6;
}

struct MagickException {
    ExceptionInfo* info = AcquireExceptionInfo();
    ~MagickException() { DestroyExceptionInfo(info); }
};

Image* magickRead(const QByteArray& bytes)
{
    ImageInfo* info = AcquireImageInfo();
    std::snprintf(info->magick, sizeof(info->magick), "PSD");
    MagickException e;
    Image* images = BlobToImage(info, bytes.constData(), size_t(bytes.size()), e.info);
    DestroyImageInfo(info);
    return images;
}

void BM_PsdOpen_Magick(benchmark::State& st)
{
    timed(st, "open/magick", [] {
        Image* images = magickRead(psdBytes());
        if (!images || GetImageListLength(images) != size_t(bench::kLayerCount + 1))
            std::fprintf(stderr, "ImageMagick did not read the ten layers\n");
        DestroyImageList(images);
    });
}
BENCHMARK(BM_PsdOpen_Magick)->Name("psd_open/magick")->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_PsdOpen_Ours(benchmark::State& st)
{
    timed(st, "open/ours", [] {
        EditorState s;
        s.platform = &quietPlatform();
        if (!openPsdFile(s, {QStringLiteral("bench.psd"), {}, psdBytes()}) || s.layers.size() != size_t(bench::kLayerCount))
            std::fprintf(stderr, "Import PSD did not open the ten layers\n");
    });
}
BENCHMARK(BM_PsdOpen_Ours)->Name("psd_open/ours")->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_PsdRead_Ours(benchmark::State& st)
{
    timed(st, "read/ours", [] {
        const PsdReadResult read = readPsd(psdBytes());
        benchmark::DoNotOptimize(read.doc.layers.data());
    });
}
BENCHMARK(BM_PsdRead_Ours)->Name("psd_open/ours_reader_only")->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_PsdSave_Magick(benchmark::State& st)
{
    // The list ImageMagick writes: what it read from our file.
    Image* images = magickRead(psdBytes());
    timed(st, "save/magick", [&] {
        ImageInfo* info = AcquireImageInfo();
        std::snprintf(info->magick, sizeof(info->magick), "PSD");
        MagickException e;
        size_t length = 0;
        void* blob = ImageToBlob(info, images, &length, e.info);
        if (!blob || length == 0)
            std::fprintf(stderr, "ImageMagick did not write the PSD\n");
        RelinquishMagickMemory(blob);
        DestroyImageInfo(info);
    });
    DestroyImageList(images);
}
BENCHMARK(BM_PsdSave_Magick)->Name("psd_save/magick")->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_PsdSave_Ours(benchmark::State& st)
{
    timed(st, "save/ours", [] {
        const QByteArray bytes = psdExportBytes(psdDocument());
        if (bytes.isEmpty())
            std::fprintf(stderr, "Export as PSD wrote nothing\n");
    });
    const double ours = medians()["save/ours"], magick = medians()["save/magick"];
    const double open = medians()["open/ours"], magickOpen = medians()["open/magick"];
    std::printf("\nPSD, ten 4000 x 3000 layers (%.0f MB file), median ms:\n"
                "  open  ours %7.0f  ImageMagick %7.0f  ours/IM %.2f  (reader alone %.0f; goal <= 1000)\n"
                "  save  ours %7.0f  ImageMagick %7.0f  ours/IM %.2f  (goal <= 1500)\n\n",
                double(psdBytes().size()) / 1e6, open * 1e3, magickOpen * 1e3, magickOpen > 0 ? open / magickOpen : 0,
                medians()["read/ours"] * 1e3, ours * 1e3, magick * 1e3, magick > 0 ? ours / magick : 0);
}
BENCHMARK(BM_PsdSave_Ours)->Name("psd_save/ours")->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace
