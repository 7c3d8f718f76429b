// Runs a range of a study's cases on worker threads. Workers take blocks of
// consecutive cases and turn each into its CSV text (and plot data); the
// calling thread receives the blocks strictly in case order. At most a
// fixed window of blocks exists at any time, sized in bytes: the pending
// rows take at most PENDING_BYTES whatever the number of cases or threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/property_set.hpp"
#include "sweep/plot_script.hpp"
#include "sweep/study.hpp"
#include "sweep/summary.hpp"

namespace vaultmix::sweep {

struct Block {
    std::uint64_t first = 0;  // index of the block's first case
    std::uint64_t count = 0;
    std::string csv;          // the rows
    std::vector<PlotPoint> plot;  // the cases' points, when a plot is drawn
    Share summary;                // the block's share of the summary
    std::string notes;            // per-case lines for standard error (a solve's summary)
    std::uint64_t solutions[3] = {};  // a solve's cases by Solution
    std::uint64_t model_runs = 0;     // a solve's model runs
};

// The bound on the rows, plot lines and kept figures that exist at once,
// computed or waiting for their turn, counting each case at CASE_BYTES: a
// row with every number in its longest shortest form, its plot line and
// figures, twice over for a string's growth, with room for more columns.
inline constexpr std::uint64_t PENDING_BYTES = 32ull << 20;
inline constexpr std::uint64_t CASE_BYTES = 1024;

// The number of cases in one block on `threads` threads for `total` cases:
// enough blocks to spread a short study over every thread, each at most
// 2048 cases, and all the blocks that can exist at once within
// PENDING_BYTES.
std::uint64_t block_size(std::uint64_t total, unsigned threads);

// How many blocks can exist at once on `threads` threads: the window's
// slots and one being computed by each thread.
std::uint64_t blocks_alive(unsigned threads);

struct RunSettings {
    std::uint64_t first = 0;  // case range [first, last)
    std::uint64_t last = 0;
    unsigned threads = 1;
    const PlotFrame* plot = nullptr;  // fill Block::plot for this frame
    PropertySet properties = PropertySet::fits;  // every case's property set
    SummaryShape summary;     // the whole study's, for Block::summary and the CSV's case columns
    // When set, called for each case (index, values, these settings, the
    // rows' end from row_end) on a worker thread in place of the plain run,
    // to fill the block's rows, plot points and notes itself.
    std::function<void(std::uint64_t, const DeckValues&, const RunSettings&, const std::string&, Block&)> each_case;
};

// Calls `deliver` on the calling thread for each block in case order.
// Starts as many of the threads as the system gives, and runs on the
// calling thread alone when it gives none; `started` is told how many
// threads run the cases (0: the calling thread) and, when fewer than asked,
// why, before the first block. The workers hold back the signals that are
// sent to the process, so a handler runs on the calling thread.
void run_cases(const Study& study, const RunSettings& settings,
               const std::function<void(const Block&)>& deliver,
               const std::function<void(unsigned started, const char* why)>& started = {});

}  // namespace vaultmix::sweep
