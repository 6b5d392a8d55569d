// Band splitting for row-wise kernels: plain std::thread per band, joined
// before returning, so callers need no thread pool or shutdown handling.
#include "editor/imaging/kernels/parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace vl {

namespace {

std::atomic<bool> g_forceSingle { false };

// More than a few threads gains nothing on memory-bound pixel loops and
// crowds the machine's other work.
constexpr int kMaxThreads = 4;

} // namespace

void setForceSingleThread(bool on)
{
    g_forceSingle.store(on, std::memory_order_relaxed);
}

int parallelRowsThreads()
{
    if (g_forceSingle.load(std::memory_order_relaxed))
        return 1;
    const unsigned hw = std::thread::hardware_concurrency();
    return std::clamp(int(hw), 1, kMaxThreads);
}

int rowsPerTask(int rowLength)
{
    constexpr int kItemsPerTask = 1 << 16;
    return std::max(1, kItemsPerTask / std::max(1, rowLength));
}

void parallelRows(int rows, int minRowsPerTask, const std::function<void(int, int)>& fn)
{
    if (rows <= 0)
        return;
    const int minRows = std::max(1, minRowsPerTask);
    const int bands = std::min(parallelRowsThreads(), rows / minRows);
    if (bands <= 1) {
        fn(0, rows);
        return;
    }

    std::vector<std::exception_ptr> errors(static_cast<size_t>(bands));
    auto runBand = [&](int band) {
        // Bands differ in size by at most one row.
        const int y0 = int(int64_t(rows) * band / bands);
        const int y1 = int(int64_t(rows) * (band + 1) / bands);
        try {
            fn(y0, y1);
        } catch (...) {
            errors[size_t(band)] = std::current_exception();
        }
    };

    std::vector<std::thread> workers;
    workers.reserve(size_t(bands - 1));
    for (int band = 1; band < bands; ++band) {
        try {
            workers.emplace_back(runBand, band);
        } catch (const std::system_error&) {
            runBand(band); // no thread to be had: do the band here
        }
    }
    runBand(0);
    for (std::thread& t : workers)
        t.join();
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
}

} // namespace vl
