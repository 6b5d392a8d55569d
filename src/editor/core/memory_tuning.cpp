// Re-executing with glibc's large-buffer settings (see memory_tuning.h).
#include "editor/core/memory_tuning.h"

#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>
#define VL_CAN_TUNE_ALLOCATOR 1
#endif

namespace vl {

namespace {

constexpr const char* kOptOut = "VL_MALLOC_TUNED";

// name=value pairs we add, unless the user's GLIBC_TUNABLES names them.
constexpr const char* kSettings[][2] = {
    {"glibc.malloc.hugetlb", "1"},
    {"glibc.malloc.mmap_threshold", "33554432"},
};

bool mentions(const std::string& tunables, const char* name)
{
    const std::string key = std::string(name) + "=";
    size_t at = 0;
    while ((at = tunables.find(key, at)) != std::string::npos) {
        if (at == 0 || tunables[at - 1] == ':')
            return true;
        at += key.size();
    }
    return false;
}

} // namespace

const char* tunedAllocatorSettings(const char* existing)
{
    static std::string value;
    value = existing ? existing : "";
    for (const auto& setting : kSettings) {
        if (mentions(value, setting[0]))
            continue;
        if (!value.empty())
            value += ':';
        value += std::string(setting[0]) + "=" + setting[1];
    }
    return value.c_str();
}

void ensureLargeBufferAllocator(char** argv)
{
#ifdef VL_CAN_TUNE_ALLOCATOR
    if (std::getenv(kOptOut) || !argv || !argv[0])
        return;
    // Marked before the exec: a child that cannot take the settings must not
    // loop.
    if (setenv(kOptOut, "1", 1) != 0)
        return;
    if (setenv("GLIBC_TUNABLES", tunedAllocatorSettings(std::getenv("GLIBC_TUNABLES")), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Still here: the exec failed; run with the default allocator.
#else
    (void)argv;
#endif
}

} // namespace vl
