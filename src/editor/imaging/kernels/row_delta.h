// The "up" row delta of PNG and of the stored surfaces: each byte minus
// the byte above it, and back. Plain loops over locals that do not alias,
// so they vectorise (a loop reading its bounds through a reference reloads
// them after every byte it stores).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vl {

// out[i] = row[i] - above[i] for n bytes.
inline void subtractRowAbove(uint8_t* __restrict out, const uint8_t* __restrict row, const uint8_t* __restrict above,
                             size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = uint8_t(row[i] - above[i]);
}

// row[i] += above[i] for n bytes (row and above do not overlap).
inline void addRowAbove(uint8_t* __restrict row, const uint8_t* __restrict above, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        row[i] = uint8_t(row[i] + above[i]);
}

} // namespace vl
