// The study's picture through gnuplot, fed commands and data on a pipe:
// final pressure against the first varied value (one curve per value of
// the second), final temperature on the second axis, cases outside the
// model ringed. The data streams into gnuplot as the rows come, so the
// program keeps none of it.
#pragma once

#include <string>
#include <sys/types.h>

#include "model/search.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {

// Appends case i's line of plot data, "x PTFIN/1e6 TFIN outside", after
// two blank lines when it starts a grid's next curve (unless i is `first`,
// the first case plotted). Cases without a final state have NaN figures.
void append_plot_line(std::string& out, const Study& study, std::uint64_t first, std::uint64_t i,
                      const DeckValues& d, SearchEnd end, bool physical, double TFIN, double PTFIN);

class Plot {
public:
    // Starts gnuplot writing `svg`. On failure error() tells why.
    Plot(const std::string& svg, const Study& study);
    ~Plot();
    Plot(const Plot&) = delete;
    Plot& operator=(const Plot&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Plot lines from the runner's blocks, in case order.
    void data(const std::string& lines);
    // Ends the data, draws cases [first, last) and waits for gnuplot.
    // Returns ok().
    bool finish(std::uint64_t first, std::uint64_t last);

private:
    void send(const std::string& text);

    const Study& study_;
    std::string svg_;
    std::string error_;
    int fd_ = -1;
    pid_t pid_ = -1;
};

}  // namespace vaultmix::sweep
