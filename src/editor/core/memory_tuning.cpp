// Large-buffer allocator settings (see memory_tuning.h).
#include "editor/core/memory_tuning.h"

#include <atomic>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#define VL_CAN_TUNE_ALLOCATOR 1
#endif

namespace vl {

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
std::atomic<bool> g_adviceOn{false};

} // namespace

void tuneLargeBufferAllocator()
{
#ifdef VL_CAN_TUNE_ALLOCATOR
    if (std::getenv("VL_MALLOC_TUNED"))
        return;
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Setting the threshold leaves trimming at 128 KB: every frame-sized
    // block freed at the top of the heap would go back to the kernel and
    // the next frame's be faulted in again, page by page. Keep up to 64 MB
    // of free heap for reuse.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    g_adviceOn.store(true, std::memory_order_relaxed);
#endif
}

std::pair<uintptr_t, uintptr_t> hugePageSpan(uintptr_t address, size_t size)
{
    if (address > UINTPTR_MAX - size)
        return {0, 0};
    const uintptr_t first = (address + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (address + size) & ~(kHugePage - 1);
    return end > first ? std::pair{first, end} : std::pair{first, first};
}

void adviseHugePages(void* block, size_t size)
{
#ifdef VL_CAN_TUNE_ALLOCATOR
    if (!block || size < kHugeAdviceMin || !g_adviceOn.load(std::memory_order_relaxed))
        return;
    const auto [first, end] = hugePageSpan(reinterpret_cast<uintptr_t>(block), size);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

} // namespace vl
