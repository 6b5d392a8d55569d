// The ImageMagick (MagickCore, 6.x Q16) side of every workload. Images are
// constituted from the same RGBA bytes in memory, never from files; the
// destination of each run is a deep copy made before the clock starts.
// ImageMagick keeps its default OpenMP thread count.
#include "bench_images.h"
#include "bench_report.h"
#include "bench_workloads.h"

#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vl::bench {

namespace {

// Owns one MagickCore image.
class MagickRef {
public:
    MagickRef() = default;
    explicit MagickRef(Image* image) : m_image(image) {}
    MagickRef(const MagickRef&) = delete;
    MagickRef& operator=(const MagickRef&) = delete;
    MagickRef(MagickRef&& other) noexcept : m_image(other.m_image) { other.m_image = nullptr; }
    ~MagickRef()
    {
        if (m_image)
            DestroyImage(m_image);
    }
    Image* get() const { return m_image; }

private:
    Image* m_image = nullptr;
};

// One ExceptionInfo per call site; any error ends the run loudly.
class Exception {
public:
    Exception() : m_info(AcquireExceptionInfo()) {}
    Exception(const Exception&) = delete;
    Exception& operator=(const Exception&) = delete;
    ~Exception() { DestroyExceptionInfo(m_info); }
    ExceptionInfo* get() { return m_info; }
    void check(const char* what, bool ok)
    {
        if (ok && m_info->severity < ErrorException)
            return;
        std::fprintf(stderr, "ImageMagick: %s failed: %s\n", what,
                     m_info->reason ? m_info->reason : "unknown error");
        std::abort();
    }

private:
    ExceptionInfo* m_info;
};

// Every pixel cache must live in memory, or the runs would time file I/O.
void requireMemoryCache(const Image* image)
{
    if (GetImagePixelCacheType(image) == MemoryCache)
        return;
    std::fprintf(stderr, "ImageMagick put a pixel cache outside memory; check its resource policy\n");
    std::abort();
}

MagickRef fromRgba(const std::vector<uint8_t>& rgba, int w, int h)
{
    Exception e;
    Image* image = ConstituteImage(size_t(w), size_t(h), "RGBA", CharPixel, rgba.data(), e.get());
    e.check("ConstituteImage", image != nullptr);
    requireMemoryCache(image);
    return MagickRef(image);
}

// A clone that owns its pixels: CloneImage alone shares the pixel cache until
// the first write, which would put the copy inside the timed region.
MagickRef deepCopy(const MagickRef& source)
{
    Exception e;
    Image* image = CloneImage(source.get(), 0, 0, MagickTrue, e.get());
    e.check("CloneImage", image != nullptr);
    MagickRef copy(image);
    if (SetImageStorageClass(image, DirectClass) != MagickTrue) {
        std::fprintf(stderr, "ImageMagick: SetImageStorageClass failed: %s\n",
                     image->exception.reason ? image->exception.reason : "unknown error");
        std::abort();
    }
    requireMemoryCache(image);
    return copy;
}

CompositeOperator compositeOp(const std::string& name)
{
    if (name == "multiply") return MultiplyCompositeOp;
    if (name == "screen") return ScreenCompositeOp;
    if (name == "overlay") return OverlayCompositeOp;
    if (name == "darken") return DarkenCompositeOp;
    if (name == "lighten") return LightenCompositeOp;
    if (name == "difference") return DifferenceCompositeOp;
    if (name == "exclusion") return ExclusionCompositeOp;
    if (name == "hard-light") return HardLightCompositeOp;
    if (name == "color-dodge") return ColorDodgeCompositeOp;
    if (name == "color-burn") return ColorBurnCompositeOp;
    return OverCompositeOp;
}

// CompositeImage has no opacity argument for the blend modes, so with
// `modes` each layer's alpha is first multiplied by the opacity; that pass is
// timed, as it stands in for the work globalAlpha does inside our composite.
// The layers belong to this benchmark alone: after the clock stops their
// alpha is divided back (within one 16-bit step), which is much cheaper than
// cloning ten 96 MB images for every run.
void scaleAlpha(Exception& e, Image* image, double factor)
{
    e.check("EvaluateImageChannel",
            EvaluateImageChannel(image, OpacityChannel, MultiplyEvaluateOperator, factor, e.get()) == MagickTrue);
}

void compositeLayers(benchmark::State& state, Workload workload, bool modes)
{
    const MagickRef base = fromRgba(makeRgba(kWidth, kHeight, 0, true), kWidth, kHeight);
    std::vector<MagickRef> layers;
    for (int i = 0; i < kLayerCount; ++i)
        layers.push_back(fromRgba(makeRgba(kWidth, kHeight, i + 1, false), kWidth, kHeight));

    for (auto _ : state) {
        MagickRef target = deepCopy(base);
        Exception e;
        const double s = secondsOf([&] {
            for (int i = 0; i < kLayerCount; ++i) {
                CompositeOperator op = OverCompositeOp;
                if (modes) {
                    scaleAlpha(e, layers[i].get(), kModeAlpha);
                    op = compositeOp(kBlendModes[i]);
                }
                e.check("CompositeImage", CompositeImage(target.get(), op, layers[i].get(), 0, 0) == MagickTrue);
            }
        });
        if (modes) {
            for (const MagickRef& layer : layers)
                scaleAlpha(e, layer.get(), 1.0 / kModeAlpha);
        }
        state.SetIterationTime(s);
        recordRun(workload, Engine::Magick, s);
    }
}

// BlurImageChannel is the separable (two 1-D passes) Gaussian; all channels,
// alpha included, as the other engines blur all four.
void blur(benchmark::State& state, Workload workload, const MagickRef& image, double radius, double sigma)
{
    for (auto _ : state) {
        Exception e;
        Image* result = nullptr;
        const double s = secondsOf([&] {
            result = BlurImageChannel(image.get(), AllChannels, radius, sigma, e.get());
        });
        e.check("BlurImageChannel", result != nullptr);
        requireMemoryCache(result);
        DestroyImage(result);
        state.SetIterationTime(s);
        recordRun(workload, Engine::Magick, s);
    }
}

void stackBlurPeer(benchmark::State& state)
{
    const MagickRef image = fromRgba(makeRgba(kWidth, kHeight, 3, false), kWidth, kHeight);
    blur(state, Workload::StackBlur, image, kStackRadius, kStackSigma);
}

void filterBlurPeer(benchmark::State& state)
{
    const MagickRef image = fromRgba(makeRgba(kWidth, kHeight, 3, false), kWidth, kHeight);
    blur(state, Workload::FilterBlur, image, std::ceil(3 * kFilterSigma), kFilterSigma);
}

void downscalePeer(benchmark::State& state)
{
    const MagickRef image = fromRgba(makeRgba(kWidth, kHeight, 5, false), kWidth, kHeight);
    for (auto _ : state) {
        Exception e;
        Image* result = nullptr;
        const double s = secondsOf([&] {
            result = ResizeImage(image.get(), kHalfWidth, kHalfHeight, BoxFilter, 1.0, e.get());
        });
        e.check("ResizeImage", result != nullptr);
        requireMemoryCache(result);
        DestroyImage(result);
        state.SetIterationTime(s);
        recordRun(Workload::Downscale, Engine::Magick, s);
    }
}

void compositeNormal(benchmark::State& state)
{
    compositeLayers(state, Workload::CompositeNormal, false);
}

void compositeModes(benchmark::State& state)
{
    compositeLayers(state, Workload::CompositeModes, true);
}

// `convert IN -fuzz F% -fill #ff00ff -floodfill +X+Y <seed colour> OUT`: the
// flood of colour within the fuzz of the seed pixel's, on a deep copy.
void floodfill(benchmark::State& state, Workload workload, double fuzz)
{
    const MagickRef image = fromRgba(makePhotoRgba(kWidth, kHeight), kWidth, kHeight);
    DrawInfo* draw = AcquireDrawInfo();
    Exception e;
    e.check("QueryColorDatabase", QueryColorDatabase("#ff00ff", &draw->fill, e.get()) == MagickTrue);
    for (auto _ : state) {
        MagickRef target = deepCopy(image);
        target.get()->fuzz = fuzz * QuantumRange;
        const double s = secondsOf([&] {
            MagickPixelPacket seed;
            GetMagickPixelPacket(target.get(), &seed);
            e.check("GetOneVirtualMagickPixel",
                    GetOneVirtualMagickPixel(target.get(), kFloodX, kFloodY, &seed, e.get()) == MagickTrue);
            e.check("FloodfillPaintImage", FloodfillPaintImage(target.get(), DefaultChannels, draw, &seed, kFloodX,
                                                               kFloodY, MagickFalse) == MagickTrue);
        });
        state.SetIterationTime(s);
        recordRun(workload, Engine::Magick, s);
    }
    DestroyDrawInfo(draw);
}

void wandPeer(benchmark::State& state)
{
    floodfill(state, Workload::WandFlood, kWandFuzz);
}

void bucketPeer(benchmark::State& state)
{
    floodfill(state, Workload::BucketFill, kBucketFuzz);
}

} // namespace

void registerMagickBenchmarks(const char* argv0)
{
    // Our policy file raises the memory limits; it is searched before the
    // system one, and the first value found for a resource wins.
    setenv("MAGICK_CONFIGURE_PATH", VL_BENCH_MAGICK_POLICY_DIR, 1);
    MagickCoreGenesis(argv0, MagickFalse);
    if (GetMagickResourceLimit(MemoryResource) < (MagickSizeType(4) << 30)) {
        std::fprintf(stderr, "ImageMagick memory limit is too low to keep the images in memory\n");
        std::abort();
    }

    queueBenchmark(Workload::CompositeNormal, Engine::Magick, compositeNormal, kMagickRuns);
    queueBenchmark(Workload::CompositeModes, Engine::Magick, compositeModes, kMagickRuns);
    queueBenchmark(Workload::StackBlur, Engine::Magick, stackBlurPeer, kMagickRuns);
    queueBenchmark(Workload::FilterBlur, Engine::Magick, filterBlurPeer, kMagickRuns);
    queueBenchmark(Workload::Downscale, Engine::Magick, downscalePeer, kMagickRuns);
    queueBenchmark(Workload::WandFlood, Engine::Magick, wandPeer, kMagickRuns);
    queueBenchmark(Workload::BucketFill, Engine::Magick, bucketPeer, kMagickRuns);

    size_t depth = 0;
    const char* version = GetMagickVersion(&depth);
    addNote(std::string(version) + ": " + std::to_string(GetMagickResourceLimit(ThreadResource)) +
            " OpenMP threads (default); images constituted from RGBA bytes (non-premultiplied, 16-bit quantum)");
    addNote("magick composite: CompositeImage x10 (Over, or Multiply/Screen/Overlay/Darken/Lighten/Difference/"
            "Exclusion/HardLight/ColorDodge/ColorBurn); it has no opacity for blend modes, so alpha x0.7 is an "
            "EvaluateImageChannel pass per layer, timed");
    addNote("magick blurs: BlurImageChannel (separable Gaussian), all channels; stackBlur row radius 20 (the "
            "box's reach), blur(10px) row radius 30 = 3 sigma");
    addNote("magick floods: FloodfillPaintImage from the seed pixel's colour (convert -fuzz F% -fill ... "
            "-floodfill +2000+1500 colour), fuzz 12.5% for the wand row and 11.8% for the bucket row; its fuzz is a "
            "distance over the channels, ours a sum of differences, so the regions differ somewhat; it has no "
            "select-only flood, so both rows paint");
    addNote("magick downscale: ResizeImage to 2000x1500 with BoxFilter, blur 1.0 (a 2x2 average at 50%; ours at "
            "exactly 50% needs no mip level and draws bilinearly, much the same work; vips' lanczos3 does more)");
}

} // namespace vl::bench
