#include "sweep/interrupt.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include "run/platform.hpp"
#include "run/system_calls.hpp"

namespace vaultmix::sweep {
namespace {

// The one study a process runs.
InterruptState interrupt_state;

// Appends `n` in decimal; async-signal-safe.
char* put_number(char* at, const char* end, std::uint64_t n) {
    char digits[24];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (k > 0 && at < end) *at++ = digits[--k];
    return at;
}

char* put_text(char* at, const char* end, const char* text) {
    while (*text != '\0' && at < end) *at++ = *text++;
    return at;
}

// The interrupt line for `written` of `total` cases in `buffer` of `size`
// bytes, cut to fit; async-signal-safe.
const char* interrupt_line(std::uint64_t written, std::uint64_t total, char* buffer, unsigned size) noexcept {
    char* const end = buffer + size - 1;
    char* at = put_text(buffer, end, "vaultmix-sweep: interrupted: ");
    at = put_number(at, end, written);
    at = put_text(at, end, " of ");
    at = put_number(at, end, total);
    at = put_text(at, end, " cases have whole rows in the output\n");
    *at = '\0';
    return buffer;
}

void on_interrupt(int sig) {
    const int saved = errno;
    const InterruptState& s = interrupt_state;
    const std::uint64_t n = whole_row_cases(s, ::lseek(s.output_fd, 0, SEEK_CUR));
    if (s.on_terminal) {
        write_all(STDERR_FILENO, "\r\033[K", 4);  // clear the progress line
    }
    char buffer[160];
    const char* line = interrupt_line(n, s.total_cases, buffer, sizeof buffer);
    write_all(STDERR_FILENO, line, std::strlen(line));
    // Then the end the signal has by default.
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    errno = saved;
}

}  // namespace

std::uint64_t whole_row_cases(const InterruptState& state, long long offset) noexcept {
    const std::uint64_t before = state.written_before.load();
    const std::uint64_t after = state.written_after.load();
    const long long end = state.flight_end.load();
    return after > before && end >= 0 && offset >= end ? after : before;
}

void install_interrupt_line(std::uint64_t total, int fd) {
    interrupt_state.total_cases = total;
    interrupt_state.output_fd = fd;
    interrupt_state.on_terminal = sys::isatty(STDERR_FILENO) == 1;
    for (const int sig : {SIGINT, SIGTERM}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;  // ignored by the caller: stays so
        }
        struct sigaction sa {};
        sa.sa_handler = on_interrupt;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(sig, &sa, nullptr);
    }
}

void rows_in_flight(std::uint64_t cases, long long end) noexcept {
    // The end first: a handler that sees the new count sees its end too.
    interrupt_state.flight_end.store(end);
    interrupt_state.written_after.store(interrupt_state.written_before.load() + cases);
}

void rows_written() noexcept { interrupt_state.written_before.store(interrupt_state.written_after.load()); }

}  // namespace vaultmix::sweep
