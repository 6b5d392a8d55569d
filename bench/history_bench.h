// The history's cost on a large document: 20 recorded steps on a 4000 x 3000
// document of ten layers, each step changing one layer. Prints the time of
// pushHistory and of an undo, and the pixel memory the history holds beside
// what whole-document copies per entry would need.
#pragma once

namespace vl::bench {

// Runs the scenario and prints its table; call after the other rows.
void runHistoryBench();

} // namespace vl::bench
