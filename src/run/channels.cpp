// Channels on Linux file descriptors. Opening never truncates; the report
// file is cut right after the first record the run writes, so an old report
// keeps its content until then. A lock keeps a second run from writing the
// same files at the same time.
#include "run/channels.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run/deck_lines.hpp"
#include "run/diagnostics.hpp"
#include "run/platform.hpp"

namespace vaultmix {
namespace {

constexpr std::size_t MAX_NAME = 256;

struct Channel {
    int number;
    int interrupt_slot;  // where the interrupt handler finds the descriptor
    int fd = -1;
    bool read_only = false;
    bool cut_pending = false;  // the next record is the first: the file is cut after it
    int saved_errno = 0;
    char name[MAX_NAME + 1] = {};
    bool name_relative = false;  // `name` as opened: made absolute when a diagnostic names it
    const char* note = nullptr;  // a line of the run's own before the diagnostic
    bool disk_file = false;      // a regular file: cut back after a failed write
    off_t whole_end = 0;         // end of the last whole record written
};

Channel deck{DECK_CHANNEL, 0};
Channel report{REPORT_CHANNEL, 1};
Channel console{CONSOLE_CHANNEL, -1, STDOUT_FILENO, false, false, 0, "CONOUT$"};

// The deck is read in blocks of this fixed buffer; off the stack, which may
// be small.
char deck_block[VAULTMIX_DECK_BLOCK];
std::size_t block_pos = 0;
std::size_t block_end = 0;
bool deck_at_end = false;
bool deck_line_cut = false;   // the piece given last has more of its line after it
bool deck_carried_cr = false;  // that more starts with a CR already read

// A number that names no channel is a fault of the program.
Channel& slot(int number) {
    switch (number) {
    case DECK_CHANNEL:
        return deck;
    case REPORT_CHANNEL:
        return report;
    case CONSOLE_CHANNEL:
        return console;
    default:
        std::terminate();
    }
}

void set_file_name(Channel& ch, std::string_view plain);

// Ends the run with the severe diagnostic `number` about the channel. The
// file's absolute name is looked up here, not at the open: a run that ends
// well never needs it.
[[noreturn]] void fail(Channel& ch, int number) {
    if (ch.name_relative) {
        ch.name_relative = false;
        set_file_name(ch, std::string(ch.name));
    }
    severe(number, ch.number, ch.name, ch.saved_errno, ch.note);
}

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
    if (::flock(fd, how | LOCK_NB) != 0) {
        ch.saved_errno = errno;
        ::close(fd);
        fail(ch, DIAG_OPEN_FAILURE);
    }
}

// The working directory as the user named it: $PWD when it is absolute and
// names this very directory (a path through a link stays as it is), else
// the system's own name for it.
bool working_directory(std::string& path) {
    const char* pwd = std::getenv("PWD");
    struct stat named {}, here {};
    if (pwd != nullptr && pwd[0] == '/' && ::stat(pwd, &named) == 0 && ::stat(".", &here) == 0 &&
        named.st_dev == here.st_dev && named.st_ino == here.st_ino) {
        path = pwd;
        return true;
    }
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
        return false;
    }
    path = cwd;
    return true;
}

// The channel's file name: the absolute path from the working directory
// when it fits in 256 characters, else the name itself.
void set_file_name(Channel& ch, std::string_view plain) {
    std::string path;
    if (working_directory(path)) {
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

// Keeps the name the channel's file is opened by, for its diagnostics.
void keep_file_name(Channel& ch, std::string_view plain) {
    plain = plain.substr(0, MAX_NAME);
    std::memcpy(ch.name, plain.data(), plain.size());
    ch.name[plain.size()] = '\0';
    ch.name_relative = true;
}

// Waits until `fd` is ready for `events`; false if poll fails otherwise
// than by an interrupt.
bool wait_for(int fd, short events) {
    pollfd p{fd, events, 0};
    for (;;) {
        if (::poll(&p, 1, -1) >= 0) {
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
    const int fd = ::open(relative.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        fail_open(ch, errno);
    }
    lock_or_fail(ch, fd, LOCK_EX);
    if (!wait_for(fd, POLLIN)) {
        const int err = errno;
        ::close(fd);
        fail_open(ch, err);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A named pipe as the report file is opened for writing only: opened
// read-write, the run would write into its own pipe with nobody reading. The
// open waits until a reader comes; the deck's lock already keeps a second
// run in this directory out meanwhile.
int open_report_pipe(Channel& ch, const std::string& relative) {
    int fd;
    do {
        fd = ::open(relative.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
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
    return !S_ISCHR(st.st_mode) && ::fstat(stream, &out) == 0 && out.st_dev == st.st_dev &&
           out.st_ino == st.st_ino;
}

constexpr char STDOUT_IS_REPORT[] = "standard output is the report file";
constexpr char STDERR_IS_REPORT[] = "standard error is the report file";

// Fills the deck block; false at the end of the file.
bool fill_deck_block(Channel& ch) {
    if (deck_at_end) {
        return false;
    }
    for (;;) {
        const ssize_t n = ::read(ch.fd, deck_block, sizeof deck_block);
        if (n > 0) {
            block_pos = 0;
            block_end = static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            deck_at_end = true;
            return false;
        }
        if (errno != EINTR) {
            ch.saved_errno = errno;
            fail(ch, DIAG_READ_ERROR);
        }
    }
}

// Takes one piece of the current line into `piece` (nullptr: passes over
// the rest of the line). Returns whether there was anything to take.
bool take_piece(Channel& ch, std::string* piece) {
    DeckLineSplitter split(piece, piece != nullptr && deck_carried_cr);
    while (!split.ended() && (block_pos < block_end || fill_deck_block(ch))) {
        block_pos += split.take(deck_block + block_pos, block_end - block_pos);
    }
    bool cut = false;
    const bool any = split.finish(cut);
    deck_line_cut = piece != nullptr && cut;
    deck_carried_cr = split.carry();
    return any;
}

// The first piece of the next line, after passing over the rest of a cut
// line; `line` nullptr passes over the whole line.
bool next_line(Channel& ch, std::string* line) {
    if (deck_line_cut) {
        take_piece(ch, nullptr);
    }
    return take_piece(ch, line);
}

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
        ::close(fd);
        fail(ch, DIAG_OPEN_FAILURE);
    }
}

// Opens a named pipe as the channel's file.
int open_pipe(Channel& ch, const char* name) {
    const int fd = ch.number == DECK_CHANNEL ? open_deck_pipe(ch, name) : open_report_pipe(ch, name);
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        refuse_standard_streams(ch, fd, st);
    }
    return fd;
}

// Opens a file that is no named pipe: read-write, read-only when writing
// is refused, locked.
int open_file(Channel& ch, const char* name) {
    constexpr int common = O_CREAT | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(name, O_RDWR | common, 0666);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        fd = ::open(name, O_RDONLY | common, 0666);
        ch.read_only = fd >= 0;
    }
    if (fd < 0) {
        fail_open(ch, errno);
    }
    lock_or_fail(ch, fd, ch.read_only ? LOCK_SH : LOCK_EX);
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (known) {
        refuse_standard_streams(ch, fd, st);
    }
    ch.disk_file = known && S_ISREG(st.st_mode);
    ch.cut_pending = ch.disk_file;
    return fd;
}

}  // namespace

bool open_channel(int number, const char* name) {
    Channel& ch = slot(number);
    keep_file_name(ch, name);
    if (number == DECK_CHANNEL) {
        block_pos = block_end = 0;
        deck_at_end = false;
        deck_line_cut = false;
        deck_carried_cr = false;
    }
    struct stat named {};
    const bool found = ::stat(name, &named) == 0;
    const bool absent = !found && errno == ENOENT;
    const bool pipe = found && S_ISFIFO(named.st_mode);
    ch.fd = pipe ? open_pipe(ch, name) : open_file(ch, name);
    close_on_interrupt(ch.interrupt_slot, ch.fd);
    return absent;
}

void open_deck_read_only(const char* name) {
    keep_file_name(deck, name);
    block_pos = block_end = 0;
    deck_at_end = false;
    deck_line_cut = false;
    deck_carried_cr = false;
    int fd;
    do {
        fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail_open(deck, errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail_open(deck, EISDIR);
    }
    deck.read_only = true;
    deck.fd = fd;
    close_on_interrupt(deck.interrupt_slot, fd);
}

bool read_line(std::string& line) { return next_line(deck, &line); }

bool skip_line() { return next_line(deck, nullptr); }

bool line_was_cut() { return deck_line_cut; }

bool read_more_of_line(std::string& piece) {
    if (!deck_line_cut) {
        return false;
    }
    take_piece(deck, &piece);
    return true;
}

[[noreturn]] void fail_deck(int diagnostic) { fail(deck, diagnostic); }

namespace {

// Puts the old first bytes of the report file back after a first record
// that was not written whole, and its old length.
void restore_head(Channel& ch, const std::string& head, off_t old_size) {
    std::size_t done = 0;
    while (done < head.size()) {
        const ssize_t n = ::pwrite(ch.fd, head.data() + done, head.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (old_size >= 0) {
        (void)::ftruncate(ch.fd, old_size);
    }
}

// The first record on a disk file: written over the old content's start,
// the file cut right after it, with every blockable signal held so that no
// interrupt falls between the two. When either fails, the old content is
// left as it was.
void write_first_record(Channel& ch, const char* bytes, std::size_t size) {
    std::optional<SignalsHeld> held;
    held.emplace();
    struct stat st {};
    const off_t old_size = ::fstat(ch.fd, &st) == 0 ? st.st_size : -1;
    std::string head(size, '\0');
    ssize_t kept;
    do {
        kept = ::pread(ch.fd, head.data(), size, 0);
    } while (kept < 0 && errno == EINTR);
    head.resize(kept > 0 ? static_cast<std::size_t>(kept) : 0);

    int err = write_all(ch.fd, bytes, size);
    if (err == 0 && ::ftruncate(ch.fd, static_cast<off_t>(size)) != 0) {
        err = errno;
    }
    if (err != 0) {
        restore_head(ch, head, old_size);
        held.reset();  // the diagnostic ends the process: let interrupts through first
        ch.saved_errno = err;
        fail(ch, DIAG_WRITE_ERROR);
    }
    ch.cut_pending = false;
    ch.whole_end = static_cast<off_t>(size);
}

}  // namespace

void write_record(int number, const char* bytes, std::size_t size) {
    Channel& ch = slot(number);
    if (ch.read_only) {
        fail(ch, DIAG_READONLY);
    }
    if (ch.cut_pending) {
        write_first_record(ch, bytes, size);
        return;
    }
    const int err = write_all(ch.fd, bytes, size);
    if (err != 0) {
        if (ch.disk_file) {
            // A part of the record may have gone out: the file ends with
            // the last whole one.
            (void)::ftruncate(ch.fd, ch.whole_end);
        }
        ch.saved_errno = err;
        fail(ch, DIAG_WRITE_ERROR);
    }
    ch.whole_end += static_cast<off_t>(size);
}

void close_all_channels() {
    for (Channel* ch : {&deck, &report}) {
        if (ch->fd < 0) {
            continue;
        }
        const int fd = ch->fd;
        ch->fd = -1;  // closed whatever happens: a failure is reported once
        close_on_interrupt(ch->interrupt_slot, -1);
        if (::close(fd) != 0 && errno != EINTR) {
            fail(*ch, DIAG_ERROR_ON_CLOSE);
        }
    }
}

}  // namespace vaultmix
