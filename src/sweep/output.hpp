// Where the CSV goes: standard output or the -o file. Opening checks every
// collision before a byte is written (the deck, the plot, standard output
// or standard error being the same file, another run writing it), and an
// existing -o file is emptied only when the first rows are written, so that
// nothing that fails before them touches it. The rows written whole are
// counted for the interrupt line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vaultmix::sweep {

struct OutputNames {
    std::string output;  // -o FILE, "" for standard output
    std::string deck;
    std::string plot;    // "" for no plot
};

// Opens the CSV's descriptor after its checks: the -o file is opened
// without truncation and locked for this run. Returns the descriptor, or -1
// after the reason on standard error (exit status STATUS_OPEN_FAILURE).
int open_output(const OutputNames& names);

// Buffered writes of the CSV; a failed write ends the program with status
// STATUS_WRITE_FAILURE, a reader that has gone (EPIPE) with the status that
// the hook set by on_reader_gone returns (0 without one).
class Output {
public:
    Output(int fd, std::string name);
    // What ends the program when the CSV's reader has gone (| head): the
    // hook says so where it must and returns the exit status.
    void on_reader_gone(std::function<int()> hook) { reader_gone_ = std::move(hook); }
    // Appends rows of `cases` cases (0 for the header).
    void add(const std::string& text, std::uint64_t cases);
    void flush();
    void close();

    // Rows of at least this many bytes that find the buffer empty are
    // written from where they lie, without a copy.
    static constexpr std::size_t WRITTEN_WHERE_THEY_LIE = 256u << 10;

private:
    void put(const char* rows, std::size_t size, std::uint64_t cases);

    int fd_;
    std::string name_;
    std::string buffer_;
    std::uint64_t buffered_cases_ = 0;
    bool emptied_ = false;  // an existing file is emptied at the first write
    std::function<int()> reader_gone_;
};

}  // namespace vaultmix::sweep
