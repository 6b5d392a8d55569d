// Text layers re-rendered as typing re-renders them: a 200 px text with
// every effect on (background, glow, two shadows, two outlines, extrusion,
// gradient fill, bevel, inner shadow, image fill and an arc warp) per
// keystroke, against 16 ms; and a 40-line boxed paragraph, against 30 ms.
#include "bench_report.h"

#include "editor/io/project_layer_codec.h"
#include "editor/text/text_renderer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vl::bench {

namespace {

// Builds one options object with every effect the row names switched on; the image fill's pattern
// is made in code and embedded as a PNG data URL, so the row reads no file.
QJsonObject everyEffect()
{
    QImage pattern(64, 64, QImage::Format_ARGB32_Premultiplied);
    // Red rises with x and green with y by 4 a pixel, so x = 63 gives 252 and the values stay
    // within 0..255, over a fixed blue of 128.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pattern.setPixel(x, y, qRgb(x * 4, y * 4, 128));
    return QJsonObject{
        {"size", 200},
        {"font", "DejaVu Sans"},
        {"bold", true},
        {"fill", QJsonObject{{"type", "linear"}, {"color1", "#ffcc00"}, {"color2", "#ff3300"}, {"angle", 90}}},
        {"outlines", QJsonArray{QJsonObject{{"size", 4}, {"color", "#000000"}}, QJsonObject{{"size", 10}, {"color", "#ffffff"}}}},
        {"shadows", QJsonArray{QJsonObject{{"offsetX", 6}, {"offsetY", 6}, {"blur", 12}, {"color", "#000000"}, {"opacity", 80}},
                               QJsonObject{{"offsetX", -4}, {"offsetY", 8}, {"blur", 4}, {"color", "#3300ff"}, {"opacity", 50}}}},
        {"glow", QJsonObject{{"enabled", true}, {"blur", 15}, {"color", "#00ffff"}, {"spread", 3}}},
        {"bgFill", QJsonObject{{"enabled", true}, {"color", "#222244"}, {"padding", 12}, {"radius", 8}, {"perLine", true}}},
        {"extrusion", QJsonObject{{"enabled", true}, {"depth", 8}, {"color", "#333333"}, {"angle", "br"}}},
        {"bevel", QJsonObject{{"enabled", true}, {"style", "raised"}, {"depth", 3}, {"softness", 2}}},
        {"innerShadow", QJsonObject{{"enabled", true}, {"x", 3}, {"y", 3}, {"blur", 4}, {"color", "#000000"}}},
        {"mask", QJsonObject{{"enabled", true}, {"imageData", QString::fromLatin1(pngDataUrl(pattern))}}},
        {"warp", "arc"},
        {"warpAmount", 30},
    };
}

// Forty numbered lines joined by newlines, the text the boxed row renders into its 900 x 1200 box.
QString paragraph()
{
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("Line %1 of a boxed paragraph that wraps inside its box").arg(i + 1);
    return lines.join(QLatin1Char('\n'));
}

// Sorts the timings in place and takes the upper median: element 15 of 30 runs, element 10 of 20.
// The line goes to addNote with met or missed; an empty list adds no note.
void reportMedian(const char* row, std::vector<double>& seconds, double goalMs)
{
    if (seconds.empty())
        return;
    std::sort(seconds.begin(), seconds.end());
    const double ms = seconds[seconds.size() / 2] * 1e3;
    // snprintf truncates a longer line to the 200 bytes rather than overrunning.
    char line[200];
    std::snprintf(line, sizeof line, "%s: median %.2f ms (goal <= %.0f ms, %s)", row, ms, goalMs,
                  ms <= goalMs ? "met" : "missed");
    addNote(line);
}

// Only the render is timed (manual time), so building each keystroke's string stays outside the
// measurement.
void allEffectsRow(benchmark::State& st)
{
    const QJsonObject options = everyEffect();
    const QString word = QStringLiteral("Vellum");
    std::vector<double> runs;
    int i = 0;
    for (auto _ : st) {
        // One keystroke: the text grows by one character, then starts again.
        const QString text = word.left(1 + i++ % word.size());
        // DoNotOptimize keeps the rendered result from being dropped by the optimiser.
        const double s = secondsOf([&] { benchmark::DoNotOptimize(renderTextLayer(text, options)); });
        st.SetIterationTime(s);
        runs.push_back(s);
    }
    reportMedian("text/all-effects-200px per keystroke", runs, 16);
}

void paragraphRow(benchmark::State& st)
{
    // 18 px text with no effects, laid out inside a 900 x 1200 box.
    const QJsonObject options{{"size", 18}, {"font", "DejaVu Sans"}, {"color", "#202020"},
                              {"textBox", QJsonObject{{"width", 900}, {"height", 1200}}}};
    const QString text = paragraph();
    std::vector<double> runs;
    for (auto _ : st) {
        const double s = secondsOf([&] { benchmark::DoNotOptimize(renderTextLayer(text, options)); });
        st.SetIterationTime(s);
        runs.push_back(s);
    }
    reportMedian("text/boxed-40-lines", runs, 30);
}

// Registering from a static initialiser adds both rows when this file's statics are set up, with
// no call from elsewhere; each reports its SetIterationTime values over a fixed number of
// iterations.
[[maybe_unused]] const bool kRegistered = [] {
    benchmark::RegisterBenchmark("text/all-effects-200px", allEffectsRow)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(30);
    benchmark::RegisterBenchmark("text/boxed-40-lines", paragraphRow)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    return true;
}();

} // namespace

} // namespace vl::bench
