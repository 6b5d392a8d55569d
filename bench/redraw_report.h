// The redraw table vl_bench prints after the engine comparison: each way the
// document view redraws (visible region at 100 % and 400 %, full quality and
// during a stroke) and the whole-document flatten, against the 60 Hz frame
// budget, with the memory each redraw adds beside what a naive
// document-sized surface at render scale 4 would take.
#pragma once

#include <QSize>
#include <string>

namespace vl::bench {

enum class RedrawCase { View100, View400, Fast100, Fast400, Pan100, Pan400, PanFit, StrokeRegion100, Export };
inline constexpr int kRedrawCaseCount = 9;

// One frame at 60 Hz, in seconds.
inline constexpr double kFrameBudget = 1.0 / 60.0;

// What one redraw holds and adds, measured on a single untimed redraw made
// with the compositor's scratch pool and mask caches emptied first.
struct RedrawMemory {
    QSize target;                 // the render target, device pixels
    QSize region;                 // the document rectangle it shows
    double targetBytes = 0;       // the render target's pixels
    double scratchBytes = 0;      // scratch surfaces left in the pool afterwards
    double cacheBytes = 0;        // mask caches the compositor filled
    double peakAddedBytes = -1;   // resident high-water mark over the redraw minus resident size before
    double processPeakBytes = 0;  // peak RSS of the process after the row
    double coldSeconds = -1;      // the redraw from empty caches (the first after a view change)
};

const char* redrawCaseName(RedrawCase c);

// One timed run: wall-clock seconds and the CPU seconds of the whole process
// (every worker thread) over the same span. On a shared machine the CPU time
// moves far less with the load than the wall time does.
void recordRedrawRun(RedrawCase c, double seconds, double cpuSeconds);

// CPU seconds the process has used so far, all threads.
double processCpuSeconds();
void recordRedrawMemory(RedrawCase c, const RedrawMemory& memory);

// A remark printed under the redraw table (the document's layers, how the
// view is set up).
void addRedrawNote(const std::string& note);

// Prints the redraw table (nothing when no redraw row ran).
void printRedrawSummary();

// Resident set size now, from /proc/self/status (VmRSS), in bytes.
double residentBytes();
// Restarts the resident high-water mark (VmHWM) at the current size; false
// when the kernel does not allow it. The peak so far is kept for
// peakRssBytes() first.
bool restartResidentPeak();
// The resident high-water mark since the last restart (VmHWM), in bytes.
double residentPeakBytes();
// The highest VmHWM seen before any restart, in bytes.
double foldedResidentPeak();

} // namespace vl::bench
