// Linux layer: the floating-point policy, console interrupts as signals
// (SIGINT control-C, SIGQUIT control-BREAK, SIGHUP window-CLOSE), standard
// error as a CR LF text stream, and raw writes that survive EINTR.
#include "run/platform.hpp"

#include <array>
#include <cerrno>
#include <cfenv>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <unistd.h>

#include "run/system_calls.hpp"

namespace vaultmix {
namespace {

volatile sig_atomic_t registered_fds[CLOSE_ON_INTERRUPT_SLOTS] = {-1, -1, -1, -1};

void on_console_event(int sig) {
    for (const InterruptLine& i : INTERRUPT_LINES) {
        if (i.signal == sig) {
            (void)write_all(STDERR_FILENO, i.line.data(), i.line.size());
        }
    }
    close_registered_descriptors();
    // The handler was reset to the default on entry (SA_RESETHAND) and the
    // signal is not blocked (SA_NODEFER): the process dies of it here, as
    // an interrupted program should.
    raise(sig);
}

// Every signal but those that a fault of the program raises, which must not
// be held back.
sigset_t holdable_signals() {
    sigset_t set;
    sigfillset(&set);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
        sigdelset(&set, sig);
    }
    return set;
}

// Without a line of its own, a failed allocation or an unexpected end
// would leave nothing but the abort.
constexpr char OUT_OF_MEMORY[] = "vaultmix: out of memory\r\r\n";
constexpr char UNEXPECTED_END[] = "vaultmix: unexpected internal failure\r\r\n";

void on_allocation_failure() {
    (void)write_all(STDERR_FILENO, OUT_OF_MEMORY, sizeof OUT_OF_MEMORY - 1);
    std::abort();
}

void on_terminate() {
    (void)write_all(STDERR_FILENO, UNEXPECTED_END, sizeof UNEXPECTED_END - 1);
    std::abort();
}

using StandardDescriptors = std::array<bool, 3>;

// Which of standard input, output and error the caller left closed: one poll
// of the three (a closed one comes back POLLNVAL), or one fcntl each should
// the poll itself fail.
StandardDescriptors closed_standard_descriptors() {
    pollfd fds[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    const bool polled = sys::poll(fds, 3, 0) >= 0;
    StandardDescriptors closed{};
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        closed[fd] = polled ? (fds[fd].revents & POLLNVAL) != 0 : sys::fcntl(fd, F_GETFD) < 0 && errno == EBADF;
    }
    return closed;
}

}  // namespace

void close_on_interrupt(int slot, int fd) noexcept { registered_fds[slot] = fd; }

void close_registered_descriptors() noexcept {
    for (volatile sig_atomic_t& fd : registered_fds) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

SignalsHeld::SignalsHeld() {
    const sigset_t held = holdable_signals();
    sigprocmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

void platform_start_up() {
    // A standard descriptor that the caller left closed would otherwise be
    // taken by the deck or the report file, and console lines or diagnostics
    // would land in them. /dev/null read-only makes a console write fail
    // (diagnostic 38) instead.
    const StandardDescriptors closed = closed_standard_descriptors();
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (closed[fd]) {
            const int null_fd = sys::open("/dev/null", O_RDONLY);
            if (null_fd >= 0 && null_fd != fd) {
                sys::dup2(null_fd, fd);
                sys::close(null_fd);
            }
        }
    }

    std::set_new_handler(on_allocation_failure);
    std::set_terminate(on_terminate);

    std::fesetround(FE_TONEAREST);
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);

    // A closed standard output or a report at the file-size limit must fail
    // its write (diagnostic 38), not kill the run silently.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    struct sigaction action {};
    action.sa_handler = on_console_event;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (const InterruptLine& i : INTERRUPT_LINES) {
        const int sig = i.signal;
        // A signal that the caller ignores (nohup, a background job of a
        // script) stays ignored.
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(sig, &action, nullptr);
    }
}

int write_all(int fd, const char* bytes, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t n = sys::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A non-blocking descriptor (an inherited standard output)
                // that is full: wait until it takes the bytes, which then go
                // out in the same single write.
                pollfd p{fd, POLLOUT, 0};
                if (sys::poll(&p, 1, -1) >= 0 || errno == EINTR) {
                    continue;
                }
            }
            return errno;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

void write_stderr_text(const char* text, std::size_t size) {
    // Translate in chunks; diagnostics are short, one chunk in practice.
    char chunk[1024];
    std::size_t used = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (used + 2 > sizeof chunk) {
            (void)write_all(STDERR_FILENO, chunk, used);
            used = 0;
        }
        if (text[i] == '\n') {
            chunk[used++] = '\r';
        }
        chunk[used++] = text[i];
    }
    (void)write_all(STDERR_FILENO, chunk, used);
}

}  // namespace vaultmix
