// The comparison table vl_bench prints after Google Benchmark has run: every
// timed run records its seconds here under (workload, engine); the summary
// reports the median per engine, the ratios against the peers, and the
// memory-bandwidth floor for touching the workload's bytes once.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace benchmark {
class State;
}

namespace vl::bench {

enum class Engine { Ours, Vips, Magick };

// The workloads, in table order.
enum class Workload {
    CompositeNormal,
    CompositeModes,
    StackBlur,
    FilterBlur,
    Downscale,
    WandFlood,
    BucketFill,
    QuickSelectMove,
    FeatherFill,
    FilterGaussian,
    FilterSharpen,
    FilterNoise,
    FilterMotionBlur,
    FilterRadialBlur,
    PreviewStep,
    RotateDocument,
    FlipDocument,
    ImageSizeHalf
};
inline constexpr int kWorkloadCount = 18;

const char* workloadName(Workload w);

// Queues one engine's benchmark of a workload, `runs` timed runs long.
// registerQueued() hands them to Google Benchmark grouped by workload (as
// "<workload>/<engine>"), so the engines of one row run back to back under
// the same load on the machine.
using BenchmarkFn = void (*)(benchmark::State&);
void queueBenchmark(Workload w, Engine e, BenchmarkFn fn, int runs);
void registerQueued();

// Records one timed run of the operation (setup excluded).
void recordRun(Workload w, Engine e, double seconds);

// Bytes the workload must read and write at least once; the floor is that
// divided by the measured copy bandwidth.
void setFloorBytes(Workload w, double bytes);

// A free-form remark printed under the table (thread counts, kernels chosen,
// where a peer has no exact equivalent).
void addNote(const std::string& note);

// Sustained single-thread copy bandwidth in bytes per second, counting bytes
// read plus bytes written: best of several memcpy passes over `bytes`.
double measureCopyBandwidth(std::size_t bytes, int passes);

// Prints the table and the notes to stdout.
void printSummary(double copyBandwidth);

// Prints the load average and the process's peak resident set size, which
// tell how far to trust the run.
void printRunConditions();

// Peak resident set size of the process so far, in bytes.
double peakRssBytes();

// Wall-clock seconds taken by `op`.
template <class Op>
double secondsOf(Op&& op)
{
    const auto start = std::chrono::steady_clock::now();
    op();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace vl::bench
