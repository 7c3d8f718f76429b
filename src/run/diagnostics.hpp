// Diagnostics on standard error: "vaultmix: severe (24): end-of-file during
// read, unit 5, file /dir/vaultmix.dat", an operating-system line before it
// where the channel saved an error number, and a traceback table after a
// severe one. Standard error is a text stream: each LF goes out as CR LF.
// This layer knows the texts only; the channels hand it what it shows.
#pragma once

#include <span>
#include <string>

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

// One diagnostic: its number, its text ("%d" the channel number, "%s" its
// file name) and whether an operating-system line may come before it.
struct Diagnostic {
    int number;
    const char* text;
    bool with_os_line;
};

// Every diagnostic the program writes, in number order.
std::span<const Diagnostic> diagnostic_table();

// The diagnostic that an open failing with `err` gives, and whether the
// system's text for `err` goes before it.
int diagnostic_for_open_error(int err, bool& with_os_line);

// Text from outside (a file name, deck text) made fit for a line on
// standard error: every control byte (below 0x20, and 0x7F) and every C1
// control written in UTF-8 (0xC2 0x80 to 0xC2 0x9F, such as the one-byte
// CSI) is shown as one '?', so that none can split the line or drive the
// terminal. Other bytes, UTF-8 letters among them, stay as they are.
void show_control_bytes_as_marks(std::string& text);

// Appends the text of diagnostic `number` with the channel's number and
// file name filled in, without a line end.
void append_diagnostic_text(std::string& text, int number, int channel, const char* file_name);

// A severe failure on its way to the program's main, which reports it
// once: the diagnostic's number, the channel and its file name, the
// system's error (0 for none) or else a line of the program's own, whole
// lines the run says before them, and the traceback of the calls in
// progress where it happened ("" where the program shows none).
struct SevereFailure {
    int number;
    int channel;
    std::string file_name;
    int os_error = 0;
    const char* note = nullptr;  // static text, or nullptr
    std::string preface;         // lines ending in CR LF, or ""
    std::string traceback;
};

// Throws `failure`, with the traceback of the calls in progress when
// `with_traceback`.
[[noreturn]] void throw_severe(SevereFailure failure, bool with_traceback = true);

// The run's lines for `failure`: its preface, the system's text for its
// error (when not 0 and the diagnostic takes one) or else its note on a
// line of its own,
// then "vaultmix: severe (N): ...", each ending in CR LF as the run has
// always written them (the text stream adds its own CR), and the traceback.
std::string severe_text(const SevereFailure& failure);

// Reports `failure` as the run does (severe_text on standard error as a
// text stream), closes the registered descriptors and returns the exit
// status: the low byte of the code hex C0000000 plus the number, which is
// the number itself.
int report_severe(const SevereFailure& failure);

// Error diagnostic about the run's outcome (201, 202): one line, no
// traceback; returns to the caller.
void error_diagnostic(int number);

}  // namespace vaultmix
