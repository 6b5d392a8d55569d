// Our side of the selection and fill rows, on the photo-like 4000 x 3000
// layer: the magic wand and the fill bucket seeded at its centre, one
// quick-selection move of a stroke across it (the view's render scale 2, so
// the composite is read at twice the resolution and shrunk, as in the
// editor), and Fill through a selection feathered by 20 px. Each run starts
// from an untouched copy of the layer made before the clock.
#include "bench_images.h"
#include "bench_report.h"
#include "bench_workloads.h"

#include "editor/core/editor_state.h"
#include "editor/selection/selection.h"
#include "editor/selection/selection_tools.h"
#include "editor/tools/fill_commands.h"
#include "editor/tools/fill_tools.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

namespace vl::bench {

namespace {

const QImage& photo()
{
    static const QImage image = toPremultiplied(makePhotoRgba(kWidth, kHeight), kWidth, kHeight);
    return image;
}

// A document of the photo as its one layer; no history kept beyond two steps.
std::unique_ptr<EditorState> photoDocument()
{
    auto state = std::make_unique<EditorState>();
    state->docW = kWidth;
    state->docH = kHeight;
    state->maxHistory = 2;
    Layer layer(QStringLiteral("Photo"), kWidth, kHeight);
    layer.canvas = photo().copy();
    state->layers.push_back(std::move(layer));
    state->fgColor = QStringLiteral("#ff00ff");
    return state;
}

void wandOurs(benchmark::State& st)
{
    auto state = photoDocument();
    for (auto _ : st) {
        setSelection(*state, std::nullopt);
        const double s = secondsOf([&] { magicWandSelect(*state, kFloodX + 0.5, kFloodY + 0.5, kWandTolerance); });
        st.SetIterationTime(s);
        recordRun(Workload::WandFlood, Engine::Ours, s);
    }
    if (state->selection)
        addNote("ours wand: selected " + std::to_string(int(state->selection->w)) + " x " +
                std::to_string(int(state->selection->h)) + " box");
}

void bucketOurs(benchmark::State& st)
{
    auto state = photoDocument();
    for (auto _ : st) {
        state->layers[0].canvas = photo().copy(); // unfilled and not shared, as after a first edit
        const double s = secondsOf([&] { bucketFill(*state, kFloodX + 0.5, kFloodY + 0.5); });
        st.SetIterationTime(s);
        recordRun(Workload::BucketFill, Engine::Ours, s);
    }
    int64_t filled = 0;
    const QImage& img = state->layers[0].canvas;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            filled += row[x] == 0xffff00ffu;
    }
    addNote("ours bucket: " + std::to_string(filled) + " pixels filled");
}

void quickSelectOurs(benchmark::State& st)
{
    auto state = photoDocument();
    state->renderScale = 2;
    constexpr int kMoves = 200;
    int i = 0;
    double worst = 0;
    for (auto _ : st) {
        // A stroke along the diagonal, 8 px a move, restarted every 200 moves.
        const double x = 400 + 8 * (i % kMoves) * 0.8, y = 300 + 8 * (i % kMoves) * 0.6;
        const double s = secondsOf([&] { quickSelectAt(*state, x, y, 20, 10, QStringLiteral("add")); });
        worst = std::max(worst, s);
        st.SetIterationTime(s);
        recordRun(Workload::QuickSelectMove, Engine::Ours, s);
        ++i;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "ours quick selection: worst move %.2f ms of %d", worst * 1e3, i);
    addNote(buf);
}

void featherFillOurs(benchmark::State& st)
{
    auto state = photoDocument();
    Selection sel;
    sel.type = QStringLiteral("ellipse");
    sel.x = 500, sel.y = 400, sel.w = 3000, sel.h = 2200;
    sel.feather = 20;
    setSelection(*state, sel);
    // The coverage is built once per selection; the first fill pays for it.
    const double first = secondsOf([&] { fillSelection(*state); });
    for (auto _ : st) {
        state->layers[0].canvas = photo().copy();
        const double s = secondsOf([&] { fillSelection(*state); });
        st.SetIterationTime(s);
        recordRun(Workload::FeatherFill, Engine::Ours, s);
    }
    char buf[128];
    std::snprintf(buf, sizeof buf, "ours Fill: whole-layer pass per run; the first fill after the selection changed "
                                   "also built its coverage: %.1f ms", first * 1e3);
    addNote(buf);
}

} // namespace

void registerOurFillBenchmarks()
{
    queueBenchmark(Workload::WandFlood, Engine::Ours, wandOurs, kOurRuns);
    queueBenchmark(Workload::BucketFill, Engine::Ours, bucketOurs, kOurRuns);
    queueBenchmark(Workload::QuickSelectMove, Engine::Ours, quickSelectOurs, 200);
    queueBenchmark(Workload::FeatherFill, Engine::Ours, featherFillOurs, kOurRuns);
}

} // namespace vl::bench
