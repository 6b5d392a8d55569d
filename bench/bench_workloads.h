// The parameters every engine runs the five workloads with, and the entry
// points that queue each engine's benchmarks (see queueBenchmark).
#pragma once

#include <cmath>

namespace vl::bench {

// Workload 2: one blend mode per layer, every layer drawn at this opacity.
inline constexpr const char* kBlendModes[] = {
    "multiply", "screen", "overlay", "darken", "lighten",
    "difference", "exclusion", "hard-light", "color-dodge", "color-burn",
};
inline constexpr double kModeAlpha = 0.7;

// Workload 3: stackBlur is one box of 2r + 1 pixels per axis; the peers blur
// with the Gaussian of the same standard deviation, sqrt(((2r + 1)^2 - 1) / 12).
inline constexpr int kStackRadius = 20;
inline const double kStackSigma = std::sqrt(((2.0 * kStackRadius + 1) * (2.0 * kStackRadius + 1) - 1) / 12.0);

// Workload 4: the canvas filter "blur(10px)"; peers blur with sigma 10.
inline constexpr double kFilterSigma = 10.0;

// Workload 5: the target is half the source on each axis.
inline constexpr int kHalfWidth = 2000;
inline constexpr int kHalfHeight = 1500;

// The fill and selection rows: a flood seeded at the photo's centre. The
// wand's tolerance bounds |dR| + |dG| + |dB| + |dA| by 3 x 32; the bucket's
// fixed one bounds |dR| + |dG| + |dB| by 90. ImageMagick's floodfill uses
// its fuzz distance, so it gets about the same per-channel reach.
inline constexpr int kFloodX = 2000;
inline constexpr int kFloodY = 1500;
inline constexpr int kWandTolerance = 32;
inline constexpr double kWandFuzz = 32.0 / 255;
inline constexpr double kBucketFuzz = 30.0 / 255;

// Timed runs per benchmark; the table shows their median.
inline constexpr int kOurRuns = 5;
inline constexpr int kVipsRuns = 3;
inline constexpr int kMagickRuns = 3;

// Each starts its engine where needed and queues that engine's benchmarks.
void registerOurBlurBenchmarks();
void registerOurCanvasBenchmarks();
// The document view's redraw rows (ours_redraw.cpp); registered straight
// away, they run before the engine rows.
void registerOurRedrawBenchmarks();
// Frees the redraw rows' document if a row left it (main calls it after the
// runs, while the application object still exists).
void releaseRedrawDocument();
// The selection and fill tools on a photo-like layer (ours_fill.cpp).
void registerOurFillBenchmarks();
// The filter library's rows and their peers (filters_bench.cpp); after the
// peers' registration, which starts their engines.
void registerFilterBenchmarks();
// Rotate, flip and Image Size of large documents beside both peers
// (image_transforms_bench.cpp); after the peers' registration.
void registerImageTransformBenchmarks();
void registerVipsBenchmarks(const char* argv0);
void registerMagickBenchmarks(const char* argv0);

} // namespace vl::bench
