// Diagnostics on standard error: "vaultmix: severe (24): end-of-file during
// read, unit 5, file /dir/vaultmix.dat", an operating-system line before it
// where the channel saved an error number, and a traceback table after a
// severe one. Standard error is a text stream: each LF goes out as CR LF.
#pragma once

namespace vaultmix {

inline constexpr int DIAG_ERROR_ON_CLOSE = 28;
inline constexpr int DIAG_FILE_NOT_FOUND = 29;
inline constexpr int DIAG_OPEN_FAILURE = 30;
inline constexpr int DIAG_PERMISSION = 9;
inline constexpr int DIAG_WRITE_ERROR = 38;
inline constexpr int DIAG_READ_ERROR = 39;
inline constexpr int DIAG_NO_SUCH_DEVICE = 42;
inline constexpr int DIAG_FILE_NAME = 43;
inline constexpr int DIAG_READONLY = 47;
inline constexpr int DIAG_NO_ROOT = 201;
inline constexpr int DIAG_NOT_CONVERGED = 202;

// Severe diagnostic `number` about `channel`: writes it with its traceback
// (after the channel's operating-system text or note, if it saved one),
// closes every channel and ends the process with the code's low byte (the
// number) as exit status.
[[noreturn]] void severe(int number, int channel);

// Error diagnostic about the run's outcome (201, 202): one line, no
// traceback; returns to the caller.
void error_diagnostic(int number);

}  // namespace vaultmix
