// Collects the timed runs and prints the engine-against-engine table.
#include "bench_report.h"

#include "redraw_report.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vl::bench {

namespace {

// Must equal the number of Engine values, since runs is indexed by int(Engine).
constexpr int kEngineCount = 3;

// One table row: every recorded run per engine, and the bytes set by setFloorBytes, where 0 means
// no floor and printSummary shows n/a.
struct Row {
    std::array<std::vector<double>, kEngineCount> runs;
    double floorBytes = 0;
};

// Built on first use and shared by recordRun, setFloorBytes and printSummary; indexed by
// int(Workload), one row per Workload value.
std::array<Row, kWorkloadCount>& rows()
{
    static std::array<Row, kWorkloadCount> table;
    return table;
}

struct Queued {
    Workload workload;
    Engine engine;
    BenchmarkFn fn;
    int runs;
};

// Filled by queueBenchmark and emptied by registerQueued.
std::vector<Queued>& queue()
{
    static std::vector<Queued> list;
    return list;
}

// The keys that registerQueued joins into benchmark names as "<workload>/<engine>", e.g.
// "stack_blur_r20/vips".
const char* workloadKey(Workload w)
{
    switch (w) {
    case Workload::CompositeNormal: return "composite_normal";
    case Workload::CompositeModes: return "composite_modes";
    case Workload::StackBlur: return "stack_blur_r20";
    case Workload::FilterBlur: return "filter_blur_10px";
    case Workload::Downscale: return "downscale_half";
    case Workload::WandFlood: return "wand_flood_t32";
    case Workload::BucketFill: return "bucket_fill";
    case Workload::QuickSelectMove: return "quick_select_move";
    case Workload::FeatherFill: return "feather_fill_20px";
    case Workload::FilterGaussian: return "filter_gaussian_r10";
    case Workload::FilterSharpen: return "filter_sharpen_50";
    case Workload::FilterNoise: return "filter_noise_25";
    case Workload::FilterMotionBlur: return "filter_motion_10";
    case Workload::FilterRadialBlur: return "filter_radial_5";
    case Workload::PreviewStep: return "filter_preview_step";
    case Workload::RotateDocument: return "rotate_document_90";
    case Workload::FlipDocument: return "flip_document_h";
    case Workload::ImageSizeHalf: return "image_size_half";
    }
    return "?";
}

const char* engineKey(Engine e)
{
    switch (e) {
    case Engine::Ours: return "ours";
    case Engine::Vips: return "vips";
    case Engine::Magick: return "magick";
    }
    return "?";
}

std::vector<std::string>& notes()
{
    static std::vector<std::string> list;
    return list;
}

// Median of the recorded runs, or a negative value when the engine did not run.
double median(std::vector<double> runs)
{
    if (runs.empty())
        return -1;
    // runs is a copy, so sorting leaves the recorded list alone. For {0.3, 0.1, 0.2, 0.4} the
    // middle pair after sorting is 0.2 and 0.3, giving 0.25; an odd count takes the middle
    // element.
    std::sort(runs.begin(), runs.end());
    const size_t mid = runs.size() / 2;
    return runs.size() % 2 ? runs[mid] : (runs[mid - 1] + runs[mid]) / 2;
}

std::string millis(double seconds)
{
    if (seconds < 0)
        return "n/a";
    char buf[32];
    // Seconds to milliseconds with one decimal: 0.01234 prints as 12.3.
    std::snprintf(buf, sizeof buf, "%.1f", seconds * 1e3);
    return buf;
}

std::string ratio(double num, double den)
{
    // A negative numerator is an engine that did not run; den <= 0 covers a missing peer and a
    // missing floor. 0.02 over 0.04 prints 0.50x.
    if (num < 0 || den <= 0)
        return "n/a";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2fx", num / den);
    return buf;
}

} // namespace

const char* workloadName(Workload w)
{
    switch (w) {
    case Workload::CompositeNormal: return "composite 10 layers, source-over";
    case Workload::CompositeModes: return "composite 10 layers, blend modes, alpha 0.7";
    case Workload::StackBlur: return "stackBlur radius 20 (RGBA block)";
    case Workload::FilterBlur: return "filter blur(10px) (premultiplied)";
    case Workload::Downscale: return "downscale 50%, high quality";
    case Workload::WandFlood: return "magic wand, tolerance 32 (photo)";
    case Workload::BucketFill: return "fill bucket, tolerance 90 RGB (photo)";
    case Workload::QuickSelectMove: return "quick selection, one move (size 20)";
    case Workload::FeatherFill: return "Fill through 20 px feathered selection";
    case Workload::FilterGaussian: return "Gaussian Blur filter, radius 10";
    case Workload::FilterSharpen: return "Sharpen filter, 50%";
    case Workload::FilterNoise: return "Add Noise filter, 25";
    case Workload::FilterMotionBlur: return "Motion Blur filter, 10 px at 30 deg";
    case Workload::FilterRadialBlur: return "Radial Blur filter, 5";
    case Workload::PreviewStep: return "filter preview step (UI thread busy)";
    case Workload::RotateDocument: return "Rotate 90° CW, 10 layers 4000x3000";
    case Workload::FlipDocument: return "Flip Horizontal, 10 layers 4000x3000";
    case Workload::ImageSizeHalf: return "Image Size 50%, high quality";
    }
    return "?";
}

void recordRun(Workload w, Engine e, double seconds)
{
    // Appends, so the median covers every run recorded for this workload and engine.
    rows()[int(w)].runs[int(e)].push_back(seconds);
}

void setFloorBytes(Workload w, double bytes)
{
    rows()[int(w)].floorBytes = bytes;
}

void addNote(const std::string& note)
{
    auto& list = notes();
    // A note added again, e.g. once per run, is printed only once, in the order notes were first
    // added.
    if (std::find(list.begin(), list.end(), note) == list.end())
        list.push_back(note);
}

double measureCopyBandwidth(std::size_t bytes, int passes)
{
    // Fresh pages would be faulted in during the first copy; touch both
    // buffers first so every pass measures the memory system alone.
    std::unique_ptr<char[]> from(new char[bytes]);
    std::unique_ptr<char[]> to(new char[bytes]);
    std::memset(from.get(), 0x5a, bytes);
    std::memset(to.get(), 0, bytes);
    // Keeps the fastest pass, since other load on the machine can only slow a copy down.
    double best = 1e30;
    for (int i = 0; i < passes; ++i) {
        const double s = secondsOf([&] { std::memcpy(to.get(), from.get(), bytes); });
        best = std::min(best, s);
        from[i % bytes] = char(i); // keeps the copies from being folded together
    }
    // Reading the destination through a volatile keeps the copied bytes in use.
    volatile char sink = to[bytes / 2];
    (void)sink;
    // Bytes read plus bytes written over the best time: 256 MiB copied in 0.05 s gives 2 x
    // 268,435,456 / 0.05, about 10.7 GB/s.
    return 2.0 * double(bytes) / best;
}

double peakRssBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The redraw rows restart the kernel's high-water mark to measure one
    // redraw; the peak before each restart is kept beside getrusage's.
    return std::max(double(usage.ru_maxrss) * 1024.0, foldedResidentPeak()); // ru_maxrss: kilobytes on Linux
}

void queueBenchmark(Workload w, Engine e, BenchmarkFn fn, int runs)
{
    queue().push_back({w, e, fn, runs});
}

void registerQueued()
{
    // Works on a copy sorted stably by (workload, engine), so each row's engines are registered
    // side by side whatever order the register functions queued them in, and entries with the same
    // pair keep their queue order.
    std::vector<Queued> list = queue();
    std::stable_sort(list.begin(), list.end(), [](const Queued& a, const Queued& b) {
        return std::pair(int(a.workload), int(a.engine)) < std::pair(int(b.workload), int(b.engine));
    });
    for (const Queued& q : list) {
        const std::string name = std::string(workloadKey(q.workload)) + "/" + engineKey(q.engine);
        benchmark::RegisterBenchmark(name.c_str(), q.fn)
            ->UseManualTime()
            ->Iterations(q.runs)
            ->Unit(benchmark::kMillisecond);
    }
    // Emptied so that a second call registers nothing twice.
    queue().clear();
}

void printSummary(double copyBandwidth)
{
    std::printf("\n== Vellumine drawing core against libvips and ImageMagick (4000x3000 RGBA) ==\n");
    std::printf("copy bandwidth (memcpy, 1 thread, read+write bytes): %.2f GB/s\n\n", copyBandwidth / 1e9);
    std::printf("%-44s %9s %9s %9s %9s %9s %9s %9s %9s\n", "workload (median ms)", "ours", "vips", "magick",
                "ours/vips", "ours/IM", "floor", "ours/flr", "MB moved");
    // Every workload gets a line, including ones no engine ran, which show n/a.
    for (int i = 0; i < kWorkloadCount; ++i) {
        const Row& row = rows()[i];
        const double ours = median(row.runs[int(Engine::Ours)]);
        const double vips = median(row.runs[int(Engine::Vips)]);
        const double magick = median(row.runs[int(Engine::Magick)]);
        // Floor time is bytes over bandwidth: the composite's 12 x 48,000,000 bytes at 10 GB/s is
        // 57.6 ms; with no floor bytes it is -1 and prints n/a.
        const double floor = row.floorBytes > 0 ? row.floorBytes / copyBandwidth : -1;
        // The last column is floorBytes in megabytes, printing 0 for rows without a floor.
        std::printf("%-44s %9s %9s %9s %9s %9s %9s %9s %9.0f\n", workloadName(Workload(i)), millis(ours).c_str(),
                    millis(vips).c_str(), millis(magick).c_str(), ratio(ours, vips).c_str(),
                    ratio(ours, magick).c_str(), millis(floor).c_str(), ratio(ours, floor).c_str(),
                    row.floorBytes / 1e6);
    }
    std::printf("\nratios below 1 mean ours is faster; ours/flr is how far ours is from a single pass over memory.\n");
    for (const std::string& note : notes())
        std::printf("- %s\n", note.c_str());
}

void printRunConditions()
{
    double load[3] = {0, 0, 0};
    // getloadavg returns how many samples it filled; the line is printed only when all three are
    // there.
    if (getloadavg(load, 3) == 3)
        std::printf("\nload average at the end (1/5/15 min): %.2f %.2f %.2f on %ld cores\n", load[0], load[1],
                    load[2], sysconf(_SC_NPROCESSORS_ONLN));
    // Bytes to MiB.
    std::printf("peak RSS of the whole process: %.0f MB\n", peakRssBytes() / (1024.0 * 1024.0));
}

} // namespace vl::bench
