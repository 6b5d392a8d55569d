// Tone rows of vl_bench: see tone_bench.h.
//
// Ours runs in memory on the opaque photo-like 4000 x 3000 layer
// (makePhotoRgba). ffmpeg has no in-memory entry point here, so it runs as a
// process on the same picture written as one raw RGBA frame to /dev/shm:
//   ffmpeg -f rawvideo -pix_fmt rgba -s 4000x3000 -i in.rgba
//          -vf lut3d=file=look.cube:interp=trilinear -f rawvideo out.rgba
// and again with -vf null; the table gives the whole process and the
// difference (the filter's own share: the same read, convert and write
// without the look). The .cube file is our own lattice written out.
#include "tone_bench.h"

#include "bench_images.h"
#include "bench_report.h"

#include "editor/core/editor_state.h"
#include "editor/imaging/looks.h"
#include "editor/imaging/tone_adjust.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vl::bench {

namespace {

// Timings in seconds: ours, and for the look only ffmpeg with and without the filter. floorBytes,
// when set, is the memory traffic whose copy time is the row's floor; budgetMs, when set, a time
// the median must meet.
struct Row {
    const char* name;
    std::vector<double> ours;
    std::vector<double> peer;     // ffmpeg's whole process
    std::vector<double> baseline; // ffmpeg with -vf null
    double floorBytes = 0;
    double budgetMs = 0;
};

// RowCount sizes the row array, and the ids index it in this order.
enum RowId { Curves, Levels, Look, Histogram, RowCount };

Row& row(int id)
{
    // Built on first call with only the names set, so the vectors start empty and both numbers at
    // zero until registerToneBenchmarks sets them.
    static Row rows[RowCount] = {{"curves, 3 points + blue curve (one pass)"},
                                 {"levels 20 / 1.4 / 235 (one pass)"},
                                 {"look 33^3, trilinear, intensity 100%"},
                                 {"histogram of the document (400x300 sample)"}};
    return rows[id];
}

const QImage& photo()
{
    // Converted once and shared; each timed run works on its own copy, so no run sees another's
    // output.
    static const QImage image = toPremultiplied(makePhotoRgba(kWidth, kHeight), kWidth, kHeight);
    return image;
}

// Takes a copy so the row's vector stays unsorted; -1 on empty prints as n/a. An even count
// averages the middle two: {3, 1, 4, 2} sorts to {1, 2, 3, 4} and gives 2.5.
double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Compiled once and shared by our row and the .cube file ffmpeg reads, so both apply the same
// 33-point lattice.
const Lattice& look33()
{
    static const Lattice l = compileLook(
        [](double r, double g, double b) {
            // w is mean brightness in 0..1; at mid grey 127.5, w = 0.5, red is scaled by 1.125 and
            // blue by 1.15, while at white red gains 25 % (clamped to 255) and blue nothing.
            const double w = (r + g + b) / 3 / 255;
            return std::array<double, 3>{std::min(255.0, r * (1 + 0.25 * w)), g * (0.95 + 0.10 * w),
                                         std::min(255.0, b * (1 + 0.30 * (1 - w)))};
        },
        33);
    return l;
}

template <class Op>
void timeOurs(benchmark::State& st, int id, Op&& op)
{
    for (auto _ : st) {
        QImage target = photo().copy(); // a fresh, unshared surface
        // The non-const bits() detaches if the pixels are shared, so that cost lands before the
        // timed span, not inside it.
        target.bits();
        const double s = secondsOf([&] { op(target); });
        st.SetIterationTime(s);
        row(id).ours.push_back(s);
    }
}

void curvesOurs(benchmark::State& st)
{
    // The RGB curve lifts 96 to 120 between fixed endpoints; blue maps 0..255 onto 10..240. The
    // tables are built once, outside the timing.
    CurvesSettings c;
    c[CurveChannel::Rgb] = {{0, 0}, {96, 120}, {255, 255}};
    c[CurveChannel::Blue] = {{0, 10}, {255, 240}};
    const auto tables = curvesTables(c);
    timeOurs(st, Curves, [&](QImage& img) { applyTables(img, img.rect(), tables); });
}

void levelsOurs(benchmark::State& st)
{
    timeOurs(st, Levels, [](QImage& img) {
        // Unlike curves, the table is built inside the timed op, so its cost counts in the row;
        // one table serves all three channels.
        const ChannelTable t = levelsTable({20, 1.4, 235, 0, 255});
        applyTables(img, img.rect(), {t, t, t});
    });
}

void lookOurs(benchmark::State& st)
{
    timeOurs(st, Look, [](QImage& img) { applyLattice(img, img.rect(), look33(), 1.0); });
}

void histogramOurs(benchmark::State& st)
{
    // A one-layer document holding the photo, set up once; only documentHistogram is timed.
    EditorState state;
    state.docW = kWidth;
    state.docH = kHeight;
    Layer layer(QStringLiteral("Photo"), kWidth, kHeight);
    layer.canvas = photo();
    state.layers.push_back(std::move(layer));
    for (auto _ : st) {
        ViewHistogram h;
        const double s = secondsOf([&] { h = documentHistogram(state); });
        benchmark::DoNotOptimize(h);
        st.SetIterationTime(s);
        row(Histogram).ours.push_back(s);
    }
}

bool haveFfmpeg()
{
    // std::system returns 0 only when the command exits zero; without ffmpeg its row is never
    // registered and its cells print n/a.
    return std::system("ffmpeg -version >/dev/null 2>&1") == 0;
}

void lookFfmpeg(benchmark::State& st)
{
    // /dev/shm is normally in memory, so ffmpeg's file reads and writes stay off the disk.
    const std::string dir = "/dev/shm/vl_bench_tone";
    std::system(("mkdir -p " + dir).c_str());
    {
        // Non-premultiplied RGBA, as ffmpeg reads rgba frames.
        const std::vector<uint8_t> rgba = makePhotoRgba(kWidth, kHeight);
        // The input frame and .cube file are written once, before any timed run.
        QFile f(QString::fromStdString(dir + "/in.rgba"));
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(rgba.data()), qint64(rgba.size()));
        QFile cube(QString::fromStdString(dir + "/look.cube"));
        cube.open(QIODevice::WriteOnly);
        cube.write(cubeText(look33(), QStringLiteral("bench")).toUtf8());
    }
    // -y lets every run overwrite out.rgba.
    const std::string input = "ffmpeg -v error -y -f rawvideo -pix_fmt rgba -s 4000x3000 -i " + dir + "/in.rgba ";
    const std::string output = " -f rawvideo -pix_fmt rgba " + dir + "/out.rgba";
    const std::string withLook = input + "-vf lut3d=file=" + dir + "/look.cube:interp=trilinear" + output;
    const std::string without = input + "-vf null" + output;
    for (auto _ : st) {
        int rc = 0;
        // Both commands run every iteration; rc ORs their exit codes so a failure of either stops
        // the row. The filtered run is the iteration time, the null run goes to the baseline.
        const double s = secondsOf([&] { rc = std::system(withLook.c_str()); });
        const double base = secondsOf([&] { rc |= std::system(without.c_str()); });
        if (rc != 0) {
            st.SkipWithError("ffmpeg failed");
            break;
        }
        st.SetIterationTime(s);
        row(Look).peer.push_back(s);
        row(Look).baseline.push_back(base);
    }
    // Reached after the loop and after a failure's break alike, so the directory is removed either
    // way.
    std::system(("rm -rf " + dir).c_str());
}

void add(const char* name, void (*fn)(benchmark::State&), int runs)
{
    benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Iterations(runs)->Unit(benchmark::kMillisecond);
}

} // namespace

void registerToneBenchmarks()
{
    // The floor is reading and writing the layer once, twice its bytes.
    row(Curves).floorBytes = 2 * kImageBytes; // read and write the layer once
    row(Levels).floorBytes = 2 * kImageBytes;
    row(Look).floorBytes = 2 * kImageBytes;
    // The histogram has a budget but no floor, so its floor cells print n/a.
    row(Histogram).budgetMs = 10;
    add("tone_curves/ours", curvesOurs, 9);
    add("tone_levels/ours", levelsOurs, 9);
    add("tone_look33/ours", lookOurs, 5);
    if (haveFfmpeg())
        add("tone_look33/ffmpeg", lookFfmpeg, 3);
    add("tone_histogram/ours", histogramOurs, 15);
}

// copyBandwidth is in bytes per second: for example 96e6 floor bytes at 12e9 B/s give an 8 ms
// floor.
void printToneSummary(double copyBandwidth)
{
    std::printf("\n== Tone adjustments on the 4000x3000 photo layer ==\n");
    std::printf("%-44s %9s %9s %9s %9s %9s %9s %9s\n", "row (median ms)", "ours", "ffmpeg", "ff-null", "ours/ff",
                "ours/flt", "floor", "ours/flr");
    for (int i = 0; i < RowCount; ++i) {
        const Row& r = row(i);
        const double ours = median(r.ours) * 1e3;
        const double peer = median(r.peer) * 1e3;
        // The look's own share: with medians of 900 ms with the filter and 700 ms without, 200 ms.
        // A negative result from noise prints as n/a.
        const double filterShare = r.peer.empty() ? -1 : (median(r.peer) - median(r.baseline)) * 1e3;
        const double floor = r.floorBytes > 0 ? r.floorBytes / copyBandwidth * 1e3 : -1;
        auto cell = [](double v) {
            char b[32];
            if (v < 0)
                std::snprintf(b, sizeof b, "n/a");
            else
                std::snprintf(b, sizeof b, "%.1f", v);
            return std::string(b);
        };
        // n/a when the numerator is missing or the denominator is not positive; ours 50 over a
        // floor of 8 prints 6.25x.
        auto ratio = [](double a, double b) {
            char buf[32];
            if (a < 0 || b <= 0)
                std::snprintf(buf, sizeof buf, "n/a");
            else
                std::snprintf(buf, sizeof buf, "%.2fx", a / b);
            return std::string(buf);
        };
        std::printf("%-44s %9s %9s %9s %9s %9s %9s %9s\n", r.name, cell(ours).c_str(), cell(peer).c_str(),
                    cell(filterShare).c_str(), ratio(ours, peer).c_str(), ratio(ours, filterShare).c_str(),
                    cell(floor).c_str(), ratio(ours, floor).c_str());
        // Only rows with a budget print this line, checked against our median.
        if (r.budgetMs > 0)
            std::printf("%-44s budget %.0f ms: %s\n", "", r.budgetMs, ours <= r.budgetMs ? "met" : "MISSED");
    }
    std::printf("ffmpeg: the whole process on a raw RGBA frame in /dev/shm (lut3d, interp=trilinear);\n"
                "ff-null: the filter's share, that process minus the same one with -vf null; ours runs in memory.\n"
                "goals: curves and levels within 2x the floor; the look faster than ffmpeg; the histogram in 10 ms.\n");
}

} // namespace vl::bench
