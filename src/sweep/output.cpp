#include "sweep/output.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "run/diagnostics.hpp"
#include "run/exit_status.hpp"
#include "run/platform.hpp"
#include "run/system_calls.hpp"
#include "sweep/interrupt.hpp"

namespace vaultmix::sweep {
namespace {

void to_stderr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::string shown(std::string name) {
    show_control_bytes_as_marks(name);
    return name;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether descriptor `stream` is the file `st` (a terminal or /dev/null
// shared with it is no collision).
bool stream_is(int stream, const struct stat& st) {
    struct stat s {};
    return !S_ISCHR(st.st_mode) && sys::fstat(stream, &s) == 0 && same_file(s, st);
}

// Whether the file called `name` exists and is `st`.
bool name_is(const std::string& name, const struct stat& st) {
    struct stat s {};
    return !name.empty() && sys::stat(name.c_str(), &s) == 0 && same_file(s, st);
}

// Whether `st` is /dev/null, which any number of outputs may share.
bool is_null_device(const struct stat& st) {
    return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
}

// The first collision of the CSV (the file `st`) with another of the
// run's files, or nullptr.
const char* collision(const OutputNames& n, const struct stat& st) {
    if (!n.output.empty()) {
        if (name_is(n.deck, st)) return "it is the deck";
        if (stream_is(STDOUT_FILENO, st)) return "it is standard output";
    }
    if (!n.plot.empty() && !is_null_device(st) && name_is(n.plot, st)) return "it is the plot file";
    // Standard error that is the CSV would put messages between its rows;
    // a pipe or terminal shared by both is the caller's choice.
    const bool on_stdout = n.output.empty();
    if ((on_stdout ? S_ISREG(st.st_mode) : true) && stream_is(STDERR_FILENO, st)) {
        return "it is standard error";
    }
    return nullptr;
}

// The first collision of the plot (the file `st`) with another of the run's
// files, or nullptr. Unlike the CSV's, a terminal is no excuse: a picture
// on it would bury the run's messages.
const char* plot_collision(const struct stat& st, const std::vector<std::string>& inputs, const char* input_word,
                           int csv_fd) {
    for (const std::string& input : inputs) {
        if (name_is(input, st)) return input_word;
    }
    if (is_null_device(st)) return nullptr;
    struct stat s {};
    if (csv_fd > STDOUT_FILENO && sys::fstat(csv_fd, &s) == 0 && same_file(s, st)) return "it is the CSV file";
    if (sys::fstat(STDOUT_FILENO, &s) == 0 && same_file(s, st)) return "it is standard output";
    if (sys::fstat(STDERR_FILENO, &s) == 0 && same_file(s, st)) return "it is standard error";
    return nullptr;
}

// The refusal: status 30 follows. A file this run created (`made`) goes
// again.
int refuse(int fd, const std::string& why, const OutputNames& n, const std::string& made) {
    if (fd > STDERR_FILENO) sys::close(fd);
    if (!made.empty()) sys::unlink(made.c_str());
    const std::string name = n.output.empty() ? "standard output" : shown(n.output);
    to_stderr("vaultmix-sweep: cannot " + std::string(n.output.empty() ? "write " : "open ") + name + ": " +
              why + "\n");
    return -1;
}

// Where the name `name` leads: itself, or the target of its symbolic links.
std::string resolved(const std::string& name) {
    char* real = sys::realpath(name.c_str(), nullptr);
    std::string r = real != nullptr ? real : name;
    std::free(real);
    return r;
}

// Opens the -o or plot file above the standard descriptors, so that no
// message lands in it when one of them is closed; `made` is set to the
// path of the file when this call created it (where a dangling symbolic
// link led, for one), else "".
int open_file(const std::string& name, std::string& made) {
    constexpr int FLAGS = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY;
    int opened = sys::open(name.c_str(), FLAGS | O_EXCL, 0666);
    bool created = opened >= 0;
    if (opened < 0 && errno == EEXIST) {
        struct stat st {};
        const bool dangling = sys::stat(name.c_str(), &st) != 0 && errno == ENOENT;
        opened = sys::open(name.c_str(), FLAGS, 0666);
        created = opened >= 0 && dangling;
    }
    const int err = errno;
    made = created ? resolved(name) : "";
    const int fd = opened < 0 ? -1 : sys::fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (opened >= 0 && opened != fd) {
        const int dup_err = errno;
        sys::close(opened);
        errno = dup_err;
        if (fd < 0 && !made.empty()) sys::unlink(made.c_str());
    } else if (opened < 0) {
        errno = err;
    }
    return fd;
}

}  // namespace

int open_output(const OutputNames& n, std::string* made_path) {
    int fd = STDOUT_FILENO;
    std::string made;
    if (!n.output.empty()) {
        fd = open_file(n.output, made);
        if (fd < 0) return refuse(-1, std::strerror(errno), n, "");
    }
    struct stat st {};
    if (sys::fstat(fd, &st) != 0) {
        return n.output.empty() ? fd : refuse(fd, std::strerror(errno), n, made);
    }
    // A file is this run's alone; a device (/dev/null) or pipe is shared.
    if (fd != STDOUT_FILENO && S_ISREG(st.st_mode) && sys::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        return refuse(fd, held ? "another run is writing it" : std::strerror(errno), n, made);
    }
    if (const char* why = collision(n, st)) {
        return refuse(fd, why, n, made);
    }
    if (made_path != nullptr) *made_path = made;
    return fd;
}

void drop_output(int fd, const std::string& made) {
    if (fd > STDERR_FILENO) sys::close(fd);
    if (!made.empty()) sys::unlink(made.c_str());
}

bool open_plot_file(const std::string& name, const std::vector<std::string>& inputs, const char* input_word,
                    int csv_fd, PlotFile& plot) {
    std::string made;
    const int fd = open_file(name, made);
    if (fd < 0) {
        plot.error = "cannot open " + name + ": " + std::strerror(errno) + "; no plot made";
        return true;
    }
    struct stat st {};
    const char* why = sys::fstat(fd, &st) != 0 ? "its kind cannot be told" : plot_collision(st, inputs, input_word, csv_fd);
    if (why == nullptr && S_ISREG(st.st_mode) && sys::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        why = errno == EWOULDBLOCK ? "another run is writing it" : "it cannot be locked";
    }
    if (why != nullptr) {
        sys::close(fd);
        if (!made.empty()) sys::unlink(made.c_str());
        to_stderr("vaultmix-sweep: cannot open " + shown(name) + ": " + why + "\n");
        return false;
    }
    plot.fd = fd;
    plot.created_path = made;
    return true;
}

Output::Output(int fd, std::string name) : fd_(fd), name_(std::move(name)), emptied_(fd == STDOUT_FILENO) {}

void Output::add(const std::string& text, std::uint64_t cases) {
    if (cases == 0) header_ = true;
    if (buffer_.empty() && text.size() >= WRITTEN_WHERE_THEY_LIE) {
        put(text.data(), text.size(), cases);
        return;
    }
    buffer_ += text;
    buffered_cases_ += cases;
    if (buffer_.size() >= (1u << 20)) flush();
}

void Output::flush() {
    put(buffer_.data(), buffer_.size(), buffered_cases_);
    buffer_.clear();
    buffered_cases_ = 0;
}

void Output::put(const char* rows, std::size_t size, std::uint64_t cases) {
    struct stat st {};
    const bool file = sys::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    if (!emptied_) {
        emptied_ = true;
        // An empty file is left as it is: emptying it again would cost
        // nothing here, but ext4 then writes the whole file back at the
        // close (its guard for files rewritten from the start).
        if (file && st.st_size != 0 && sys::ftruncate(fd_, 0) != 0) {
            fail("vaultmix-sweep: error writing " + shown(name_) + ": " + std::strerror(errno) + "\n");
        }
    }
    const off_t at = file ? sys::lseek(fd_, 0, SEEK_CUR) : -1;
    rows_in_flight(cases, at < 0 ? -1 : static_cast<long long>(at + static_cast<off_t>(size)));
    if (const int err = write_all(fd_, rows, size); err != 0) {
        if (err == EPIPE) {
            throw OutputFailure{0, "", true};
        }
        write_failed(err, rows, file ? at : -1);
    }
    lines_ += static_cast<std::uint64_t>(std::count(rows, rows + size, '\n'));
    rows_written();
}

// A write of `rows` from offset `at` (-1: not a file) failed with `err`: a
// file is cut back to the end of its last whole line, so that it stays a
// valid CSV, and the message says what it holds.
void Output::write_failed(int err, const char* rows, off_t at) {
    std::string text = "vaultmix-sweep: error writing " + shown(name_) + ": " + std::strerror(err);
    const off_t reached = at < 0 ? -1 : sys::lseek(fd_, 0, SEEK_CUR);
    if (reached >= at && at >= 0) {
        const std::size_t written = static_cast<std::size_t>(reached - at);
        const char* const end = std::find(std::make_reverse_iterator(rows + written),
                                          std::make_reverse_iterator(rows), '\n').base();
        const std::uint64_t lines = lines_ + static_cast<std::uint64_t>(std::count(rows, end, '\n'));
        if (sys::ftruncate(fd_, at + (end - rows)) == 0) {
            text += "; " + shown(name_) + " is cut back to its last whole row: it holds " + holds(lines);
        }
    }
    fail(text + "\n");
}

void Output::fail(std::string message) const { throw OutputFailure{STATUS_WRITE_FAILURE, std::move(message)}; }

// What an output of `lines` whole lines holds: "the header and N rows".
std::string Output::holds(std::uint64_t lines) const {
    const bool header = header_ && lines > 0;
    const std::uint64_t rows = lines - (header ? 1 : 0);
    return std::string(header ? "the header and " : "") + std::to_string(rows) +
           (rows == 1 ? " row" : " rows");
}

std::string Output::abandon() {
    std::string().swap(buffer_);
    buffered_cases_ = 0;
    if (fd_ == STDOUT_FILENO) return "standard output has " + holds(lines_);
    if (!closed_) sys::close(fd_);
    closed_ = true;
    if (!emptied_) {
        if (!made_.empty()) sys::unlink(made_.c_str());
        return shown(name_) + " is left as it was";
    }
    return shown(name_) + " holds " + holds(lines_);
}

void Output::close() {
    flush();
    closed_ = true;
    if (fd_ != STDOUT_FILENO && sys::close(fd_) != 0) {
        fail("vaultmix-sweep: error closing " + shown(name_) + ": " + std::strerror(errno) + "\n");
    }
}

}  // namespace vaultmix::sweep
