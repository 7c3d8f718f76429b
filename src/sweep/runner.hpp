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

#include "sweep/plot_script.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {

struct Block {
    std::uint64_t first = 0;  // index of the block's first case
    std::uint64_t count = 0;
    std::string csv;          // the rows
    std::vector<PlotPoint> plot;  // the cases' points, when a plot is drawn
    std::uint64_t no_root = 0;
    std::uint64_t not_converged = 0;
    std::uint64_t outside = 0;            // converged or not, outside the model
    std::uint64_t converged_outside = 0;  // converged and outside the model
    std::vector<double> TFIN;   // converged cases inside the model, when figures are kept
    std::vector<double> PTFIN;
};

struct RunSettings {
    std::uint64_t first = 0;  // case range [first, last)
    std::uint64_t last = 0;
    unsigned threads = 1;
    const PlotFrame* plot = nullptr;  // fill Block::plot for this frame
    bool keep_figures = false;  // fill Block::TFIN and PTFIN
};

// Calls `deliver` on the calling thread for each block in case order.
void run_cases(const Study& study, const RunSettings& settings,
               const std::function<void(const Block&)>& deliver);

}  // namespace vaultmix::sweep
