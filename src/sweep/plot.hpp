// The study's picture: gnuplot started on two pipes, fed the commands and
// the cases as they come (the program keeps none of them), writing the
// picture into the second pipe, which a thread of this program copies into
// the plot file (opened after its checks by open_plot_file), every write
// checked.
#pragma once

#include <string>
#include <sys/types.h>
#include <thread>

#include "sweep/output.hpp"
#include "sweep/plot_script.hpp"

namespace vaultmix::sweep {

class Plot {
public:
    // Starts gnuplot for the plot file `opened` (which the Plot owns from
    // here), called `file`, in the format its name asks for; an old file is
    // emptied only when the picture's first bytes come. On failure error()
    // says why, and a file this run created goes again. Throws only
    // std::bad_alloc, with gnuplot ended.
    Plot(const std::string& file, PlotFile opened, PlotFrame frame);
    ~Plot();
    Plot(const Plot&) = delete;
    Plot& operator=(const Plot&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // The cases in case order; a new curve starts where the group value changes.
    void add(const PlotPoint& p);
    // Draws the cases given (with none, a frame that says so), with what
    // only the study's end knows (`marks`, read by a Monte Carlo study's
    // picture), waits for gnuplot and closes the file. Returns ok(): true
    // only when the file holds the whole picture.
    bool finish(const PlotMarks& marks = {});
    // Ends gnuplot without a picture: a file this run created goes again
    // unless the picture had begun; an old one is as it was unless it had.
    void abandon();

private:
    void start_gnuplot(const std::string& terminal_name);
    void send(const std::string& text);
    void copy_picture();
    void end_gnuplot();
    void remove_unwritten();

    PlotFrame frame_;
    PlotTally tally_;
    std::string file_;
    std::string error_;
    // What failed in the copying thread, which writes it alone; read after
    // the thread ends.
    enum class CopyStep { read, empty, write };
    struct CopyFailure {
        CopyStep step = CopyStep::read;
        int err = 0;  // 0: nothing failed
    };
    CopyFailure copy_failure_;
    bool written_ = false;  // the picture has begun (set by the copying thread)
    std::string made_;      // the file this run made, "" when it was there
    std::string data_;        // data lines not sent yet
    int file_fd_ = -1;
    int to_gnuplot_ = -1;
    int from_gnuplot_ = -1;
    pid_t pid_ = -1;
    int status_ = 0;  // gnuplot's wait status
    std::thread copier_;
};

}  // namespace vaultmix::sweep
