// Our side of the canvas workloads: Context2D.drawImage onto a premultiplied
// 4000 x 3000 surface (ten layers, source-over or a blend mode each at
// globalAlpha 0.7), and drawImage scaling to half size with
// imageSmoothingQuality "high". The surface is reset and the context made
// before the clock starts; only the drawImage calls are timed.
#include "bench_images.h"
#include "bench_report.h"
#include "bench_workloads.h"

#include "editor/core/canvas/context2d.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace vl::bench {

namespace {

// Composites ten layers onto a copy of a base image. When modes is set, each layer is drawn with
// its own entry from kBlendModes at kModeAlpha.
void compositeLayers(benchmark::State& state, Workload workload, bool modes)
{
    const QImage& base = sharedPremultiplied(0, true);
    std::vector<QImage> layers;
    for (int i = 0; i < kLayerCount; ++i)
        layers.push_back(sharedPremultiplied(i + 1, false));
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);

    for (auto _ : state) {
        // Each run starts from the same base pixels, so the ten draws always meet the same
        // destination content.
        std::memcpy(target.bits(), base.constBits(), size_t(base.sizeInBytes()));
        // The context is made on each run, outside the clock; the alpha set here holds for all ten
        // draws.
        Context2D ctx(target);
        if (modes)
            ctx.setGlobalAlpha(kModeAlpha);
        const double s = secondsOf([&] {
            for (int i = 0; i < kLayerCount; ++i) {
                if (modes)
                    ctx.setGlobalCompositeOperation(QString::fromLatin1(kBlendModes[i]));
                ctx.drawImage(layers[i], 0, 0);
            }
        });
        benchmark::DoNotOptimize(target.constBits());
        state.SetIterationTime(s);
        recordRun(workload, Engine::Ours, s);
    }
}

void downscaleOurs(benchmark::State& state)
{
    const QImage& source = sharedPremultiplied(5, false);
    QImage target(kHalfWidth, kHalfHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Cleared on each run so that every draw lands on the same transparent target.
        target.fill(Qt::transparent);
        Context2D ctx(target);
        ctx.setImageSmoothingQuality(QStringLiteral("high"));
        // The destination rectangle is 2000 x 1500, so 12,000,000 source pixels are resampled into
        // 3,000,000.
        const double s = secondsOf([&] { ctx.drawImage(source, 0, 0, kHalfWidth, kHalfHeight); });
        benchmark::DoNotOptimize(target.constBits());
        state.SetIterationTime(s);
        recordRun(Workload::Downscale, Engine::Ours, s);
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

void registerOurCanvasBenchmarks()
{
    // Each canvas workload is queued under Engine::Ours with kOurRuns runs; the notes printed with
    // the report say what each row measures.
    queueBenchmark(Workload::CompositeNormal, Engine::Ours, compositeNormal, kOurRuns);
    queueBenchmark(Workload::CompositeModes, Engine::Ours, compositeModes, kOurRuns);
    queueBenchmark(Workload::Downscale, Engine::Ours, downscaleOurs, kOurRuns);
    addNote("ours composite: Context2D(premultiplied 4000x3000 QImage).drawImage(layer, 0, 0) x10; modes row "
            "sets globalAlpha 0.7 and globalCompositeOperation per layer");
    addNote("ours downscale: drawImage(img, 0, 0, 2000, 1500) with imageSmoothingQuality \"high\"");
}

} // namespace vl::bench
