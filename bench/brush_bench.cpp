// The brush engine on a large document: a soft 100 px brush (hardness 0.2)
// stroked over a 4000 x 3000 layer in 200 moves. Rows: the press (stroke
// buffer, backup and first dab), one move (its dabs plus the merge of the
// region they touched, the work a pointer event costs before the view
// redraws) and the release (the stroke dropped, the history step recorded).
// Two move rows: moves one dab spacing (8 px) apart, so the stroke is 200
// dabs long, and moves of 21.6 px that cross the layer corner to corner (four
// dabs each). Registered at start-up; Google Benchmark prints them with the
// other rows. Against the 60 Hz frame: a move must stay well inside 16.7 ms.
#include "bench_report.h"

#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/tools/brush_engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vl::bench {

namespace {

constexpr int kDocW = 4000;
constexpr int kDocH = 3000;
constexpr int kMoves = 200;
constexpr BrushSettings kSoftBrush{100, 1.0, 0.2};

// The stroke's pointer positions: `step` document pixels apart along the
// diagonal from (200, 300), or corner to corner when step is 0.
QPointF strokePoint(int i, double step)
{
    const QPointF from(200, 300), to(3800, 2700);
    const QPointF dir = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    if (step > 0)
        return from + dir * (step * i);
    return from + (to - from) * (double(i) / kMoves);
}

// A document like an opened photo's: one full-size layer with content (a
// paint layer, so no layer is added) and the first history entry sharing its
// pixels, so the first write of a stroke copies them as in the editor.
std::unique_ptr<EditorState> makeDocument()
{
    auto state = std::make_unique<EditorState>();
    state->docW = kDocW;
    state->docH = kDocH;
    state->maxHistory = 2; // the rows record hundreds of strokes
    Layer layer(QStringLiteral("Paint Layer"), kDocW, kDocH);
    for (int y = 0; y < kDocH; ++y) {
        auto* row = reinterpret_cast<QRgb*>(layer.canvas.scanLine(y));
        for (int x = 0; x < kDocW; ++x)
            row[x] = qPremultiply(qRgba(x % 256, y % 256, (x + y) % 256, 128 + (x ^ y) % 128));
    }
    state->layers.push_back(std::move(layer));
    state->fgColor = QStringLiteral("#3060c0");
    pushHistory(*state, QStringLiteral("Open Image"));
    return state;
}

void pressRow(benchmark::State& st)
{
    auto state = makeDocument();
    for (auto _ : st) {
        st.SetIterationTime(secondsOf([&] { strokeStart(*state, PaintTool::Brush, strokePoint(0, 0), kSoftBrush); }));
        strokeEnd(*state);
    }
}

void moveRow(benchmark::State& st, double step)
{
    auto state = makeDocument();
    int i = kMoves; // starts a stroke on the first iteration
    double worst = 0;
    for (auto _ : st) {
        if (i == kMoves) {
            strokeEnd(*state);
            strokeStart(*state, PaintTool::Brush, strokePoint(0, step), kSoftBrush);
            i = 0;
        }
        const QPointF from = strokePoint(i, step), to = strokePoint(i + 1, step);
        const double s = secondsOf([&] { strokeSegment(*state, from, to, kSoftBrush); });
        st.SetIterationTime(s);
        worst = std::max(worst, s);
        ++i;
    }
    strokeEnd(*state);
    st.counters["worst_ms"] = worst * 1e3;
}

void releaseRow(benchmark::State& st)
{
    auto state = makeDocument();
    for (auto _ : st) {
        strokeStart(*state, PaintTool::Brush, strokePoint(0, 0), kSoftBrush);
        for (int i = 0; i < kMoves; ++i)
            strokeSegment(*state, strokePoint(i, 0), strokePoint(i + 1, 0), kSoftBrush);
        st.SetIterationTime(secondsOf([&] { strokeEnd(*state); }));
    }
}

// One row: manual time in milliseconds, a fixed number of runs.
void addRow(benchmark::internal::Benchmark* row, int iterations)
{
    row->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
}

[[maybe_unused]] const bool kRegistered = [] {
    addRow(benchmark::RegisterBenchmark("brush/press", pressRow), 10);
    addRow(benchmark::RegisterBenchmark("brush/move/8px", moveRow, 8.0), 2 * kMoves);
    addRow(benchmark::RegisterBenchmark("brush/move/corner-to-corner", moveRow, 0.0), 2 * kMoves);
    addRow(benchmark::RegisterBenchmark("brush/release", releaseRow), 5);
    return true;
}();

} // namespace

} // namespace vl::bench
