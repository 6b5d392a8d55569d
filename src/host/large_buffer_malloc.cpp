// Large blocks on transparent huge pages.
//
// A 4000 x 3000 layer is 48 MB. Backed by 4 KB pages, its first write costs
// one page fault per page, tens of microseconds each on virtual machines:
// 250-300 ms for one fresh layer copy. Backed by 2 MB pages it costs a
// fortieth of that. The kernel gives huge pages to ranges that ask for them
// (madvise), so the allocator entry points of this executable, which every
// library's calls reach, pass to glibc's and then ask for huge pages on the
// whole 2 MB pages of each large block.
#include "editor/core/memory_tuning.h"

#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size)
{
    void* block = __libc_malloc(size);
    vl::adviseHugePages(block, size);
    return block;
}

void* calloc(size_t count, size_t size)
{
    void* block = __libc_calloc(count, size);
    if (block && size && count <= static_cast<size_t>(-1) / size)
        vl::adviseHugePages(block, count * size);
    return block;
}

void* realloc(void* block, size_t size)
{
    void* moved = __libc_realloc(block, size);
    vl::adviseHugePages(moved, size);
    return moved;
}
}
