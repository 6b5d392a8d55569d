// The tone rows: curves and levels (one table pass) against the memory
// floor, a 33-point look against ffmpeg's lut3d filter run as a process, and
// the live histogram of a 4000 x 3000 document against its 10 ms budget.
#pragma once

namespace vl::bench {

void registerToneBenchmarks();
// Prints the tone table; `copyBandwidth` as measured for the main table.
void printToneSummary(double copyBandwidth);

} // namespace vl::bench
