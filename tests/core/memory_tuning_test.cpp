// The allocator settings the editor starts with.
#include "editor/core/memory_tuning.h"
#include "editor/core/zero_surface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr uintptr_t MB = uintptr_t(1) << 20;

TEST(MemoryTuning, HugePageSpanIsTheWholeTwoMegabytePagesInside)
{
    struct Case {
        uintptr_t address;
        size_t size;
        uintptr_t first, end;
    };
    const Case cases[] = {
        {2 * MB, 4 * MB, 2 * MB, 6 * MB},             // aligned both ends
        {2 * MB + 16, 4 * MB, 4 * MB, 6 * MB},        // a header before the pixels
        {2 * MB + 16, 4 * MB - 32, 4 * MB, 4 * MB},   // no whole page inside
        {1 * MB, 1 * MB, 2 * MB, 2 * MB},             // ends on a boundary, starts off it
        {UINTPTR_MAX - MB, 4 * MB, 0, 0},             // would wrap around
    };
    for (const Case& c : cases) {
        const auto [first, end] = vl::hugePageSpan(c.address, c.size);
        EXPECT_EQ(first, c.first) << c.address << "+" << c.size;
        EXPECT_EQ(end, c.end) << c.address << "+" << c.size;
    }
}

#if defined(__linux__) && defined(__GLIBC__)
std::string thpMode()
{
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(f, line);
    return line;
}

// AnonHugePages of the mapping that starts at `start`, in kB.
long anonHugeKb(uintptr_t start)
{
    std::ifstream f("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(f, line)) {
        uintptr_t lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2 && line.find(':') > line.find(' ')) {
            inside = lo <= start && start < hi;
            continue;
        }
        if (inside && line.rfind("AnonHugePages:", 0) == 0)
            return std::strtol(line.c_str() + 14, nullptr, 10);
    }
    return -1;
}

TEST(MemoryTuning, AdvisedBlocksAreBackedByHugePages)
{
    if (thpMode().find("[never]") != std::string::npos || thpMode().empty())
        GTEST_SKIP() << "transparent huge pages are off on this machine";
    if (std::getenv("VL_MALLOC_TUNED"))
        GTEST_SKIP() << "the allocator settings were turned off (VL_MALLOC_TUNED)";
    const size_t size = 16 * MB;
    void* raw = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(raw, MAP_FAILED);
    vl::tuneLargeBufferAllocator();
    vl::adviseHugePages(raw, size);
    std::memset(raw, 1, size);
    const auto [first, end] = vl::hugePageSpan(reinterpret_cast<uintptr_t>(raw), size);
    ASSERT_GT(end, first);
    // The kernel may fall back to small pages when memory is fragmented;
    // most of the span must still be huge.
    EXPECT_GE(anonHugeKb(first), long((end - first) / 1024 / 2));
    munmap(raw, size);
}

TEST(MemoryTuning, FramesAreOnHugePagesAndLayersOnSmallOnes)
{
    if (thpMode().find("[never]") != std::string::npos || thpMode().empty())
        GTEST_SKIP() << "transparent huge pages are off on this machine";
    // A frame is written whole: huge pages. A layer is painted in places:
    // small pages, so a dab backs a few kilobytes, not 2 MB.
    QImage frame = vl::frameSurface(2048, 2048);
    QImage layer = vl::zeroSurface(2048, 2048);
    ASSERT_FALSE(frame.isNull());
    ASSERT_FALSE(layer.isNull());
    EXPECT_EQ(frame.pixel(100, 100), 0u);
    frame.fill(0xff336699u);
    layer.fill(0xff336699u);
    const auto at = [](const QImage& image) { return reinterpret_cast<uintptr_t>(image.constBits()); };
    EXPECT_GE(anonHugeKb(at(frame)), 8 * 1024); // most of its 16 MB
    if (thpMode().find("[madvise]") != std::string::npos) // "always" would give the layer huge pages too
        EXPECT_EQ(anonHugeKb(at(layer)), 0);
}
#endif

} // namespace
