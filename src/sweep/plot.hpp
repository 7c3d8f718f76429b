// The study's picture through gnuplot, fed commands and data on a pipe:
// final pressure against the first varied value (one curve per value of
// the second), final temperature on the second axis, cases outside the
// model ringed. The data streams into gnuplot as the rows come, so the
// program keeps none of it.
#pragma once

#include <string>
#include <sys/types.h>

#include "sweep/study.hpp"

namespace vaultmix::sweep {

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
    // Ends the data, sends the drawing commands given and waits for gnuplot.
    // Returns ok().
    bool finish_with(const std::string& commands);

private:
    void send(const std::string& text);

    const Study& study_;
    std::string svg_;
    std::string error_;
    int fd_ = -1;
    pid_t pid_ = -1;
};

}  // namespace vaultmix::sweep
