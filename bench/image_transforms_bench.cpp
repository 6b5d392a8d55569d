// The Image menu's geometry on large documents, each beside libvips and
// ImageMagick doing the same pixel work in memory:
// - Rotate 90° CW of a ten-layer 4000 x 3000 document (every layer turned,
//   history step included) beside ten vips_rot D90 and ten RotateImage 90;
// - Flip Horizontal of the same document beside ten vips_flip and ten
//   FlopImage;
// - Image Size to 50 % with high-quality resampling of a one-layer
//   4000 x 3000 document beside vips_resize(0.5) (lanczos3, its default)
//   and ResizeImage with the filter `convert -resize` picks.
// The peers' ten operations are timed one by one and summed, so freeing a
// result stays outside the clock as it does for ours (the old layers are
// released by the next run's restore).
#include "bench_images.h"
#include "bench_report.h"
#include "bench_workloads.h"

#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/image_transforms.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <magick/MagickCore.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vl::bench {

namespace {

// A document of `layers` layers, all of the same content (shared until a
// layer is written, as after opening copies of one picture), history kept
// to one step so the rotated copies do not pile up.
std::unique_ptr<EditorState> document(int layers)
{
    auto state = std::make_unique<EditorState>();
    state->docW = kWidth;
    state->docH = kHeight;
    state->maxHistory = 1;
    const QImage& content = sharedPremultiplied(5, false);
    for (int i = 0; i < layers; ++i) {
        Layer layer(QStringLiteral("Layer %1").arg(i + 1), 1, 1);
        layer.canvas = content;
        state->layers.push_back(std::move(layer));
    }
    return state;
}

void rotateOurs(benchmark::State& st)
{
    auto state = document(kLayerCount);
    for (auto _ : st) {
        const double s = secondsOf([&] { rotateCanvas(*state, 90); });
        st.SetIterationTime(s);
        recordRun(Workload::RotateDocument, Engine::Ours, s);
    }
}

void flipOurs(benchmark::State& st)
{
    auto state = document(kLayerCount);
    for (auto _ : st) {
        const double s = secondsOf([&] { flipCanvas(*state, QStringLiteral("h")); });
        st.SetIterationTime(s);
        recordRun(Workload::FlipDocument, Engine::Ours, s);
    }
}

void imageSizeOurs(benchmark::State& st)
{
    for (auto _ : st) {
        auto state = document(1);
        const double s = secondsOf([&] { resizeImage(*state, kHalfWidth, kHalfHeight, ResampleQuality::High); });
        st.SetIterationTime(s);
        recordRun(Workload::ImageSizeHalf, Engine::Ours, s);
    }
}

// --- libvips ----------------------------------------------------------------------

[[noreturn]] void vipsFail(const char* what)
{
    std::fprintf(stderr, "libvips: %s failed: %s\n", what, vips_error_buffer());
    std::abort();
}

// Runs `op` (input -> output) and computes the output into memory; the
// seconds of both.
template <class Op>
double vipsRun(VipsImage* in, Op op)
{
    VipsImage* out = nullptr;
    void* buffer = nullptr;
    const double s = secondsOf([&] {
        if (op(in, &out))
            vipsFail("operation");
        size_t size = 0;
        buffer = vips_image_write_to_memory(out, &size);
        if (!buffer)
            vipsFail("write_to_memory");
    });
    g_free(buffer);
    g_object_unref(out);
    return s;
}

template <class Op>
void vipsRow(benchmark::State& st, Workload w, int count, Op op)
{
    const QImage& image = sharedPremultiplied(5, false);
    VipsImage* raw = vips_image_new_from_memory(image.constBits(), size_t(image.sizeInBytes()), kWidth, kHeight, 4,
                                                VIPS_FORMAT_UCHAR);
    VipsImage* in = nullptr;
    if (!raw || vips_copy(raw, &in, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr))
        vipsFail("wrap");
    for (auto _ : st) {
        double s = 0;
        for (int i = 0; i < count; ++i)
            s += vipsRun(in, op);
        st.SetIterationTime(s);
        recordRun(w, Engine::Vips, s);
    }
    g_object_unref(in);
    g_object_unref(raw);
}

void rotateVips(benchmark::State& st)
{
    vipsRow(st, Workload::RotateDocument, kLayerCount,
            [](VipsImage* in, VipsImage** out) { return vips_rot(in, out, VIPS_ANGLE_D90, nullptr); });
}

void flipVips(benchmark::State& st)
{
    vipsRow(st, Workload::FlipDocument, kLayerCount,
            [](VipsImage* in, VipsImage** out) { return vips_flip(in, out, VIPS_DIRECTION_HORIZONTAL, nullptr); });
}

void imageSizeVips(benchmark::State& st)
{
    vipsRow(st, Workload::ImageSizeHalf, 1, [](VipsImage* in, VipsImage** out) { return vips_resize(in, out, 0.5, nullptr); });
}

// --- ImageMagick ------------------------------------------------------------------

template <class Op>
void magickRow(benchmark::State& st, Workload w, int count, Op op)
{
    const std::vector<uint8_t> rgba = makeRgba(kWidth, kHeight, 5, false);
    ExceptionInfo* e = AcquireExceptionInfo();
    Image* image = ConstituteImage(kWidth, kHeight, "RGBA", CharPixel, rgba.data(), e);
    if (!image) {
        std::fprintf(stderr, "ImageMagick: ConstituteImage failed\n");
        std::abort();
    }
    for (auto _ : st) {
        double s = 0;
        for (int i = 0; i < count; ++i) {
            Image* result = nullptr;
            s += secondsOf([&] { result = op(image, e); });
            if (!result || e->severity >= ErrorException) {
                std::fprintf(stderr, "ImageMagick: operation failed: %s\n", e->reason ? e->reason : "?");
                std::abort();
            }
            DestroyImage(result);
        }
        st.SetIterationTime(s);
        recordRun(w, Engine::Magick, s);
    }
    DestroyImage(image);
    DestroyExceptionInfo(e);
}

void rotateMagick(benchmark::State& st)
{
    magickRow(st, Workload::RotateDocument, kLayerCount, [](Image* i, ExceptionInfo* e) { return RotateImage(i, 90, e); });
}

void flipMagick(benchmark::State& st)
{
    magickRow(st, Workload::FlipDocument, kLayerCount, [](Image* i, ExceptionInfo* e) { return FlopImage(i, e); });
}

void imageSizeMagick(benchmark::State& st)
{
    // `convert -resize 50%`: the filter left undefined, so ImageMagick
    // chooses it (Lanczos when shrinking an image with no palette).
    magickRow(st, Workload::ImageSizeHalf, 1, [](Image* i, ExceptionInfo* e) {
        return ResizeImage(i, kHalfWidth, kHalfHeight, UndefinedFilter, 1.0, e);
    });
}

} // namespace

void registerImageTransformBenchmarks()
{
    queueBenchmark(Workload::RotateDocument, Engine::Ours, rotateOurs, kOurRuns);
    queueBenchmark(Workload::RotateDocument, Engine::Vips, rotateVips, kVipsRuns);
    queueBenchmark(Workload::RotateDocument, Engine::Magick, rotateMagick, kMagickRuns);
    queueBenchmark(Workload::FlipDocument, Engine::Ours, flipOurs, kOurRuns);
    queueBenchmark(Workload::FlipDocument, Engine::Vips, flipVips, kVipsRuns);
    queueBenchmark(Workload::FlipDocument, Engine::Magick, flipMagick, kMagickRuns);
    queueBenchmark(Workload::ImageSizeHalf, Engine::Ours, imageSizeOurs, kOurRuns);
    queueBenchmark(Workload::ImageSizeHalf, Engine::Vips, imageSizeVips, kVipsRuns);
    queueBenchmark(Workload::ImageSizeHalf, Engine::Magick, imageSizeMagick, kMagickRuns);
    // Ten layers read and written once; the resize reads the layer and
    // writes a quarter of it.
    setFloorBytes(Workload::RotateDocument, 2 * kLayerCount * kImageBytes);
    setFloorBytes(Workload::FlipDocument, 2 * kLayerCount * kImageBytes);
    setFloorBytes(Workload::ImageSizeHalf, 1.25 * kImageBytes);
    addNote("ours Image Size: one 4000x3000 layer to 2000x1500, separable Lanczos-3 (imaging/kernels/resample.cpp), "
            "history step included; vips_resize 0.5 with its default lanczos3; ImageMagick ResizeImage with the "
            "filter -resize picks");
    addNote("rotate / flip rows: ours the whole ten-layer document command (every layer, history step); peers ten "
            "vips_rot D90 / vips_flip, ten RotateImage 90 / FlopImage, each timed and summed");
}

} // namespace vl::bench
