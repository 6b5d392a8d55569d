// Allocator settings for an editor that lives on large pixel buffers.
//
// glibc serves every block above its mmap threshold (128 KB at first) with a
// fresh mapping, so each new frame-sized surface is faulted in page by page
// when first written and given back when freed. Raising the threshold to
// 32 MB keeps such surfaces on the heap for reuse, and freed heap is kept
// (up to 64 MB) rather than given back at once. Blocks of several
// megabytes are moreover backed by transparent huge pages (one fault per
// 2 MB instead of one per 4 KB): the executable's allocator entry points ask
// for them through adviseHugePages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace vl {

// Call first thing in main(). Does nothing when the user opted out
// (VL_MALLOC_TUNED set to anything) or off glibc on Linux; then
// adviseHugePages does nothing either.
void tuneLargeBufferAllocator();

// Blocks from this size on are worth huge pages.
constexpr size_t kHugeAdviceMin = size_t(4) << 20;

// The whole 2 MB pages inside [address, address + size): first and end
// addresses, equal when there is none.
std::pair<uintptr_t, uintptr_t> hugePageSpan(uintptr_t address, size_t size);

// Asks the kernel to back the whole 2 MB pages of a block of at least
// kHugeAdviceMin bytes with huge pages, once tuneLargeBufferAllocator ran.
void adviseHugePages(void* block, size_t size);

} // namespace vl
