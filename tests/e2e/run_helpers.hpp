// Running the real binary in a scratch directory and collecting its bytes:
// report file, standard output, standard error and how the process ended.
#pragma once

#include <string>
#include <vector>

namespace vaultmix::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

struct RunResult {
    int exit_status = -1;  // exit status, or -1 when killed by a signal
    int signal = 0;        // the signal that killed the process, else 0
    std::string out;       // standard output bytes
    std::string err;       // standard error bytes
};

struct TimedSignal {
    int delay_ms;  // after the start of the run
    int signal;
};

struct RunOptions {
    std::vector<std::string> prefix;  // command run in front of the binary (setpriv ...)
    bool stdout_closed = false;       // descriptor 1 is not open at all
    bool stdout_closed_pipe = false;  // standard output is a pipe whose reader is gone
    int stdout_read_delay_ms = 0;     // when reading standard output starts; -1: never
    int stdout_pipe_size = 0;         // pipe capacity in bytes, 0 for the default
    bool remove_working_dir = false;  // the working directory is gone before the run
    int ignored_signal = 0;           // a signal the run inherits as ignored
    long file_size_limit = -1;        // RLIMIT_FSIZE of the run in bytes, -1: unchanged
    std::string pwd;                  // PWD in the run's environment, if not empty
    std::vector<TimedSignal> signals; // sent to the run while it goes
    std::vector<std::string> arguments; // given to the binary after its name
};

RunResult run_vaultmix(const std::string& dir, const RunOptions& options = {});

// A deck in the usual four-line form.
std::string deck(const std::string& containment, const std::string& primary);

// The reference deck and its variants that change one value.
std::string reference_deck();

// The bytes of a file ("" when it cannot be read).
std::string read_file(const std::string& path);

// "" when equal, else where two transcripts first differ, for messages.
std::string first_difference(const std::string& actual, const std::string& expected);

// Splits report bytes into lines at CR LF (the CR LF not included).
std::vector<std::string> crlf_lines(const std::string& bytes);

// Whether this process may drop privileges to an unprivileged user with
// setpriv (root with setpriv on PATH).
bool can_run_unprivileged();
std::vector<std::string> unprivileged_prefix();

}  // namespace vaultmix::testing
