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

namespace vaultmix {
namespace {

constexpr std::size_t MAX_NAME = 256;

struct Channel {
    int number;
    int fd = -1;
    bool read_only = false;
    bool cut_mark = false;
    int saved_errno = 0;
    char name[MAX_NAME + 1] = {};
    const char* note = nullptr;  // a line of the run's own before the diagnostic
    bool disk_file = false;      // a regular file: cut back after a failed write
    off_t whole_end = 0;         // end of the last whole record written
};

Channel deck{DECK_CHANNEL};
Channel report{6};
Channel console{-1, STDOUT_FILENO, false, false, 0, "CONOUT$"};

// The deck is read in blocks of this fixed buffer; off the stack, which may
// be small.
char deck_block[VAULTMIX_DECK_BLOCK];
std::size_t block_pos = 0;
std::size_t block_end = 0;
bool deck_at_end = false;
bool deck_line_cut = false;

Channel& slot(int number) {
    switch (number) {
    case DECK_CHANNEL:
        return deck;
    case 6:
        return report;
    default:
        return console;
    }
}

int diagnostic_for_open_errno(int err, bool& with_os_line) {
    with_os_line = false;
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return DIAG_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return DIAG_PERMISSION;
    case EMFILE:
    case ENFILE:
        return DIAG_OPEN_FAILURE;
    case ENXIO:
    case ENODEV:
        return DIAG_NO_SUCH_DEVICE;
    case ENAMETOOLONG:
    case EINVAL:
        return DIAG_FILE_NAME;
    default:
        with_os_line = true;
        return DIAG_OPEN_FAILURE;
    }
}

[[noreturn]] void fail_open(Channel& ch, int err) {
    bool with_os_line;
    const int number = diagnostic_for_open_errno(err, with_os_line);
    if (with_os_line) {
        ch.saved_errno = err;
    }
    severe(number, ch.number);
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
        path.assign(plain);
    }
    // A control byte in a directory name (a line feed) would split the
    // diagnostic line: it is shown as '?'.
    for (char& c : path) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            c = '?';
        }
    }
    std::memcpy(ch.name, path.data(), path.size());
    ch.name[path.size()] = '\0';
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
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ch.saved_errno = errno;
        ::close(fd);
        severe(DIAG_OPEN_FAILURE, ch.number);
    }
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
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ch.saved_errno = errno;
        ::close(fd);
        severe(DIAG_OPEN_FAILURE, ch.number);
    }
    return fd;
}

// Standard output that is the report file itself would mix the console
// lines into the report.
bool is_standard_output(const struct stat& st) {
    struct stat out {};
    return !S_ISCHR(st.st_mode) && ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev &&
           out.st_ino == st.st_ino;
}

constexpr char STDOUT_IS_REPORT[] = "standard output is the report file";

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
            severe(DIAG_READ_ERROR, ch.number);
        }
    }
}

// The next line, kept in `line` up to the limit when `line` is given.
bool next_line(Channel& ch, std::string* line) {
    if (line != nullptr) {
        line->clear();
    }
    deck_line_cut = false;
    std::size_t length = 0;  // bytes of the line so far, a CR before the LF included
    bool last_cr = false;
    for (;;) {
        if (block_pos == block_end && !fill_deck_block(ch)) {
            // The last line counts even without a line end.
            if (line != nullptr && line->size() > DECK_LINE_LIMIT) {
                line->resize(DECK_LINE_LIMIT);
                deck_line_cut = true;
            }
            return length > 0;
        }
        const char* const start = deck_block + block_pos;
        const std::size_t avail = block_end - block_pos;
        const void* lf = std::memchr(start, '\n', avail);
        const std::size_t take = lf == nullptr ? avail : static_cast<std::size_t>(static_cast<const char*>(lf) - start);
        if (take > 0) {
            last_cr = start[take - 1] == '\r';
            if (line != nullptr && line->size() < DECK_LINE_LIMIT + 1) {
                const std::size_t room = DECK_LINE_LIMIT + 1 - line->size();
                line->append(start, take < room ? take : room);
            }
            length += take;
        }
        block_pos += take;
        if (lf == nullptr) {
            continue;
        }
        ++block_pos;  // the line feed
        if (line != nullptr) {
            const std::size_t content = last_cr ? length - 1 : length;
            if (line->size() > content) {
                line->resize(content);
            }
            if (line->size() > DECK_LINE_LIMIT) {
                line->resize(DECK_LINE_LIMIT);
                deck_line_cut = true;
            }
        }
        return true;
    }
}

}  // namespace

void open_channel(int number, const char* name) {
    Channel& ch = slot(number);

    std::string_view plain(name);
    while (!plain.empty() && plain.front() == ' ') {
        plain.remove_prefix(1);
    }
    while (!plain.empty() && (plain.back() == ' ' || plain.back() == '\0')) {
        plain.remove_suffix(1);
    }
    if (plain.size() > MAX_NAME) {
        plain = plain.substr(0, MAX_NAME);
    }
    set_file_name(ch, plain);
    const std::string relative(plain);
    if (number == DECK_CHANNEL) {
        block_pos = block_end = 0;
        deck_at_end = false;
        deck_line_cut = false;
    }

    struct stat named {};
    if (::stat(relative.c_str(), &named) == 0 && S_ISFIFO(named.st_mode)) {
        const int fd = number == DECK_CHANNEL ? open_deck_pipe(ch, relative) : open_report_pipe(ch, relative);
        struct stat st {};
        if (number != DECK_CHANNEL && ::fstat(fd, &st) == 0 && is_standard_output(st)) {
            ::close(fd);
            ch.note = STDOUT_IS_REPORT;
            severe(DIAG_OPEN_FAILURE, number);
        }
        ch.fd = fd;
        return;
    }

    constexpr int common = O_CREAT | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(relative.c_str(), O_RDWR | common, 0666);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        fd = ::open(relative.c_str(), O_RDONLY | common, 0666);
        ch.read_only = fd >= 0;
    }
    if (fd < 0) {
        fail_open(ch, errno);
    }
    if (::flock(fd, (ch.read_only ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        ch.read_only = false;
        ch.saved_errno = err;
        severe(DIAG_OPEN_FAILURE, number);
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (known && number != DECK_CHANNEL && is_standard_output(st)) {
        ::close(fd);
        ch.note = STDOUT_IS_REPORT;
        severe(DIAG_OPEN_FAILURE, number);
    }
    ch.disk_file = known && S_ISREG(st.st_mode);
    ch.cut_mark = ch.disk_file;
    ch.fd = fd;
}

bool read_line(int number, std::string& line) { return next_line(slot(number), &line); }

bool skip_line(int number) { return next_line(slot(number), nullptr); }

bool line_was_cut(int /*number*/) { return deck_line_cut; }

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
        severe(DIAG_WRITE_ERROR, ch.number);
    }
    ch.cut_mark = false;
    ch.whole_end = static_cast<off_t>(size);
}

}  // namespace

void write_record(int number, const char* bytes, std::size_t size) {
    Channel& ch = slot(number);
    if (ch.read_only) {
        severe(DIAG_READONLY, number);
    }
    if (ch.cut_mark) {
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
        severe(DIAG_WRITE_ERROR, number);
    }
    ch.whole_end += static_cast<off_t>(size);
}

const char* channel_file_name(int number) { return slot(number).name; }

int take_channel_errno(int number) {
    Channel& ch = slot(number);
    const int err = ch.saved_errno;
    ch.saved_errno = 0;
    return err;
}

const char* take_channel_note(int number) {
    Channel& ch = slot(number);
    const char* note = ch.note;
    ch.note = nullptr;
    return note;
}

void close_all_channels() {
    for (Channel* ch : {&deck, &report}) {
        if (ch->fd < 0) {
            continue;
        }
        const int fd = ch->fd;
        ch->fd = -1;  // closed whatever happens: a failure is reported once
        if (::close(fd) != 0 && errno != EINTR) {
            severe(DIAG_ERROR_ON_CLOSE, ch->number);
        }
    }
}

void close_channels_in_signal() noexcept {
    for (Channel* ch : {&deck, &report}) {
        if (ch->fd >= 0) {
            ::close(ch->fd);
        }
    }
}

}  // namespace vaultmix
