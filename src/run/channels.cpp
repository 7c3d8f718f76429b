// Channels on Linux file descriptors. Opening never truncates; the report
// file is cut right after the first record the run writes, so an old report
// keeps its content until then. A lock keeps a second run from writing the
// same files at the same time.
#include "run/channels.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run/diagnostics.hpp"
#include "run/platform.hpp"
#include "run/system_calls.hpp"
#include "run/traceback.hpp"

namespace vaultmix {
namespace {

using Channel = ChannelFile;  // an open channel, by its short name here
constexpr std::size_t MAX_NAME = MAX_CHANNEL_NAME;

// Throws the severe diagnostic `number` about the channel, after the lines
// `preface` (each ending in CR LF; nullptr for none). Out of line, so that
// fail() stays one call wherever it is inlined, and a traceback shows the
// same rows as it always has.
[[noreturn, gnu::noinline]] void throw_failure(const Channel& ch, int number, const std::string* preface) {
    SevereFailure failure{number, ch.number, ch.name, ch.saved_errno, ch.note, preface != nullptr ? *preface : "", {}};
    if (ch.voice == nullptr || ch.voice->traceback) {
        append_traceback(failure.traceback);  // taken here: no frame of its own between the fault and the table
    }
    throw failure;
}

[[noreturn]] void fail(Channel& ch, int number) { throw_failure(ch, number, nullptr); }

[[noreturn]] void fail_open(Channel& ch, int err) {
    bool with_os_line;
    const int number = diagnostic_for_open_error(err, with_os_line);
    if (with_os_line) {
        ch.saved_errno = err;
    }
    fail(ch, number);
}

// Takes the exclusive (or shared) lock without waiting; fails the open
// with the lock's error otherwise.
void lock_or_fail(Channel& ch, int fd, int how) {
    if (sys::flock(fd, how | LOCK_NB) != 0) {
        ch.saved_errno = errno;
        sys::close(fd);
        fail(ch, DIAG_OPEN_FAILURE);
    }
}

// The working directory as the user named it: $PWD when it is absolute and
// names this very directory (a path through a link stays as it is), else
// the system's own name for it.
bool working_directory(std::string& path) {
    const char* pwd = std::getenv("PWD");
    struct stat named {}, here {};
    if (pwd != nullptr && pwd[0] == '/' && sys::stat(pwd, &named) == 0 && sys::stat(".", &here) == 0 &&
        named.st_dev == here.st_dev && named.st_ino == here.st_ino) {
        path = pwd;
        return true;
    }
    char cwd[PATH_MAX];
    if (sys::getcwd(cwd, sizeof cwd) == nullptr) {
        return false;
    }
    path = cwd;
    return true;
}

// The channel's file name: the absolute path from the working directory
// (an absolute name as it is) when it fits in 256 characters, else the name
// itself.
void set_file_name(Channel& ch, std::string_view plain) {
    std::string path;
    if (plain.starts_with('/')) {
        path = plain;
    } else if (working_directory(path)) {
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        path += plain;
    }
    if (path.empty() || path.size() > MAX_NAME) {
        path.assign(plain.substr(0, MAX_NAME));
    }
    show_control_bytes_as_marks(path);  // a line feed in a directory name
    std::memcpy(ch.name, path.data(), path.size());
    ch.name[path.size()] = '\0';
}

// Waits until `fd` is ready for `events`; false if poll fails otherwise
// than by an interrupt.
bool wait_for(int fd, short events) {
    pollfd p{fd, events, 0};
    for (;;) {
        if (sys::poll(&p, 1, -1) >= 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

// A named pipe as the deck is opened for reading only: opened read-write,
// the run would be a writer of its own pipe and never see its end. The open
// does not wait, so that the lock is taken at once; a reader opened while
// the pipe has no writer reports neither input nor a hang-up until a writer
// has come, so poll then waits for the writer, however late it comes.
int open_deck_pipe(Channel& ch, const std::string& relative) {
    const int fd = sys::open(relative.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        fail_open(ch, errno);
    }
    lock_or_fail(ch, fd, LOCK_EX);
    if (!wait_for(fd, POLLIN)) {
        const int err = errno;
        sys::close(fd);
        fail_open(ch, err);
    }
    sys::fcntl(fd, F_SETFL, sys::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A named pipe as the report file is opened for writing only: opened
// read-write, the run would write into its own pipe with nobody reading. The
// open waits until a reader comes; the deck's lock already keeps a second
// run in this directory out meanwhile.
int open_report_pipe(Channel& ch, const std::string& relative) {
    int fd;
    do {
        fd = sys::open(relative.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail_open(ch, errno);
    }
    lock_or_fail(ch, fd, LOCK_EX);
    return fd;
}

// Standard output or standard error that is the report file itself would
// write the console lines or warnings into the report.
bool is_stream(int stream, const struct stat& st) {
    struct stat out {};
    return !S_ISCHR(st.st_mode) && sys::fstat(stream, &out) == 0 && out.st_dev == st.st_dev &&
           out.st_ino == st.st_ino;
}

constexpr char STDOUT_IS_REPORT[] = "standard output is the report file";
constexpr char STDERR_IS_REPORT[] = "standard error is the report file";

// A report file that is standard output or standard error itself is
// refused before anything is written.
void refuse_standard_streams(Channel& ch, int fd, const struct stat& st) {
    if (ch.number == DECK_CHANNEL) {
        return;
    }
    ch.note = is_stream(STDOUT_FILENO, st)   ? STDOUT_IS_REPORT
              : is_stream(STDERR_FILENO, st) ? STDERR_IS_REPORT
                                             : nullptr;
    if (ch.note != nullptr) {
        sys::close(fd);
        fail(ch, DIAG_OPEN_FAILURE);
    }
}

// Opens a named pipe as the channel's file.
int open_pipe(Channel& ch, const char* name) {
    const int fd = ch.number == DECK_CHANNEL ? open_deck_pipe(ch, name) : open_report_pipe(ch, name);
    struct stat st {};
    if (sys::fstat(fd, &st) == 0) {
        refuse_standard_streams(ch, fd, st);
    }
    return fd;
}

// Opens a file that is no named pipe: read-write, read-only when writing
// is refused, locked.
int open_file(Channel& ch, const char* name) {
    constexpr int common = O_CREAT | O_CLOEXEC | O_NOCTTY;
    int fd = sys::open(name, O_RDWR | common, 0666);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        fd = sys::open(name, O_RDONLY | common, 0666);
        ch.read_only = fd >= 0;
    }
    if (fd < 0) {
        fail_open(ch, errno);
    }
    lock_or_fail(ch, fd, ch.read_only ? LOCK_SH : LOCK_EX);
    struct stat st {};
    const bool known = sys::fstat(fd, &st) == 0;
    if (known) {
        refuse_standard_streams(ch, fd, st);
    }
    ch.disk_file = known && S_ISREG(st.st_mode);
    ch.cut_pending = ch.disk_file;
    return fd;
}

// Opens the deck or the report file as the run does. Returns whether the
// file was absent before, so that the open created it.
bool open_channel(Channel& ch, const char* name) {
    set_file_name(ch, name);
    struct stat named {};
    const bool found = sys::stat(name, &named) == 0;
    const bool absent = !found && errno == ENOENT;
    const bool pipe = found && S_ISFIFO(named.st_mode);
    ch.fd = pipe ? open_pipe(ch, name) : open_file(ch, name);
    close_on_interrupt(ch.interrupt_slot, ch.fd);
    return absent;
}

// Closes the channel's descriptor; a failure is diagnostic 28 with the
// system's reason. The channel counts as closed whatever happens, so that
// a failure is reported once.
void close_channel(Channel& ch) {
    if (ch.fd < 0) {
        return;
    }
    const int fd = ch.fd;
    ch.fd = -1;
    close_on_interrupt(ch.interrupt_slot, -1);
    if (sys::close(fd) != 0 && errno != EINTR) {
        ch.saved_errno = errno;
        fail(ch, DIAG_ERROR_ON_CLOSE);
    }
}

// An object that goes while its channel is open (a test, an unwinding
// fault): the descriptor goes with it, unchecked.
void drop_channel(Channel& ch) noexcept {
    if (ch.fd >= 0) {
        close_on_interrupt(ch.interrupt_slot, -1);
        (void)sys::close(ch.fd);
        ch.fd = -1;
    }
}

// The run's voice: its lines on standard error as a text stream, a
// traceback with a severe failure.
struct RunVoice final : DeckVoice {
    constexpr RunVoice() : DeckVoice("vaultmix", true) {}
    void locator(const std::string& line) const override { write_stderr_text(line.data(), line.size()); }
};

constinit const RunVoice RUN_VOICE;

}  // namespace

const DeckVoice& run_voice() noexcept { return RUN_VOICE; }

DeckFile::~DeckFile() { drop_channel(ch_); }

bool DeckFile::open(const char* name) {
    given_ = name;
    return open_channel(ch_, name);
}

void DeckFile::open_read_only(const char* name) {
    given_ = name;
    set_file_name(ch_, name);
    int fd;
    do {
        fd = sys::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail_open(ch_, errno);
    }
    struct stat st {};
    if (sys::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        sys::close(fd);
        fail_open(ch_, EISDIR);
    }
    ch_.read_only = true;
    ch_.fd = fd;
    close_on_interrupt(ch_.interrupt_slot, fd);
}

void DeckFile::fail(int diagnostic, int os_error) {
    ch_.saved_errno = os_error;
    vaultmix::fail(ch_, diagnostic);
}

void DeckFile::close() { close_channel(ch_); }

namespace {

// The old first bytes of the report file, read before the first record is
// written over them, and its old length (-1 when unknown). `lost` is the
// error that kept either from being read (0 when both were).
struct OldHead {
    std::string bytes;
    off_t size = -1;
    int lost = 0;
};

OldHead keep_old_head(const Channel& ch, std::size_t size) {
    OldHead old;
    struct stat st {};
    if (sys::fstat(ch.fd, &st) == 0) {
        old.size = st.st_size;
    } else {
        old.lost = errno;
    }
    old.bytes.assign(size, '\0');
    ssize_t kept;
    do {
        kept = sys::pread(ch.fd, old.bytes.data(), size, 0);
    } while (kept < 0 && errno == EINTR);
    if (kept < 0 && old.lost == 0 && old.size != 0) {
        old.lost = errno;  // an empty file has nothing to lose
    }
    old.bytes.resize(kept > 0 ? static_cast<std::size_t>(kept) : 0);
    return old;
}

// Puts the old first bytes of the report file back after a first record
// that was not written whole, and its old length. Returns 0, or the error
// that kept the old start from being put back whole.
int restore_head(Channel& ch, const OldHead& old) {
    int lost = old.lost;
    std::size_t done = 0;
    while (done < old.bytes.size()) {
        const ssize_t n =
            sys::pwrite(ch.fd, old.bytes.data() + done, old.bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            lost = n < 0 ? errno : EIO;  // a write that takes nothing would never end
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The old length comes back even when its bytes did not.
    if (old.size >= 0 && sys::ftruncate(ch.fd, old.size) != 0 && lost == 0) {
        lost = errno;
    }
    return lost;
}

// The line that says the report's old start is lost, before the
// diagnostic that ends the run.
std::string old_head_lost(const Channel& ch, int err) {
    std::string text = "vaultmix: the old start of ";
    text += ch.name;
    text += " could not be put back: ";
    text += std::strerror(err);
    text += "\r\n";
    return text;
}

// The first record on a disk file: written over the old content's start,
// the file cut right after it, with every blockable signal held so that no
// interrupt falls between the two. When either fails, the old content is
// left as it was.
void write_first_record(Channel& ch, const char* bytes, std::size_t size) {
    std::optional<SignalsHeld> held;
    held.emplace();
    const OldHead old = keep_old_head(ch, size);

    int err = write_all(ch.fd, bytes, size);
    if (err == 0 && sys::ftruncate(ch.fd, static_cast<off_t>(size)) != 0) {
        err = errno;
    }
    if (err != 0) {
        const int lost = restore_head(ch, old);
        held.reset();  // the failure ends the run: let interrupts through first
        ch.saved_errno = err;
        const std::string preface = lost != 0 ? old_head_lost(ch, lost) : std::string();
        throw_failure(ch, DIAG_WRITE_ERROR, &preface);
    }
    ch.cut_pending = false;
    ch.whole_end = static_cast<off_t>(size);
}

}  // namespace

ReportFile::~ReportFile() { drop_channel(ch_); }

void ReportFile::open(const char* name) { open_channel(ch_, name); }

void ReportFile::write(const char* bytes, std::size_t size) {
    if (ch_.read_only) {
        fail(ch_, DIAG_READONLY);
    }
    if (ch_.cut_pending) {
        write_first_record(ch_, bytes, size);
        return;
    }
    const int err = write_all(ch_.fd, bytes, size);
    if (err != 0) {
        if (ch_.disk_file) {
            // A part of the record may have gone out: the file ends with
            // the last whole one.
            (void)sys::ftruncate(ch_.fd, ch_.whole_end);
        }
        ch_.saved_errno = err;
        fail(ch_, DIAG_WRITE_ERROR);
    }
    ch_.whole_end += static_cast<off_t>(size);
}

void ReportFile::close() { close_channel(ch_); }

void ConsoleOutput::write(const char* bytes, std::size_t size) {
    if (const int err = write_all(STDOUT_FILENO, bytes, size); err != 0) {
        throw_severe({DIAG_WRITE_ERROR, CONSOLE_CHANNEL, "CONOUT$", err, nullptr, {}, {}});
    }
}

}  // namespace vaultmix
