// SIGINT and SIGTERM end a study by the signal as the default action does,
// after one line on standard error naming how many of the run's cases have
// whole rows in the output. Signals the caller ignores (nohup, a background
// job) stay ignored.
#pragma once

#include <atomic>
#include <cstdint>

namespace vaultmix::sweep {

// Everything the handler reads, in one place. The study's threads write the
// counts while the handler may run, so they are lock-free atomics (safe to
// read in a signal handler); the rest is set before the handlers are
// installed and never changes after.
struct InterruptState {
    std::atomic<std::uint64_t> written_before{0};  // cases whose rows are whole in the output
    std::atomic<std::uint64_t> written_after{0};   // ... once the write in flight has ended
    std::atomic<long long> flight_end{-1};         // the output's offset at that end; -1 for none
    std::uint64_t total_cases = 0;
    int output_fd = -1;
    bool on_terminal = false;  // standard error may hold a progress line
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free && std::atomic<long long>::is_always_lock_free);

// The cases with whole rows in the output when its offset is `offset`:
// those of the write in flight too once the output has reached that
// write's end. Async-signal-safe.
std::uint64_t whole_row_cases(const InterruptState& state, long long offset) noexcept;

// Installs the handlers for a run of `total` cases writing to `fd`.
void install_interrupt_line(std::uint64_t total, int fd);

// Before a write of rows of `cases` cases that ends the output at `end`
// (a file offset, -1 when the output has none): the handler counts them
// when the output has reached `end`.
void rows_in_flight(std::uint64_t cases, long long end) noexcept;

// After that write: its rows are whole in the output.
void rows_written() noexcept;

}  // namespace vaultmix::sweep
