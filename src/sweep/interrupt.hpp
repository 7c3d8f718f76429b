// SIGINT and SIGTERM end a study by the signal as the default action does,
// after one line on standard error naming how many of the run's cases have
// whole rows in the output. Signals the caller ignores (nohup, a background
// job) stay ignored.
#pragma once

#include <cstdint>

namespace vaultmix::sweep {

// Installs the handlers for a run of `total` cases writing to `fd`.
void install_interrupt_line(std::uint64_t total, int fd);

// Before a write of rows of `cases` cases that ends the output at `end`
// (a file offset, -1 when the output has none): the handler counts them
// when the output has reached `end`.
void rows_in_flight(std::uint64_t cases, long long end) noexcept;

// After that write: its rows are whole in the output.
void rows_written() noexcept;

}  // namespace vaultmix::sweep
