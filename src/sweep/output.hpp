// Where the CSV and the plot go: standard output or the -o file, and the
// --plot file. Opening checks every collision before a byte is written (the
// deck, the plot, standard output or standard error being the same file,
// another run writing it), and an existing file is emptied only when the
// first bytes are written, so that nothing that fails before them touches
// it. The rows written whole are counted for the interrupt line, and a CSV
// file whose write fails is cut back to its last whole row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vaultmix::sweep {

struct OutputNames {
    std::string output;  // -o FILE, "" for standard output
    std::string deck;
    std::string plot;    // "" for no plot
};

// Opens the CSV's descriptor after its checks: the -o file is opened
// without truncation and locked for this run. Returns the descriptor, or -1
// after the reason on standard error (exit status STATUS_OPEN_FAILURE).
// With `made`, sets it to the path of the -o file when this call created
// it (where a dangling symbolic link led, for one), else "".
int open_output(const OutputNames& names, std::string* made = nullptr);

// Closes the CSV's descriptor `fd` of a run that ends before its first row,
// removing the file the run made (`made`, "" for none).
void drop_output(int fd, const std::string& made);

// The plot file as opened for a run: not emptied yet (the plot does that
// when gnuplot has started), or not opened and why.
struct PlotFile {
    int fd = -1;           // -1: not opened, `error` says why
    std::string created_path;  // the file this run made, "" when it was there
    std::string error;
};

// Opens the plot file `name` for writing, created but never emptied here,
// and refuses it when it is one of `inputs` (the deck, or the CSV files
// --summarize reads; any spelling, symbolic or hard link; `input_word`
// names them), the CSV (descriptor `csv_fd`, -1 for none), standard output
// or standard error (/dev/null excepted), or another run's. A refusal is
// said on standard error and returns false (exit status
// STATUS_OPEN_FAILURE); a file that cannot be opened is no refusal: true,
// with `plot.error` set (the run goes on without its plot).
bool open_plot_file(const std::string& name, const std::vector<std::string>& inputs, const char* input_word,
                    int csv_fd, PlotFile& plot);

// Why the CSV could not be written: the program ends with `status` after
// `message` on standard error ("" when there is nothing to say).
struct OutputFailure {
    int status;
    std::string message;
    bool reader_gone = false;  // EPIPE: the reader has all it wants (| head), status 0
};

// Buffered writes of the CSV. A failed write, emptying or close throws
// OutputFailure with status STATUS_WRITE_FAILURE (a file cut back to its
// last whole row, the message saying how many rows it holds); a reader
// that has gone (EPIPE) throws it with status 0 and no message.
class Output {
public:
    Output(int fd, std::string name);
    // Appends rows of `cases` cases (0 for the header line).
    void add(const std::string& text, std::uint64_t cases);
    void flush();
    void close();
    int descriptor() const { return fd_; }
    // Tells the Output that this run made the -o file, at `path`.
    void made_here(std::string path) { made_ = std::move(path); }
    // Ends a run that cannot go on: the rows not written yet are dropped, a
    // file not written yet is left as it was (removed when this run made
    // it). Returns what the output holds, for the message.
    std::string abandon();

    // Rows of at least this many bytes that find the buffer empty are
    // written from where they lie, without a copy.
    static constexpr std::size_t WRITTEN_WHERE_THEY_LIE = 256u << 10;

private:
    void put(const char* rows, std::size_t size, std::uint64_t cases);
    [[noreturn]] void write_failed(int err, const char* rows, off_t at);
    [[noreturn]] void fail(std::string message) const;
    std::string holds(std::uint64_t lines) const;

    int fd_;
    std::string name_;
    std::string buffer_;
    std::uint64_t buffered_cases_ = 0;
    bool emptied_ = false;  // an existing file is emptied at the first write
    bool header_ = false;   // the header line is among the lines given
    std::string made_;      // the -o file this run made, "" when it was there
    bool closed_ = false;
    std::uint64_t lines_ = 0;  // whole lines written
};

}  // namespace vaultmix::sweep
