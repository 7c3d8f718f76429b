// The Linux side of the run: floating-point control, console interrupts,
// writing standard error as a text stream, and the descriptors that an
// interrupt closes. The bottom of the run layer: of the run layer it calls
// the system-call seam alone.
#pragma once

#include <csignal>
#include <cstddef>
#include <string_view>

namespace vaultmix {

// The line each console interrupt writes before the process dies of it,
// built whole beforehand: the handler may only make async-signal-safe
// calls. Each line ends as a text-stream CR LF line would.
struct InterruptLine {
    int signal;
    std::string_view line;
};
inline constexpr InterruptLine INTERRUPT_LINES[] = {
    {SIGINT, "vaultmix: error (200): program aborting due to control-C event\r\r\n"},
    {SIGQUIT, "vaultmix: error (200): program aborting due to control-BREAK event\r\r\n"},
    {SIGHUP, "vaultmix: error (200): program aborting due to window-CLOSE event\r\r\n"},
};

// How many descriptors close_on_interrupt can hold.
inline constexpr int CLOSE_ON_INTERRUPT_SLOTS = 4;

// Registers `fd` in `slot` (0 to CLOSE_ON_INTERRUPT_SLOTS - 1) as one that
// an interrupt or a severe ending closes; -1 forgets the slot's descriptor.
void close_on_interrupt(int slot, int fd) noexcept;

// Closes every registered descriptor without any checking.
// Async-signal-safe.
void close_registered_descriptors() noexcept;

// Round to nearest, all floating-point exceptions masked; SIGPIPE and
// SIGXFSZ ignored (a closed pipe or the file-size limit fails the write);
// SIGINT, SIGQUIT and SIGHUP reported as control-C, control-BREAK and
// window-CLOSE; a failed allocation or an unexpected end reported with a
// line on standard error before the abort.
void platform_start_up();

// Holds back every signal that can be held and is not raised by a fault of
// the program itself (the console interrupts, SIGTERM, SIGALRM, SIGUSR1,
// SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, ...) while it lives; one that arrives
// meanwhile takes effect when it ends. SIGKILL cannot be held.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_;  // the signal mask before
};

// Writes `size` bytes to standard error with each LF sent as CR LF.
void write_stderr_text(const char* text, std::size_t size);

// Writes all `size` bytes to `fd`, retrying on EINTR and partial writes;
// a non-blocking descriptor that is full is waited for with poll. Returns 0,
// or the errno of the failed write. Async-signal-safe.
int write_all(int fd, const char* bytes, std::size_t size) noexcept;

}  // namespace vaultmix
