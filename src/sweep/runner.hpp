// Runs a range of a study's cases on worker threads. Workers take blocks of
// consecutive cases and turn each into its CSV text (and plot data); the
// calling thread receives the blocks strictly in case order. At most a
// fixed window of blocks exists at any time, so memory does not grow with
// the number of cases.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sweep/study.hpp"
#include "sweep/summary.hpp"

namespace vaultmix::sweep {

struct Block {
    std::uint64_t first = 0;  // index of the block's first case
    std::uint64_t count = 0;
    std::string csv;          // the rows
    std::string plot;         // "x PTFIN/1e6 TFIN outside" lines, groups apart by two blank lines
    Share summary;            // the block's share of the summary
};

struct RunSettings {
    std::uint64_t first = 0;  // case range [first, last)
    std::uint64_t last = 0;
    unsigned threads = 1;
    bool plot_data = false;   // fill Block::plot
    SummaryShape summary;     // the whole study's, for Block::summary and the CSV's case columns
};

// Calls `deliver` on the calling thread for each block in case order.
void run_cases(const Study& study, const RunSettings& settings,
               const std::function<void(const Block&)>& deliver);

}  // namespace vaultmix::sweep
