// Allocator settings for an editor that lives on large pixel buffers.
//
// A 4000 x 3000 layer is 48 MB; glibc serves every block that large with a
// fresh mmap, so each new surface, layer copy or stroke backup costs one page
// fault per 4 KB when it is first written. On virtual machines a fault costs
// tens of microseconds: the first write of a 48 MB copy took 250-300 ms here.
// Asking glibc to back such blocks with transparent huge pages (one fault per
// 2 MB), and to keep frame-sized surfaces (up to 32 MB) on its heap for
// reuse, takes that to 10-15 ms. glibc reads these settings only at process
// start, from GLIBC_TUNABLES, so the process re-executes itself once with
// them set.
#pragma once

namespace vl {

// Call first thing in main(). Returns only when the process already runs with
// the settings, when they do not apply (not glibc, not Linux), when the user
// opted out (VL_MALLOC_TUNED set to anything), or when re-executing failed; in
// every case the program simply goes on.
void ensureLargeBufferAllocator(char** argv);

// The GLIBC_TUNABLES value with our settings added to `existing`; settings
// the user already gave are kept as given.
const char* tunedAllocatorSettings(const char* existing);

} // namespace vl
