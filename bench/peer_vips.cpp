// The libvips side of every workload. Inputs are wrapped memory (no copy, no
// file), each pipeline is built inside the timed region and forced to compute
// by writing its result into a fresh memory buffer; libvips keeps its default
// thread pool. The operation cache is off (see main) so a repeated pipeline is
// computed again instead of being served from the cache.
#include "bench_images.h"
#include "bench_report.h"
#include "bench_workloads.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vl::bench {

namespace {

// Owns one VipsImage reference.
class VipsRef {
public:
    VipsRef() = default;
    explicit VipsRef(VipsImage* image) : m_image(image) {}
    VipsRef(const VipsRef&) = delete;
    VipsRef& operator=(const VipsRef&) = delete;
    ~VipsRef() { reset(); }
    void reset()
    {
        if (m_image)
            g_object_unref(m_image);
        m_image = nullptr;
    }
    VipsImage* get() const { return m_image; }
    // Drops any reference already held before handing out the slot, so a vips output argument
    // given `out()` replaces the old image instead of leaking it; the VipsRef then owns the new
    // reference.
    VipsImage** out() { reset(); return &m_image; }

private:
    VipsImage* m_image = nullptr;
};

// Prints the text libvips left in its error buffer and aborts, so a failed operation ends the
// whole run rather than timing a partial pipeline.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "libvips: %s failed: %s\n", what, vips_error_buffer());
    std::abort();
}

// A 4-band sRGB uchar view of w * h * 4 bytes that the caller keeps alive.
void wrap(VipsRef& ref, const void* bytes, int w, int h)
{
    // The size is computed in size_t before multiplying, and the bytes are read in place, so the
    // caller's buffer must outlive every pipeline built on this view.
    VipsRef raw(vips_image_new_from_memory(bytes, size_t(w) * h * 4, w, h, 4, VIPS_FORMAT_UCHAR));
    if (!raw.get())
        fail("new_from_memory");
    // Tags the four uchar bands as sRGB; `raw` may be released at return because the copy holds
    // its own reference to the input it reads.
    if (vips_copy(raw.get(), ref.out(), "interpretation", VIPS_INTERPRETATION_sRGB, nullptr))
        fail("copy");
}

// Computes `image` into a fresh memory buffer; returns it for the caller to
// free outside the timed region.
void* compute(VipsImage* image)
{
    size_t size = 0;
    // Writing to memory is what runs the lazy pipeline; the returned buffer comes from GLib and is
    // released with g_free, outside the clock.
    void* buffer = vips_image_write_to_memory(image, &size);
    if (!buffer)
        fail("write_to_memory");
    return buffer;
}

VipsBlendMode blendMode(const std::string& name)
{
    if (name == "multiply") return VIPS_BLEND_MODE_MULTIPLY;
    if (name == "screen") return VIPS_BLEND_MODE_SCREEN;
    if (name == "overlay") return VIPS_BLEND_MODE_OVERLAY;
    if (name == "darken") return VIPS_BLEND_MODE_DARKEN;
    if (name == "lighten") return VIPS_BLEND_MODE_LIGHTEN;
    if (name == "difference") return VIPS_BLEND_MODE_DIFFERENCE;
    if (name == "exclusion") return VIPS_BLEND_MODE_EXCLUSION;
    if (name == "hard-light") return VIPS_BLEND_MODE_HARD_LIGHT;
    if (name == "color-dodge") return VIPS_BLEND_MODE_COLOUR_DODGE;
    if (name == "color-burn") return VIPS_BLEND_MODE_COLOUR_BURN;
    return VIPS_BLEND_MODE_OVER;
}

// Premultiplied base and layers, as the canvas holds them; libvips composites
// them with premultiplied=TRUE so neither side pays for (un)premultiplying.
// With `modes`, every layer's four premultiplied channels are scaled by the
// opacity inside the pipeline, which is what globalAlpha does to a source.
void compositeLayers(benchmark::State& state, Workload workload, bool modes)
{
    const QImage& base = sharedPremultiplied(0, true);
    // These images own the bytes that `wrapped` points at, so they are kept for the whole
    // benchmark, not just for wrapping.
    std::vector<QImage> layers;
    for (int i = 0; i < kLayerCount; ++i)
        layers.push_back(sharedPremultiplied(i + 1, false));
    // Index 0 is the base and layer i sits at i + 1, the order vips_composite stacks from bottom
    // to top. The vector is built at full size because VipsRef can neither be copied nor moved.
    std::vector<VipsRef> wrapped(kLayerCount + 1);
    wrap(wrapped[0], base.constBits(), kWidth, kHeight);
    for (int i = 0; i < kLayerCount; ++i)
        wrap(wrapped[i + 1], layers[i].constBits(), kWidth, kHeight);
    // One mode per join: kLayerCount + 1 images need kLayerCount modes.
    int blend[kLayerCount];
    for (int i = 0; i < kLayerCount; ++i)
        blend[i] = modes ? blendMode(kBlendModes[i]) : VIPS_BLEND_MODE_OVER;

    for (auto _ : state) {
        void* result = nullptr;
        const double s = secondsOf([&] {
            // Built inside the timed lambda, so creating and releasing the scaled stages counts
            // towards each run.
            std::vector<VipsRef> scaled(kLayerCount);
            VipsImage* in[kLayerCount + 1];
            in[0] = wrapped[0].get();
            for (int i = 0; i < kLayerCount; ++i) {
                in[i + 1] = wrapped[i + 1].get();
                if (modes) {
                    // Multiplies all four premultiplied bands by kModeAlpha and keeps uchar
                    // output; with an opacity of 0.7, a band value of 200 becomes 140, alpha
                    // included.
                    if (vips_linear1(in[i + 1], scaled[i].out(), kModeAlpha, 0.0, "uchar", TRUE, nullptr))
                        fail("linear1");
                    in[i + 1] = scaled[i].get();
                }
            }
            VipsRef composite;
            if (vips_composite(in, composite.out(), kLayerCount + 1, blend, "premultiplied", TRUE, nullptr))
                fail("composite");
            // Guards that the result stays 8-bit, so the bytes written match what the canvas would
            // hold.
            if (vips_image_get_format(composite.get()) != VIPS_FORMAT_UCHAR)
                fail("composite format");
            result = compute(composite.get());
        });
        g_free(result);
        state.SetIterationTime(s);
        recordRun(workload, Engine::Vips, s);
    }
}

// The input is wrapped once, outside the loop; only the blur and the write to memory are timed.
void blur(benchmark::State& state, Workload workload, const void* bytes, double sigma)
{
    VipsRef in;
    wrap(in, bytes, kWidth, kHeight);
    for (auto _ : state) {
        void* result = nullptr;
        const double s = secondsOf([&] {
            VipsRef out;
            if (vips_gaussblur(in.get(), out.out(), sigma, nullptr))
                fail("gaussblur");
            result = compute(out.get());
        });
        g_free(result);
        state.SetIterationTime(s);
        recordRun(workload, Engine::Vips, s);
    }
}

void stackBlurPeer(benchmark::State& state)
{
    // The bytes live in this local vector for the whole of `blur`, which only reads through the
    // wrapped view.
    const std::vector<uint8_t> rgba = makeRgba(kWidth, kHeight, 3, false);
    blur(state, Workload::StackBlur, rgba.data(), kStackSigma);
}

void filterBlurPeer(benchmark::State& state)
{
    const QImage& image = sharedPremultiplied(3, false);
    blur(state, Workload::FilterBlur, image.constBits(), kFilterSigma);
}

void downscalePeer(benchmark::State& state)
{
    const QImage& image = sharedPremultiplied(5, false);
    VipsRef in;
    wrap(in, image.constBits(), kWidth, kHeight);
    for (auto _ : state) {
        void* result = nullptr;
        const double s = secondsOf([&] {
            VipsRef out;
            if (vips_resize(in.get(), out.out(), 0.5, nullptr))
                fail("resize");
            // A result that is not exactly half size in each dimension aborts the run, so this row
            // compares equal-sized outputs with the other engines.
            if (vips_image_get_width(out.get()) != kHalfWidth || vips_image_get_height(out.get()) != kHalfHeight)
                fail("resize size");
            result = compute(out.get());
        });
        g_free(result);
        state.SetIterationTime(s);
        recordRun(Workload::Downscale, Engine::Vips, s);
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

} // namespace

void registerVipsBenchmarks(const char* argv0)
{
    // Must come before any other libvips call, including the wrapping done later when the queued
    // benchmarks run.
    if (VIPS_INIT(argv0))
        fail("init");
    // A cache size of zero makes each repeated pipeline recompute instead of returning a cached
    // result.
    vips_cache_set_max(0);

    queueBenchmark(Workload::CompositeNormal, Engine::Vips, compositeNormal, kVipsRuns);
    queueBenchmark(Workload::CompositeModes, Engine::Vips, compositeModes, kVipsRuns);
    queueBenchmark(Workload::StackBlur, Engine::Vips, stackBlurPeer, kVipsRuns);
    queueBenchmark(Workload::FilterBlur, Engine::Vips, filterBlurPeer, kVipsRuns);
    queueBenchmark(Workload::Downscale, Engine::Vips, downscalePeer, kVipsRuns);

    char sigma[64];
    // Formatted to two decimals so the note shows a short sigma.
    std::snprintf(sigma, sizeof sigma, "%.2f", kStackSigma);
    addNote("libvips " + std::string(vips_version_string()) + ": " + std::to_string(vips_concurrency_get()) +
            " worker threads (default), operation cache off; inputs wrapped with new_from_memory, results forced "
            "with write_to_memory");
    addNote("vips composite: premultiplied=TRUE on the same premultiplied bytes the canvas draws (8-bit result); "
            "alpha 0.7 applied as linear1(0.7) on all four premultiplied bands (exact "
            "globalAlpha equivalent), inside the timing; its blend modes on premultiplied input land ~3-7/255 "
            "(mean) off the W3C formulas per layer, so its pixels differ, its work does not");
    addNote(std::string("blurs: vips_gaussblur default precision (integer for uchar) and min_ampl 0.2; stackBlur "
                        "row uses sigma ") + sigma + " (std dev of a 41-px box), blur(10px) row sigma 10");
    addNote("downscale: vips_resize 0.5 with its default kernel (lanczos3), on premultiplied bytes");
}

} // namespace vl::bench
