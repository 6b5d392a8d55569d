// Band splitting for row-wise kernels. The bands go to a few worker threads
// kept for the life of the process: a redraw splits a dozen or more passes,
// and starting a thread for each would cost more than a small pass itself.
// One job runs on the workers at a time; a call that finds them busy (from
// another thread, or from inside a band) starts plain threads instead, as
// every call once did.
#include "editor/imaging/kernels/parallel_rows.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace vl {

namespace {

std::atomic<bool> g_forceSingle { false };
thread_local bool t_background = false;

// More than a few threads gains nothing on memory-bound pixel loops and
// crowds the machine's other work.
constexpr int kMaxThreads = 4;

// The kept workers. Never destroyed: a worker waiting at exit costs nothing,
// and no static destructor can run while a late call still needs them.
class BandPool {
public:
    static BandPool& instance()
    {
        static BandPool* pool = new BandPool;
        return *pool;
    }

    // Runs runBand(1..bands-1) on the workers and runBand(0) here, and
    // returns once all are done; false (nothing run) when the workers are
    // busy or cannot be had. runBand must not throw.
    bool run(int bands, const std::function<void(int)>& runBand)
    {
        bool expected = false;
        if (!m_busy.compare_exchange_strong(expected, true, std::memory_order_acquire))
            return false;
        try {
            while (int(m_threads.size()) < bands - 1) {
                const int index = int(m_threads.size()) + 1;
                m_threads.emplace_back([this, index] { work(index); });
            }
        } catch (const std::system_error&) {
            if (int(m_threads.size()) < bands - 1) {
                m_busy.store(false, std::memory_order_release);
                return false;
            }
        }
        {
            std::lock_guard lock(m_mutex);
            m_job = &runBand;
            m_bands = bands;
            m_remaining = bands - 1;
            ++m_generation;
        }
        m_wake.notify_all();
        runBand(0);
        {
            std::unique_lock lock(m_mutex);
            m_done.wait(lock, [this] { return m_remaining == 0; });
            m_job = nullptr;
        }
        m_busy.store(false, std::memory_order_release);
        return true;
    }

private:
    void work(int index)
    {
        uint64_t seen = 0;
        for (;;) {
            const std::function<void(int)>* job = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_generation != seen; });
                seen = m_generation;
                if (index < m_bands)
                    job = m_job;
            }
            if (!job)
                continue;
            (*job)(index);
            std::lock_guard lock(m_mutex);
            if (--m_remaining == 0)
                m_done.notify_one();
        }
    }

    std::atomic<bool> m_busy{false};
    std::vector<std::thread> m_threads; // touched only by the caller holding m_busy
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    const std::function<void(int)>* m_job = nullptr;
    int m_bands = 0;
    int m_remaining = 0;
    uint64_t m_generation = 0;
};

} // namespace

void runAsBackgroundThread(bool yielding)
{
    t_background = true;
#if defined(__linux__)
    // Per thread on Linux; threads it starts inherit the value.
    if (yielding)
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
#else
    (void)yielding;
#endif
}

bool isBackgroundThread()
{
    return t_background;
}

void setForceSingleThread(bool on)
{
    g_forceSingle.store(on, std::memory_order_relaxed);
}

int parallelRowsThreads()
{
    if (g_forceSingle.load(std::memory_order_relaxed))
        return 1;
    // Asked once: the library reads it from the system's files every time.
    static const int hw = std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxThreads);
    return hw;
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
    const std::function<void(int)> runBand = [&](int band) {
        // Bands differ in size by at most one row.
        const int y0 = int(int64_t(rows) * band / bands);
        const int y1 = int(int64_t(rows) * (band + 1) / bands);
        try {
            fn(y0, y1);
        } catch (...) {
            errors[size_t(band)] = std::current_exception();
        }
    };

    if (!t_background && BandPool::instance().run(bands, runBand)) {
        for (const std::exception_ptr& e : errors)
            if (e)
                std::rethrow_exception(e);
        return;
    }

    std::vector<std::thread> workers;
    workers.reserve(size_t(bands - 1));
    const bool background = t_background;
    for (int band = 1; band < bands; ++band) {
        try {
            workers.emplace_back([&runBand, band, background] {
                t_background = background;
                runBand(band);
            });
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
