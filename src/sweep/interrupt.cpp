#include "sweep/interrupt.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include "run/platform.hpp"

namespace vaultmix::sweep {
namespace {

// Cases whose rows are whole in the output, those that will be once the
// write in flight has ended, and the output's offset at that end.
std::atomic<std::uint64_t> written_before{0};
std::atomic<std::uint64_t> written_after{0};
std::atomic<long long> flight_end{-1};
std::uint64_t total_cases = 0;
int output_fd = -1;
bool on_terminal = false;  // standard error may hold a progress line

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
    std::uint64_t n = written_before.load();
    const std::uint64_t after = written_after.load();
    const long long end = flight_end.load();
    if (after > n && end >= 0 && ::lseek(output_fd, 0, SEEK_CUR) >= end) {
        n = after;
    }
    if (on_terminal) {
        write_all(STDERR_FILENO, "\r\033[K", 4);  // clear the progress line
    }
    char buffer[160];
    const char* line = interrupt_line(n, total_cases, buffer, sizeof buffer);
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

void install_interrupt_line(std::uint64_t total, int fd) {
    total_cases = total;
    output_fd = fd;
    on_terminal = ::isatty(STDERR_FILENO) == 1;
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
    flight_end.store(end);
    written_after.store(written_before.load() + cases);
}

void rows_written() noexcept { written_before.store(written_after.load()); }

}  // namespace vaultmix::sweep
