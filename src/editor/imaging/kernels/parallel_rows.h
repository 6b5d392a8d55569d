// Splitting row-wise pixel work over a few threads.
//
// Pixel kernels call parallelRows() with a range of independent rows (or
// columns); small jobs run inline on the calling thread, large ones are cut
// into contiguous bands, one per thread, the calling thread taking the first.
#pragma once

#include <functional>

namespace vl {

// Runs fn(y0, y1) over bands that together cover [0, rows) exactly once.
// A band holds at least minRowsPerTask rows, so jobs smaller than two such
// bands run inline. Returns after every band is done; an exception thrown by
// a band is rethrown here once all bands have finished.
void parallelRows(int rows, int minRowsPerTask, const std::function<void(int y0, int y1)>& fn);

// minRowsPerTask for rows of `rowLength` items such that a band holds at
// least about 64 Ki items: less work than that does not repay a thread.
int rowsPerTask(int rowLength);

// Marks the calling thread as background work: its parallelRows() bands run
// on threads of their own, never on the shared workers the interface thread
// uses. `yielding` (an auto-save, which nobody waits for) also lowers its
// priority, which the threads it starts inherit. Call first thing on the
// thread.
void runAsBackgroundThread(bool yielding = true);
bool isBackgroundThread();

// Forces every parallelRows() call to run inline (for differential tests
// and for callers that already run on a worker thread).
void setForceSingleThread(bool on);

// Number of bands a large job is split into (1 while single-threaded).
int parallelRowsThreads();

} // namespace vl
