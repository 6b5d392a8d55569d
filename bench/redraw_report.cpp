// Collects the redraw rows' runs and memory and prints their table; reads the
// resident set size and its high-water mark from /proc.
#include "redraw_report.h"

#include "bench_images.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace vl::bench {

namespace {

// One redraw case's results: wall and CPU seconds pushed in pairs per run, plus the last memory
// snapshot; measured stays false until recordRedrawMemory runs, and the table then prints n/a in
// the memory columns that check it.
struct RedrawRow {
    std::vector<double> runs;
    std::vector<double> cpu;
    RedrawMemory memory;
    bool measured = false;
};

// Indexed by int(RedrawCase), so each case's position in the enum is its row; the static lives for
// the whole process and gathers rows from every benchmark.
std::array<RedrawRow, kRedrawCaseCount>& rows()
{
    static std::array<RedrawRow, kRedrawCaseCount> table;
    return table;
}

// Filled through addRedrawNote, which drops exact duplicates, and printed in insertion order below
// the table.
std::vector<std::string>& redrawNotes()
{
    static std::vector<std::string> list;
    return list;
}

// Highest VmHWM seen before the kernel's high-water mark was last reset, so a reset does not lose
// the earlier process peak.
double& foldedPeak()
{
    static double peak = 0;
    return peak;
}

// A "Name:   1234 kB" line of /proc/self/status, in bytes; -1 when absent.
double statusKilobytes(const char* name)
{
    // A match needs the name followed at once by ':', so "VmRSS" can't match a longer field that
    // starts the same. stod skips the spaces and stops at " kB": "VmRSS:   1234 kB" gives 1234 *
    // 1024 = 1263616 bytes. When the file can't be opened or has no such line, the result is -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t len = std::strlen(name);
    while (std::getline(status, line)) {
        if (line.compare(0, len, name) == 0 && line.size() > len && line[len] == ':')
            return std::stod(line.substr(len + 1)) * 1024.0;
    }
    return -1;
}

// An even count averages the two middle values: {4, 1, 3, 2} sorts to 1 2 3 4, mid = 2, result (2
// + 3) / 2 = 2.5. printRedrawSummary calls this only for rows with runs.
double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    const size_t mid = runs.size() / 2;
    return runs.size() % 2 ? runs[mid] : (runs[mid - 1] + runs[mid]) / 2;
}

std::string sizeText(QSize s)
{
    return std::to_string(s.width()) + "x" + std::to_string(s.height());
}

// Negative bytes mean unmeasured and print as "n/a". Below 10 MB one decimal is kept: 2.5e6 prints
// "2.5" and 48e6 prints "48".
std::string megabytes(double bytes)
{
    if (bytes < 0)
        return "n/a";
    char buf[32];
    std::snprintf(buf, sizeof buf, bytes < 10e6 ? "%.1f" : "%.0f", bytes / 1e6);
    return buf;
}

} // namespace

const char* redrawCaseName(RedrawCase c)
{
    switch (c) {
    case RedrawCase::View100: return "view 100%, full quality";
    case RedrawCase::View400: return "view 400%, full quality";
    case RedrawCase::Fast100: return "view 100%, stroke (fast)";
    case RedrawCase::Fast400: return "view 400%, stroke (fast)";
    case RedrawCase::Pan100: return "view 100%, after a pan";
    case RedrawCase::Pan400: return "view 400%, after a pan";
    case RedrawCase::PanFit: return "view fit (30.7%), after a pan";
    case RedrawCase::StrokeRegion100: return "view 100%, stroke region (fast)";
    case RedrawCase::Export: return "whole document 100% (flatten)";
    }
    // Reached only for a value outside the listed cases.
    return "?";
}

void addRedrawNote(const std::string& note)
{
    auto& list = redrawNotes();
    if (std::find(list.begin(), list.end(), note) == list.end())
        list.push_back(note);
}

void recordRedrawRun(RedrawCase c, double seconds, double cpuSeconds)
{
    // Pushing both together keeps runs and cpu the same length, so a row with runs also has CPU
    // samples for its median.
    rows()[int(c)].runs.push_back(seconds);
    rows()[int(c)].cpu.push_back(cpuSeconds);
}

double processCpuSeconds()
{
    timespec t{};
    // Counts CPU time across all of the process's threads; callers take the difference around one
    // redraw.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void recordRedrawMemory(RedrawCase c, const RedrawMemory& memory)
{
    // A later call for the same case replaces the earlier snapshot.
    rows()[int(c)].memory = memory;
    rows()[int(c)].measured = true;
}

double residentBytes()
{
    return statusKilobytes("VmRSS");
}

double residentPeakBytes()
{
    return statusKilobytes("VmHWM");
}

double foldedResidentPeak()
{
    return std::max(foldedPeak(), residentPeakBytes());
}

bool restartResidentPeak()
{
    // The current peak is folded in before the reset, because writing "5" to clear_refs sets VmHWM
    // back to the present resident size. The result is false when the write fails, and the fold
    // has already happened by then.
    foldedPeak() = foldedResidentPeak();
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5"; // resets the high-water mark only; page flags are left alone
    clear.flush();
    return bool(clear);
}

void printRedrawSummary()
{
    bool any = false;
    for (const RedrawRow& row : rows())
        any = any || !row.runs.empty();
    // With no recorded runs nothing is printed, not even the header.
    if (!any)
        return;

    // A document-sized surface at render scale 4: 16 device pixels per
    // document pixel, 4 bytes each.
    const double naive = double(kWidth) * kHeight * 4 * 16;
    std::printf("\n== Document view redraw: %dx%d document, %d layers, against the 60 Hz frame budget (%.1f ms) ==\n",
                kWidth, kHeight, kLayerCount, kFrameBudget * 1e3);
    std::printf("%-30s %10s %10s %8s %8s %8s %7s %8s %8s %8s %8s %8s %8s %8s %8s\n", "redraw", "target", "doc px",
                "cold", "median", "min", "cpu", "/frame", "target", "scratch", "caches", "peak+", "naive@4", "peak+/nv",
                "procRSS");
    std::printf("%-30s %10s %10s %8s %8s %8s %8s %7s %8s %8s %8s %8s %8s %8s %8s\n", "", "dev px", "shown", "ms", "ms",
                "ms", "ms", "", "MB", "MB", "MB", "MB", "MB", "", "MB");
    for (int i = 0; i < kRedrawCaseCount; ++i) {
        const RedrawRow& row = rows()[i];
        if (row.runs.empty())
            continue;
        const double med = median(row.runs);
        const double best = *std::min_element(row.runs.begin(), row.runs.end());
        const RedrawMemory& m = row.memory;
        // The peak+/nv share is filled in only when memory was recorded and the peak is not
        // negative. For a 4000 x 3000 document, naive is 4000 * 3000 * 4 * 16 = 768e6 bytes, so a
        // 76.8 MB peak shows as 10.0%.
        char share[32] = "n/a";
        if (row.measured && m.peakAddedBytes >= 0)
            std::snprintf(share, sizeof share, "%.1f%%", 100.0 * m.peakAddedBytes / naive);
        // The /frame column is median over budget: a 8.35 ms median against the 16.7 ms budget
        // prints 0.50x. peak+ uses megabytes' own sign check rather than the measured flag.
        std::printf("%-30s %10s %10s %8.1f %8.1f %8.1f %8.1f %6.2fx %8s %8s %8s %8s %8s %8s %8s\n",
                    redrawCaseName(RedrawCase(i)), sizeText(m.target).c_str(), sizeText(m.region).c_str(),
                    m.coldSeconds * 1e3, med * 1e3,
                    best * 1e3, median(row.cpu) * 1e3, med / kFrameBudget, megabytes(row.measured ? m.targetBytes : -1).c_str(),
                    megabytes(row.measured ? m.scratchBytes : -1).c_str(),
                    megabytes(row.measured ? m.cacheBytes : -1).c_str(), megabytes(m.peakAddedBytes).c_str(),
                    megabytes(naive).c_str(), share, megabytes(row.measured ? m.processPeakBytes : -1).c_str());
    }
    std::printf("\ncold: wall time of a redraw from empty caches (the first frame after a zoom, pan or document\n"
                "change); median, min: wall time of one redraw of unchanged layers, which reuse the compositor's\n"
                "per-layer caches (mask, transformed square, outline, shadow) as a redraw during a stroke on another\n"
                "layer does; cpu: median CPU time of the process over one redraw (all\n"
                "threads, so it exceeds the wall time where the kernels split rows over the cores).\n"
                "/frame is the median over one 60 Hz frame (16.7 ms); 1.00x fills the frame. MB are 10^6 bytes.\n"
                "target: the render target the redraw draws into; scratch: pool surfaces it left behind; caches: mask\n"
                "caches it filled; peak+: resident high-water mark over one redraw from an empty pool minus the\n"
                "resident size before it (target, scratch, caches and every temporary included); naive@4: one\n"
                "document-sized surface at render scale 4 (%dx%dx4 bytes x 16); procRSS: peak RSS of the process\n"
                "after the row.\n",
                kWidth, kHeight);
    for (const std::string& note : redrawNotes())
        std::printf("- %s\n", note.c_str());
}

} // namespace vl::bench
