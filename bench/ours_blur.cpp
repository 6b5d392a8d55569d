// Our side of the two blur workloads: the stackBlur kernel on a pixel block,
// and the canvas filter "blur(10px)" applied to a padded premultiplied image.
// The input is restored from an untouched copy before each timed run.
#include "bench_images.h"
#include "bench_report.h"
#include "bench_workloads.h"

#include "editor/core/canvas/css_filter.h"
#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/imaging/kernels/stack_blur.h"

#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace vl::bench {

namespace {

void stackBlurOurs(benchmark::State& state)
{
    const std::vector<uint8_t> source = makeRgba(kWidth, kHeight, 3, false);
    std::vector<uint8_t> block(source.size());
    for (auto _ : state) {
        // stackBlur writes into its input, so each run restores the block from source before the
        // clock starts; without this, later runs would blur an already blurred block.
        std::memcpy(block.data(), source.data(), source.size());
        const double s = secondsOf([&] { vl::stackBlur(block.data(), kWidth, kHeight, kStackRadius); });
        // Keeps the blurred bytes observable so that the call is not dropped as unused.
        benchmark::DoNotOptimize(block.data());
        state.SetIterationTime(s);
        recordRun(Workload::StackBlur, Engine::Ours, s);
    }
}

FilterChain blurChain()
{
    const std::optional<FilterChain> chain = parseFilter(QStringLiteral("blur(10px)"));
    // Aborts when the text does not parse or parses to no filter, so the row never times a filter
    // that does nothing.
    if (!chain || chain->isNone()) {
        std::fprintf(stderr, "parseFilter(\"blur(10px)\") gave no blur\n");
        std::abort();
    }
    return *chain;
}

// The 4000 x 3000 content inside the transparent margin the filter spreads into.
QImage paddedSource(const FilterChain& chain)
{
    const QMargins pad = filterOutset(chain);
    QImage padded(kWidth + pad.left() + pad.right(), kHeight + pad.top() + pad.bottom(),
                  QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    const QImage& content = sharedPremultiplied(3, false);
    QPainter painter(&padded);
    // Source mode copies the content's pixels, alpha included, into the frame instead of blending
    // them over the transparent fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(pad.left(), pad.top(), content);
    return padded;
}

void filterBlurOurs(benchmark::State& state)
{
    const FilterChain chain = blurChain();
    const QImage source = paddedSource(chain);
    QImage image(source.size(), source.format());
    for (auto _ : state) {
        // image has the same size and format as source, so the byte counts match and one memcpy
        // restores the unfiltered pixels.
        std::memcpy(image.bits(), source.constBits(), size_t(source.sizeInBytes()));
        const double s = secondsOf([&] { applyFilter(image, chain); });
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(s);
        recordRun(Workload::FilterBlur, Engine::Ours, s);
    }
}

} // namespace

void registerOurBlurBenchmarks()
{
    queueBenchmark(Workload::StackBlur, Engine::Ours, stackBlurOurs, kOurRuns);
    queueBenchmark(Workload::FilterBlur, Engine::Ours, filterBlurOurs, kOurRuns);
    const QMargins pad = filterOutset(blurChain());
    // Four bytes per pixel of the padded image; the floor counts each of those bytes read once and
    // written once.
    const double paddedBytes = 4.0 * (kWidth + pad.left() + pad.right()) * (kHeight + pad.top() + pad.bottom());
    setFloorBytes(Workload::FilterBlur, 2 * paddedBytes);
    addNote("ours blur(10px): applyFilter on " + std::to_string(kWidth + pad.left() + pad.right()) + "x" +
            std::to_string(kHeight + pad.top() + pad.bottom()) +
            " (content padded by filterOutset); peers blur the unpadded 4000x3000");
    addNote("ours: " + std::to_string(parallelRowsThreads()) + " thread(s) in parallelRows for the kernels");
}

} // namespace vl::bench
