// Running the real binary in a scratch directory and collecting its bytes:
// report file, standard output, standard error and how the process ended.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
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

// The longest one wait of a test may last: far beyond what any run here
// takes on a loaded machine, far below the test's own time limit. A wait
// that reaches it fails the test, naming what it waited for, and kills the
// run it waited on.
inline constexpr int WAIT_BOUND_SECONDS = 300;

// The end of one bounded wait, from its start.
class Deadline {
public:
    Deadline() : end_(std::chrono::steady_clock::now() + std::chrono::seconds(WAIT_BOUND_SECONDS)) {}
    // Milliseconds left (0 once passed), as a poll timeout.
    int left_ms() const;
    bool passed() const { return left_ms() == 0; }

private:
    std::chrono::steady_clock::time_point end_;
};

// Reaps the child `pid`, waiting for its end at most WAIT_BOUND_SECONDS;
// past that the test fails naming `what`, and the child is killed and
// reaped. Returns the wait status; `usage` gets the child's resource use.
int wait_for_exit(pid_t pid, rusage& usage, const std::string& what);

// Runs `command` with /bin/sh -c, standard input from /dev/null, in a
// process group of its own, and waits for its end at most
// WAIT_BOUND_SECONDS: past that the test fails naming `what` (what the
// command does) and the whole group is killed. Returns the command's exit
// status, or -1 when a signal ended it.
int run_shell(const std::string& command, const std::string& what);

// Whether `program` is on PATH (command -v, through run_shell).
bool on_path(const std::string& program);

struct RunResult {
    int exit_status = -1;  // exit status, or -1 when killed by a signal
    int signal = 0;        // the signal that killed the process, else 0
    std::string out;       // standard output bytes
    std::string err;       // standard error bytes
    long max_rss_kib = 0;  // peak resident memory of the run
};

struct RunOptions {
    std::vector<std::string> prefix;  // command run in front of the binary (setpriv ...)
    bool stdout_closed = false;       // descriptor 1 is not open at all
    bool stdout_closed_pipe = false;  // standard output is a pipe whose reader is gone
    bool stdout_nonblocking = false;  // standard output is a non-blocking pipe
    int stdout_pipe_size = 0;         // pipe capacity in bytes, 0 for the default
    bool remove_working_dir = false;  // the working directory is gone before the run
    int ignored_signal = 0;           // a signal the run inherits as ignored
    long file_size_limit = -1;        // RLIMIT_FSIZE of the run in bytes, -1: unchanged
    long address_space_limit = -1;    // RLIMIT_AS of the run in bytes, -1: unchanged
    long stack_limit = -1;            // RLIMIT_STACK of the run in bytes, -1: unchanged
    std::string pwd;                  // PWD in the run's environment, if not empty
    std::vector<std::string> arguments; // given to the binary after its name
    std::string binary;               // the program run, "" for vaultmix
    std::string stdout_file;          // standard output opened on this file instead of a pipe
    bool stdout_append = false;       // ... for appending (>>), else truncated (>)
    std::string stderr_file;          // standard error opened on this file instead of a pipe
    bool stderr_append = false;       // ... for appending (2>>), else truncated (2>)
};

// A run started in the background. Nothing is read from its standard output
// until finish(), so a small pipe holds the run up once it is full; the
// waits are for events of the run, never for a time.
class Running {
public:
    Running(const std::string& dir, const RunOptions& options = {});
    ~Running();  // a run not finished is killed and reaped
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    pid_t pid() const { return pid_; }
    // Waits until the standard output holds at least `bytes` bytes, without
    // reading them. False when the run closed its standard error first, or
    // when the wait reached its bound (the test then fails).
    bool wait_for_output(std::size_t bytes = 1);
    // Waits until `ready` holds, checking it whenever the run writes to
    // standard error and at least every few milliseconds. False when the run
    // closed its standard error first, or when the wait reached its bound:
    // the test then fails naming `what` (what the run should come to) and
    // the run is killed.
    template <class Ready>
    bool wait_until(const std::string& what, Ready ready) {
        const Deadline deadline;
        while (!ready()) {
            if (!watch_stderr()) {
                return ready();
            }
            if (deadline.passed()) {
                give_up(what);
                return false;
            }
        }
        return true;
    }
    void signal(int sig);
    // Reads standard output and standard error to their ends and reaps the
    // run. A run that goes on past the bound fails the test and is killed.
    RunResult finish();

private:
    bool watch_stderr();  // one short wait on standard error; false at its end
    void give_up(const std::string& what);  // fails the test, kills the run

    pid_t pid_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    bool reaped_ = false;
    RunResult result_;
};

RunResult run_vaultmix(const std::string& dir, const RunOptions& options = {});

// The binary under test.
const char* vaultmix_binary();

// A deck in the usual four-line form.
std::string deck(const std::string& containment, const std::string& primary);

// The values of the reference deck (examples/reference) in the usual form.
std::string reference_deck();

// The bytes of a file ("" when it cannot be read).
std::string read_file(const std::string& path);

// The canonical form of an existing path.
std::string real_path(const std::string& p);

// The first line of a text, up to and including its line feed.
std::string first_line(const std::string& text);

// Standard error from the severe diagnostic on: a deck fault's locator line
// before it dropped.
std::string without_locator(const std::string& err);

// "" when equal, else where two transcripts first differ, for messages.
std::string first_difference(const std::string& actual, const std::string& expected);

// Whether gnuplot is on PATH (the sweep's plots need it).
bool has_gnuplot();

// A CSV's lines split at every comma (no quoting: the sweep writes none).
std::vector<std::vector<std::string>> csv_rows(const std::string& csv);

// A CSV cell's number; a failed expectation when the whole cell is not one.
double number(const std::string& cell);

// Splits report bytes into lines at CR LF (the CR LF not included).
std::vector<std::string> crlf_lines(const std::string& bytes);

// Whether this process may drop privileges to an unprivileged user with
// setpriv (root with setpriv on PATH).
bool can_run_unprivileged();
std::vector<std::string> unprivileged_prefix();

}  // namespace vaultmix::testing
