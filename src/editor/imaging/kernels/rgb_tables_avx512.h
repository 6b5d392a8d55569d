// AVX-512 (VBMI) lookup of three channel tables over opaque pixels; see the
// source for how. Not for direct use: applyChannelTables picks it when the
// processor has it.
#pragma once

#include <cstdint>

namespace vl::detail {

// True when this processor runs mapOpaqueTablesAvx512 and it is allowed.
bool haveAvx512Tables();
// Allows or forbids the AVX-512 path (differential tests of the other one).
void allowAvx512Tables(bool allowed);

// Maps px[0..n) in place through the tables, sixteen pixels at a time, for
// as long as every pixel of a group is opaque; returns n, a multiple of 16
// (0 when the first group holds a pixel that is not opaque).
int mapOpaqueTablesAvx512(uint32_t* px, int count, const uint8_t* red, const uint8_t* green, const uint8_t* blue);

} // namespace vl::detail
