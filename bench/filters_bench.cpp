// The filter library's rows: Gaussian blur and sharpen beside libvips,
// add noise, motion blur and radial blur beside ImageMagick, each run as
// the Filter menu runs it (applyFilter on the active 4000 x 3000 layer:
// read the region, filter, write back, one history step), and one step of a
// slider drag in the filter dialog: the time the interface thread is busy
// (the request plus taking the finished result), not the worker's.
#include "bench_images.h"
#include "bench_report.h"
#include "bench_workloads.h"

#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer.h"
#include "editor/imaging/filters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace vl::bench {

namespace {

// Our parameters and the peers' nearest equivalents.
constexpr int kBlurRadius = 10; // a box of 21 px per axis
// The standard deviation of a 21-px box: sqrt((21^2 - 1) / 12) = sqrt(36.67), about 6.06, which
// the note prints with two decimals.
const double kBlurSigma = std::sqrt((21.0 * 21.0 - 1) / 12.0);
constexpr int kSharpenAmount = 50;
constexpr int kNoiseAmount = 25;
constexpr int kMotionDistance = 10;
constexpr int kMotionAngle = 30;
constexpr int kRadialAmount = 5;

// One layer holding the shared seed-3 image with its cell tiling, plus that image kept aside so
// reset() can restore the layer before each timed run.
struct Document {
    EditorState state;
    QImage source;
    Document()
    {
        source = sharedPremultiplied(3, false);
        state.docW = kWidth;
        state.docH = kHeight;
        // The layer starts 1 x 1; its canvas is replaced below by the full-size image.
        state.layers.emplace_back(QStringLiteral("Layer"), 1, 1);
        // copy() gives the layer its own pixels, so filtering never writes into the image that
        // sharedPremultiplied keeps for other rows.
        state.layers[0].canvas = source.copy();
        state.maxHistory = 2;
    }
    // Each run then filters the same pixels rather than the previous run's output.
    void reset() { state.layers[0].canvas = source.copy(); }
};

// Starts from the filter's default values and overrides the named controls; the fixed seed makes
// any seeded result the same on every run.
FilterValues valuesFor(const QString& id, std::initializer_list<std::pair<const char*, int>> numbers)
{
    FilterValues v = defaultValues(*findFilter(id));
    for (const auto& [control, value] : numbers)
        v.numbers[QString::fromLatin1(control)] = value;
    v.seed = 12345;
    return v;
}

void runOurs(benchmark::State& st, Workload w, const QString& id, const FilterValues& values)
{
    Document doc;
    for (auto _ : st) {
        // The reset stays outside the timed lambda; only applyFilter is measured, and the same
        // seconds go to Google Benchmark and to the table.
        doc.reset();
        const double s = secondsOf([&] { applyFilter(doc.state, id, values); });
        st.SetIterationTime(s);
        recordRun(w, Engine::Ours, s);
    }
}

void gaussianOurs(benchmark::State& st)
{
    runOurs(st, Workload::FilterGaussian, QStringLiteral("blur"), valuesFor("blur", {{"f-blur-r", kBlurRadius}}));
}
void sharpenOurs(benchmark::State& st)
{
    runOurs(st, Workload::FilterSharpen, QStringLiteral("sharpen"), valuesFor("sharpen", {{"f-sharp", kSharpenAmount}}));
}
void noiseOurs(benchmark::State& st)
{
    runOurs(st, Workload::FilterNoise, QStringLiteral("noise"), valuesFor("noise", {{"f-noise", kNoiseAmount}}));
}
void motionOurs(benchmark::State& st)
{
    runOurs(st, Workload::FilterMotionBlur, QStringLiteral("motionblur"),
            valuesFor("motionblur", {{"f-mb-dist", kMotionDistance}, {"f-mb-angle", kMotionAngle}}));
}
void radialOurs(benchmark::State& st)
{
    runOurs(st, Workload::FilterRadialBlur, QStringLiteral("radialblur"),
            valuesFor("radialblur", {{"f-rb-amt", kRadialAmount}}));
}

// One slider step on the whole 4000 x 3000 layer: the interface thread's
// share is the request (queueing work) and the event that puts the result
// on the layer; the worker's computing in between is not the interface's.
void previewStepOurs(benchmark::State& st)
{
    Document doc;
    FilterSession* raw = nullptr;
    std::unique_ptr<FilterSession> session = FilterSession::open(doc.state, QStringLiteral("blur"));
    raw = session.get();
    int radius = 3;
    for (auto _ : st) {
        // Cycles 3, 6, 9, ..., 42, then 5, 8, ...: each step sets a radius different from the one
        // before, so every iteration asks for a new preview.
        radius = radius % 40 + 3;
        // The count before the request; the loop below waits until it changes, which means the new
        // preview has been taken onto the layer.
        const int shown = raw->preview().shownCount();
        double busy = secondsOf([&] { raw->setNumber(QStringLiteral("f-blur-r"), radius); });
        while (raw->preview().shownCount() == shown) {
            // Only event processing counts as busy time; the sleep between polls leaves the worker
            // room and is not added.
            busy += secondsOf([] { QCoreApplication::processEvents(); });
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        st.SetIterationTime(busy);
        recordRun(Workload::PreviewStep, Engine::Ours, busy);
    }
    session->cancel();
}

// --- libvips ---------------------------------------------------------------------------------

[[noreturn]] void vipsFail(const char* what)
{
    // Prints libvips's error text and aborts, so no row goes on after a failed call.
    std::fprintf(stderr, "libvips: %s failed: %s\n", what, vips_error_buffer());
    std::abort();
}

template <class Build>
void runVips(benchmark::State& st, Workload w, Build build)
{
    const std::vector<uint8_t> rgba = makeRgba(kWidth, kHeight, 3, false);
    // Wraps rgba without copying it, so rgba must outlive raw; both live until this function
    // returns.
    VipsImage* raw = vips_image_new_from_memory(rgba.data(), rgba.size(), kWidth, kHeight, 4, VIPS_FORMAT_UCHAR);
    VipsImage* in = nullptr;
    if (!raw || vips_copy(raw, &in, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr))
        vipsFail("wrap");
    // in stays the same for every run; each run builds a fresh output from it.
    for (auto _ : st) {
        void* buffer = nullptr;
        // libvips evaluates lazily: the operation only builds a pipeline and writing to memory
        // runs it, so both sit inside the timed lambda while freeing the buffer stays outside.
        const double s = secondsOf([&] {
            VipsImage* out = nullptr;
            if (build(in, &out))
                vipsFail("operation");
            size_t size = 0;
            buffer = vips_image_write_to_memory(out, &size);
            g_object_unref(out);
        });
        g_free(buffer);
        st.SetIterationTime(s);
        recordRun(w, Engine::Vips, s);
    }
    g_object_unref(in);
    g_object_unref(raw);
}

void gaussianVips(benchmark::State& st)
{
    runVips(st, Workload::FilterGaussian,
            [](VipsImage* in, VipsImage** out) { return vips_gaussblur(in, out, kBlurSigma, nullptr); });
}

void sharpenVips(benchmark::State& st)
{
    runVips(st, Workload::FilterSharpen, [](VipsImage* in, VipsImage** out) { return vips_sharpen(in, out, nullptr); });
}

// --- ImageMagick ---------------------------------------------------------------------------------

template <class Op>
void runMagick(benchmark::State& st, Workload w, Op op)
{
    const std::vector<uint8_t> rgba = makeRgba(kWidth, kHeight, 3, false);
    ExceptionInfo* e = AcquireExceptionInfo();
    // Builds the source from the RGBA bytes once; every run filters that same image into a new
    // one, which is destroyed outside the timed lambda.
    Image* image = ConstituteImage(size_t(kWidth), size_t(kHeight), "RGBA", CharPixel, rgba.data(), e);
    if (!image) {
        std::fprintf(stderr, "ImageMagick: ConstituteImage failed\n");
        std::abort();
    }
    for (auto _ : st) {
        Image* result = nullptr;
        const double s = secondsOf([&] { result = op(image, e); });
        // A null result means the operation failed, and e carries its reason.
        if (!result) {
            std::fprintf(stderr, "ImageMagick: filter failed: %s\n", e->reason ? e->reason : "?");
            std::abort();
        }
        DestroyImage(result);
        st.SetIterationTime(s);
        recordRun(w, Engine::Magick, s);
    }
    DestroyImage(image);
    DestroyExceptionInfo(e);
}

void noiseMagick(benchmark::State& st)
{
    runMagick(st, Workload::FilterNoise, [](Image* i, ExceptionInfo* e) { return AddNoiseImage(i, UniformNoise, e); });
}

void motionMagick(benchmark::State& st)
{
    // A streak of about the same length: radius 10, sigma 3.3.
    runMagick(st, Workload::FilterMotionBlur,
              [](Image* i, ExceptionInfo* e) { return MotionBlurImage(i, kMotionDistance, 3.3, kMotionAngle, e); });
}

void radialMagick(benchmark::State& st)
{
    runMagick(st, Workload::FilterRadialBlur, [](Image* i, ExceptionInfo* e) { return RotationalBlurImage(i, 5, e); });
}

} // namespace

void registerFilterBenchmarks()
{
    // Ours is queued before its peer for each workload, though registerQueued sorts by (workload,
    // engine) either way.
    queueBenchmark(Workload::FilterGaussian, Engine::Ours, gaussianOurs, kOurRuns);
    queueBenchmark(Workload::FilterGaussian, Engine::Vips, gaussianVips, kVipsRuns);
    queueBenchmark(Workload::FilterSharpen, Engine::Ours, sharpenOurs, kOurRuns);
    queueBenchmark(Workload::FilterSharpen, Engine::Vips, sharpenVips, kVipsRuns);
    queueBenchmark(Workload::FilterNoise, Engine::Ours, noiseOurs, kOurRuns);
    queueBenchmark(Workload::FilterNoise, Engine::Magick, noiseMagick, kMagickRuns);
    queueBenchmark(Workload::FilterMotionBlur, Engine::Ours, motionOurs, kOurRuns);
    queueBenchmark(Workload::FilterMotionBlur, Engine::Magick, motionMagick, kMagickRuns);
    queueBenchmark(Workload::FilterRadialBlur, Engine::Ours, radialOurs, kOurRuns);
    queueBenchmark(Workload::FilterRadialBlur, Engine::Magick, radialMagick, kMagickRuns);
    // Twelve interface-side steps and no peer, so the ratio columns show n/a for this row.
    queueBenchmark(Workload::PreviewStep, Engine::Ours, previewStepOurs, 12);
    // Each filter reads and writes the layer once, 2 x 48,000,000 bytes; the preview step is given
    // no floor.
    for (Workload w : {Workload::FilterGaussian, Workload::FilterSharpen, Workload::FilterNoise,
                       Workload::FilterMotionBlur, Workload::FilterRadialBlur})
        setFloorBytes(w, 2 * kImageBytes);
    char sigma[32];
    // The sigma goes into the note as text, e.g. 6.06.
    std::snprintf(sigma, sizeof sigma, "%.2f", kBlurSigma);
    addNote("filters: ours is applyFilter on the active 4000 x 3000 layer (block read, filter, write back, history "
            "step). Gaussian Blur radius 10 (21-px box per axis) vs vips_gaussblur sigma " + std::string(sigma) +
            "; Sharpen 50% (3x3) vs vips_sharpen defaults; Add Noise 25 vs AddNoiseImage(Uniform); Motion Blur 10 px "
            "at 30 deg vs MotionBlurImage(10, 3.3, 30); Radial Blur 5 vs RotationalBlurImage(5 deg)");
    addNote("filter preview step: interface-thread time of one Gaussian Blur slider step on the whole 4000 x 3000 "
            "layer (the request plus taking the result; the blur runs on a worker); goal <= 50 ms");
}

} // namespace vl::bench
