// parallelRows covers every row exactly once and reports band failures.
#include "editor/imaging/kernels/parallel_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace vl {
namespace {

// Each row count runs twice, once threaded and once forced onto a single thread, with a band size
// of 32; the per-row counters show whether any row is skipped or handed to two bands.
TEST(ParallelRows, EveryRowRunsExactlyOnce)
{
    for (bool single : { false, true }) {
        setForceSingleThread(single);
        for (int rows : { 0, 1, 7, 63, 64, 129, 1000 }) {
            // The vector keeps at least one slot so that 0 rows still builds it, and the counters
            // are atomic because bands may run on several threads at once.
            std::vector<std::atomic<int>> hits(size_t(std::max(rows, 1)));
            std::atomic<int> calls { 0 };
            parallelRows(rows, 32, [&](int y0, int y1) {
                ++calls;
                EXPECT_LE(0, y0);
                EXPECT_LT(y0, y1);
                EXPECT_LE(y1, rows);
                for (int y = y0; y < y1; ++y)
                    ++hits[size_t(y)];
            });
            for (int y = 0; y < rows; ++y)
                ASSERT_EQ(hits[size_t(y)].load(), 1) << rows << " row " << y;
            // The check is only "at most one call", so an empty job that never calls the body also
            // passes.
            if (rows < 64 || single) {
                EXPECT_LE(calls.load(), 1) << rows; // small jobs run inline
            }
        }
    }
    // The switch is global, so it is reset here to let later tests run threaded.
    setForceSingleThread(false);
}

TEST(ParallelRows, ABandsExceptionReachesTheCaller)
{
    // Only bands starting after row 0 throw, so the exception has to come from a band other than
    // the first and still leave parallelRows.
    EXPECT_THROW(parallelRows(1000, 10,
                     [](int y0, int) {
                         if (y0 > 0)
                             throw std::runtime_error("band failed");
                     }),
        std::runtime_error);
    // Five rows is below the 64 at which the first test still expects at most one call, so this
    // covers a throw from a body run directly.
    EXPECT_THROW(parallelRows(5, 10, [](int, int) { throw std::runtime_error("inline"); }), std::runtime_error);
}

} // namespace
} // namespace vl
