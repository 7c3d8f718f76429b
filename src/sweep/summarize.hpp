// vaultmix-sweep --summarize: the summary of a whole study from its CSV,
// given as the parts' files in any order or as one joined file. Every row
// carries its case index, the study's case count and the study's tag, so
// the files must hold each case of one study exactly once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "run/startup.hpp"
#include "sweep/output.hpp"
#include "sweep/statistics.hpp"

namespace vaultmix::sweep {

// The study's base deck as --deck names it: its values, which the rows'
// fixed values must equal, and its title, which the plot takes.
struct BaseDeck {
    std::string name;
    DeckValues values;
    std::string title;
};

// no_memory is the caller's: it catches std::bad_alloc.
enum class SummarizeEnd { done, refused, plot_failed, no_memory };

// Reads `files` and sets `text` to the summary the whole study's run prints
// (byte for byte). On an unreadable file, a line that is not a row, a case
// of another study, a case given twice or a case missing, returns refused
// with `error` naming the file, the line and the fault. With a `plot` name,
// then reads the files again in case order and draws the study's plot as
// its run would into `plot_file`, opened by open_plot_file (plot_failed
// and `error` when it cannot; `text` is whole). `bound` sets Wilks' bound;
// with `json`, sets it to the summary's JSON (summary_json), the bytes the
// whole study's run writes with the same settings. With `deck`, the plot
// is titled by its title, and a deck whose values differ from the rows'
// fixed ones (or a case file's study) is refused.
SummarizeEnd summarize_files(const std::vector<std::string>& files, const std::string& plot, PlotFile plot_file,
                             const BoundSettings& bound, std::string& text, std::string* json, std::string& error,
                             const BaseDeck* deck = nullptr);

}  // namespace vaultmix::sweep
