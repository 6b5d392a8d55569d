// The allocator settings the editor starts with.
#include "editor/core/memory_tuning.h"

#include <gtest/gtest.h>

#include <string>

TEST(MemoryTuning, AddsItsSettingsAndKeepsTheUsers)
{
    struct Case {
        const char* existing;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432"},
        {"", "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432"},
        // The user's own choice of a setting wins.
        {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0:glibc.malloc.mmap_threshold=33554432"},
        {"glibc.malloc.check=3:glibc.malloc.mmap_threshold=65536",
         "glibc.malloc.check=3:glibc.malloc.mmap_threshold=65536:glibc.malloc.hugetlb=1"},
        // A longer name that merely ends like ours is not ours.
        {"x.glibc.malloc.hugetlb=0", "x.glibc.malloc.hugetlb=0:glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(vl::tunedAllocatorSettings(c.existing)), c.expected) << (c.existing ? c.existing : "null");
}
