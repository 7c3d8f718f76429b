// The Linux side of the run: floating-point control, console interrupts,
// writing standard error as a text stream, and ending the process.
#pragma once

#include <csignal>
#include <cstddef>

namespace vaultmix {

// Round to nearest, all floating-point exceptions masked; SIGPIPE and
// SIGXFSZ ignored (a closed pipe or the file-size limit fails the write);
// SIGINT, SIGQUIT and SIGHUP reported as control-C, control-BREAK and
// window-CLOSE.
void platform_start_up();

// Holds back the console interrupts while it lives; one that arrives
// meanwhile is handled when it ends.
class ConsoleEventsHeld {
public:
    ConsoleEventsHeld();
    ~ConsoleEventsHeld();
    ConsoleEventsHeld(const ConsoleEventsHeld&) = delete;
    ConsoleEventsHeld& operator=(const ConsoleEventsHeld&) = delete;

private:
    sigset_t saved_;  // the signal mask before
};

// Writes `size` bytes to standard error with each LF sent as CR LF.
void write_stderr_text(const char* text, std::size_t size);

// Writes all `size` bytes to `fd`, retrying on EINTR and partial writes.
// Returns 0, or the errno of the failed write.
int write_all(int fd, const char* bytes, std::size_t size) noexcept;

}  // namespace vaultmix
