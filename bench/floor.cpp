// The write floor: what any program that produces vaultmix's output must do,
// and nothing else. It makes the same system calls on the files as the
// program does, in the same order:
//   open vaultmix.dat and vaultmix.out in the working directory (read-write,
//   created if absent, never truncated) each with an exclusive lock, read the
//   deck, write the report and console lines one write per CR LF line in the
//   program's order, cut the report right after its first line, write the
//   closing diagnostic (if the run has one) to standard error, close both
//   files and exit with the program's status.
// The bytes and the order come from a recorded run, compiled in (FLOOR_DATA
// names the generated file): nothing is read, parsed or formatted at run
// time. No libstdc++: the floor is linked as a C program against libc only.
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct FloorWrite {
    int channel;  // 6 the report file, -1 the console
    unsigned size;
};

#include FLOOR_DATA

constexpr int REPORT = 6;

// Distinct statuses for a floor that could not do its work: none of them is
// one of the program's.
constexpr int FAILED_OPEN = 120;
constexpr int FAILED_READ = 121;
constexpr int FAILED_WRITE = 122;
constexpr int FAILED_CLOSE = 123;

int open_locked(const char* name) {
    const int fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::_exit(FAILED_OPEN);
    }
    return fd;
}

void put(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::_exit(FAILED_WRITE);
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

int main() {
    const int deck = open_locked("vaultmix.dat");
    const int report = open_locked("vaultmix.out");

    // The deck's bytes are not needed, but reading them is part of the work.
    char chunk[65536];
    if (::read(deck, chunk, sizeof chunk) < 0) {
        ::_exit(FAILED_READ);
    }

    const char* report_at = FLOOR_REPORT;
    const char* console_at = FLOOR_CONSOLE;
    bool first_report_line = true;
    for (const FloorWrite& w : FLOOR_WRITES) {
        if (w.channel == REPORT) {
            put(report, report_at, w.size);
            report_at += w.size;
            if (first_report_line) {
                first_report_line = false;
                if (::ftruncate(report, static_cast<off_t>(w.size)) != 0) {
                    ::_exit(FAILED_WRITE);
                }
            }
        } else {
            put(STDOUT_FILENO, console_at, w.size);
            console_at += w.size;
        }
    }

    if (sizeof FLOOR_STDERR > 1) {
        put(STDERR_FILENO, FLOOR_STDERR, sizeof FLOOR_STDERR - 1);
    }
    if (::close(deck) != 0 || ::close(report) != 0) {
        ::_exit(FAILED_CLOSE);
    }
    ::_exit(FLOOR_STATUS);
}
