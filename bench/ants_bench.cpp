// One marching-ants tick at a 1600 x 1000 view: the band the outline covers
// is computed, then repainted as the document view does it: the kept
// composite drawn again inside the band (no compositing), then both dashed
// strokes. Rows for a rectangle, an ellipse and a 2000-vertex lasso, each
// spanning most of the view. Against the 2 ms a tick may take of a 100 ms
// period.
#include "bench_report.h"

#include "editor/selection/marching_ants.h"

#include <benchmark/benchmark.h>

#include <QPainter>
#include <cmath>
#include <numbers>

namespace vl::bench {

namespace {

constexpr int kViewW = 1600;
constexpr int kViewH = 1000;

Selection benchSelection(const char* type)
{
    Selection s;
    s.type = QString::fromLatin1(type);
    s.x = 200;
    s.y = 150;
    s.w = 3600;
    s.h = 2700;
    if (s.type == QLatin1String("lasso")) {
        // A wobbly closed freehand outline.
        const int n = 2000;
        for (int i = 0; i < n; ++i) {
            const double t = 2 * std::numbers::pi * i / n;
            const double r = 1 + 0.05 * std::sin(13 * t);
            s.path.emplace_back(2000 + 1800 * r * std::cos(t), 1500 + 1350 * r * std::sin(t));
        }
    }
    return s;
}

void tickRow(benchmark::State& st, const char* type)
{
    // A 4000 x 3000 document at 36 %, centred in the view.
    const QTransform docToView(0.36, 0, 0, 0.36, 80, -40);
    QImage frame(kViewW, kViewH, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kViewH; ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < kViewW; ++x)
            row[x] = qRgb(x % 256, y % 256, (x ^ y) % 256);
    }
    QImage view(kViewW, kViewH, QImage::Format_ARGB32_Premultiplied);
    view.fill(0);
    const Selection s = benchSelection(type);
    int offset = 0;
    double bandPixels = 0;
    for (auto _ : st) {
        st.SetIterationTime(secondsOf([&] {
            const QRegion band = antsRegion(s, docToView, view.rect());
            QPainter p(&view);
            p.setClipRegion(band);
            p.drawImage(0, 0, frame);
            paintAnts(p, s, docToView, offset);
            bandPixels = 0;
            for (const QRect& r : band)
                bandPixels += double(r.width()) * r.height();
        }));
        offset = (offset + 1) % kAntsPeriod;
    }
    st.counters["band_px"] = bandPixels;
    st.counters["view_px"] = double(kViewW) * kViewH;
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const char* type : {"rect", "ellipse", "lasso"})
        benchmark::RegisterBenchmark((std::string("ants/tick/1600x1000/") + type).c_str(), tickRow, type)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(50);
    return true;
}();

} // namespace

} // namespace vl::bench
