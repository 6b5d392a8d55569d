// The move tool's distort and the free transform on large layers. One
// distort step: the 10 x 10 mesh drawn from the copy taken at the press onto
// a dragged corner quad, the whole work a pointer move costs before the view
// redraws, on a 2000 x 2000 layer (against the 16.7 ms of a 60 Hz frame).
// Applying a free transform: a 4000 x 3000 layer's content box scaled to
// 80 %, moved and turned by 12 degrees, opaque bounds scan included
// (against 300 ms).
#include "bench_report.h"

#include "editor/core/layer.h"
#include "editor/tools/free_transform.h"
#include "editor/tools/layer_geometry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace vl::bench {

namespace {

Layer contentLayer(int w, int h)
{
    Layer layer(QStringLiteral("Layer"), w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(layer.canvas.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qPremultiply(qRgba(x % 256, y % 256, (x + y) % 256, 128 + (x ^ y) % 128));
    }
    return layer;
}

void distortRow(benchmark::State& st)
{
    Layer layer = contentLayer(2000, 2000);
    const HandleDragStart start = captureHandleStart(layer, QPointF(2000, 2000));
    int i = 0;
    double worst = 0;
    for (auto _ : st) {
        // The bottom-right corner dragged in and out along a diagonal.
        const double t = 150.0 * std::sin(i++ * 0.3);
        const Quad corners = distortCorners(start, QStringLiteral("br"), QPointF(t - 100, 80 - t));
        const double s = secondsOf([&] { renderDistort(layer, start, corners); });
        st.SetIterationTime(s);
        worst = std::max(worst, s);
    }
    st.counters["worst_ms"] = worst * 1e3;
}

void freeTransformRow(benchmark::State& st)
{
    const Layer original = contentLayer(4000, 3000);
    for (auto _ : st) {
        Layer layer = original.snapshot();
        TransformBox t;
        const double s = secondsOf([&] {
            t.orig = contentBox(layer);
            t.box = QRectF(t.orig.x() + 300, t.orig.y() + 200, t.orig.width() * 0.8, t.orig.height() * 0.8);
            t.rotation = 12;
            transformLayerContent(layer, t);
        });
        st.SetIterationTime(s);
    }
}

[[maybe_unused]] const bool kRegistered = [] {
    benchmark::RegisterBenchmark("transform/distort-step/2000x2000", distortRow)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(40);
    benchmark::RegisterBenchmark("transform/free-transform-apply/4000x3000", freeTransformRow)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    return true;
}();

} // namespace

} // namespace vl::bench
