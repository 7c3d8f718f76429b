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
};

Channel deck{DECK_CHANNEL};
Channel report{6};
Channel console{-1, STDOUT_FILENO, false, false, 0, "CONOUT$"};

// Unread bytes of the deck; bytes before deck_scanned hold no line feed.
std::string deck_buffer;
std::size_t deck_pos = 0;
std::size_t deck_scanned = 0;
bool deck_at_end = false;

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
    std::memcpy(ch.name, path.data(), path.size());
    ch.name[path.size()] = '\0';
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
    if (known && S_ISFIFO(st.st_mode) && number == DECK_CHANNEL) {
        // Opened read-write, the run would be a writer of its own deck pipe
        // and never see its end: read it as a reader only.
        const int reader = ::open(relative.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (reader < 0) {
            const int err = errno;
            ::close(fd);
            fail_open(ch, err);
        }
        ::close(fd);
        fd = reader;
    }
    ch.cut_mark = known && S_ISREG(st.st_mode);
    ch.fd = fd;
}

bool read_line(int number, std::string& line) {
    Channel& ch = slot(number);
    for (;;) {
        // Only the bytes read since the last search can hold the line feed,
        // so a long line costs linear time.
        const std::size_t lf = deck_buffer.find('\n', deck_scanned > deck_pos ? deck_scanned : deck_pos);
        if (lf == std::string::npos) {
            deck_scanned = deck_buffer.size();
        } else {
            std::size_t end = lf;
            if (end > deck_pos && deck_buffer[end - 1] == '\r') {
                --end;
            }
            line.assign(deck_buffer, deck_pos, end - deck_pos);
            deck_pos = lf + 1;
            return true;
        }
        if (deck_at_end) {
            if (deck_pos == deck_buffer.size()) {
                return false;
            }
            // The last line counts even without a line end.
            line.assign(deck_buffer, deck_pos, std::string::npos);
            deck_pos = deck_buffer.size();
            return true;
        }
        deck_buffer.erase(0, deck_pos);
        deck_scanned -= deck_pos;
        deck_pos = 0;
        char chunk[65536];
        const ssize_t n = ::read(ch.fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ch.saved_errno = errno;
            severe(DIAG_READ_ERROR, number);
        }
        if (n == 0) {
            deck_at_end = true;
        } else {
            deck_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
}

void write_record(int number, const char* bytes, std::size_t size) {
    Channel& ch = slot(number);
    if (ch.read_only) {
        severe(DIAG_READONLY, number);
    }
    // The first record and the cut after it go together: an interrupt must
    // not leave the old content's tail behind the new record.
    std::optional<ConsoleEventsHeld> held;
    if (ch.cut_mark) {
        held.emplace();
    }
    int err = write_all(ch.fd, bytes, size);
    if (err == 0 && ch.cut_mark) {
        ch.cut_mark = false;
        const off_t end = ::lseek(ch.fd, 0, SEEK_CUR);
        if (end < 0 || ::ftruncate(ch.fd, end) != 0) {
            err = errno;
        }
    }
    if (err != 0) {
        held.reset();  // the diagnostic ends the process: let interrupts through first
        ch.saved_errno = err;
        severe(DIAG_WRITE_ERROR, number);
    }
}

const char* channel_file_name(int number) { return slot(number).name; }

int take_channel_errno(int number) {
    Channel& ch = slot(number);
    const int err = ch.saved_errno;
    ch.saved_errno = 0;
    return err;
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
