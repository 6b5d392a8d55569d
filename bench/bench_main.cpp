// vl_bench: times the drawing core's hot paths beside libvips and
// ImageMagick doing the same work in memory, then prints one comparison table
// with the memory-bandwidth floor of each workload.
#include "bench_images.h"
#include "editor/core/memory_tuning.h"
#include "bench_report.h"
#include "bench_workloads.h"
#include "history_bench.h"
#include "redraw_report.h"
#include "tone_bench.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace vl::bench;

int main(int argc, char** argv)
{
    // Run with the allocator settings the editor itself uses.
    vl::tuneLargeBufferAllocator();
    // The canvas resolves fonts and colours through Qt's GUI layer; no window
    // is ever shown.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // Bytes each workload has to read and write at least once. Blurs work in
    // place (read + write the image); the downscale reads the source and
    // writes a quarter of it; a composite reads every layer and reads and
    // writes the target once.
    const double composite = (kLayerCount + 2) * kImageBytes;
    setFloorBytes(Workload::CompositeNormal, composite);
    setFloorBytes(Workload::CompositeModes, composite);
    setFloorBytes(Workload::StackBlur, 2 * kImageBytes);
    setFloorBytes(Workload::FilterBlur, 2 * kImageBytes);
    setFloorBytes(Workload::Downscale, kImageBytes * 1.25);
    // The floods read the layer once; Fill reads and writes it and reads the coverage.
    setFloorBytes(Workload::WandFlood, kImageBytes);
    setFloorBytes(Workload::BucketFill, kImageBytes);
    setFloorBytes(Workload::FeatherFill, kImageBytes * 2.25);

    // The redraw rows go first, while the process is fresh: their memory
    // figures then owe nothing to the engines' heaps.
    registerOurRedrawBenchmarks();
    registerOurBlurBenchmarks();
    registerOurCanvasBenchmarks();
    registerOurFillBenchmarks();
    registerVipsBenchmarks(argv[0]);
    registerMagickBenchmarks(argv[0]);
    registerFilterBenchmarks();
    registerImageTransformBenchmarks();
    registerToneBenchmarks();
    registerQueued();

    // 256 MB each way: past the last-level cache (64 MB copies still ran
    // partly from cache here, at twice the speed). Measured
    // before and after the runs, keeping the better, since other work on the
    // machine can only make a copy slower.
    constexpr size_t kCopyBytes = size_t(256) << 20;
    const double before = measureCopyBandwidth(kCopyBytes, 5);
    benchmark::RunSpecifiedBenchmarks();
    releaseRedrawDocument();
    const double after = measureCopyBandwidth(kCopyBytes, 5);
    printSummary(std::max(before, after));
    printToneSummary(std::max(before, after));
    printRedrawSummary();
    runHistoryBench();
    printRunConditions();
    benchmark::Shutdown();
    return 0;
}
