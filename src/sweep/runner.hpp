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

#include "model/property_set.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {

struct Block {
    std::uint64_t first = 0;  // index of the block's first case
    std::uint64_t count = 0;
    std::string csv;          // the rows
    std::string plot;         // "x PTFIN/1e6 TFIN outside" lines, groups apart by two blank lines
    std::uint64_t no_root = 0;
    std::uint64_t not_converged = 0;
    std::uint64_t outside = 0;            // converged or not, outside the model
    std::uint64_t converged_outside = 0;  // converged and outside the model
    std::vector<double> TFIN;   // converged cases inside the model, when figures are kept
    std::vector<double> PTFIN;
    std::string notes;  // per-case lines for standard error (a solve's summary)
    std::uint64_t solutions[3] = {};  // a solve's cases by Solution
    std::uint64_t model_runs = 0;     // a solve's model runs
};

struct RunSettings {
    std::uint64_t first = 0;  // case range [first, last)
    std::uint64_t last = 0;
    unsigned threads = 1;
    bool plot_data = false;   // fill Block::plot
    bool keep_figures = false;  // fill Block::TFIN and PTFIN
    // When set, called for each case (index, values) on a worker thread in
    // place of the plain run, to fill the block's rows and notes itself.
    std::function<void(std::uint64_t, const DeckValues&, Block&)> each_case;
    PropertySet properties = PropertySet::fits;  // every case's property set
};

// Calls `deliver` on the calling thread for each block in case order.
void run_cases(const Study& study, const RunSettings& settings,
               const std::function<void(const Block&)>& deliver);

}  // namespace vaultmix::sweep
