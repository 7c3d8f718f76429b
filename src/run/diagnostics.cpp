// The diagnostics' table, building their lines, and the severe ending.
#include "run/diagnostics.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "model/search.hpp"
#include "run/deck_input.hpp"
#include "run/platform.hpp"
#include "run/traceback.hpp"

namespace vaultmix {
namespace {

constexpr const char* TAG = "vaultmix";

// "equilibrium search did not converge in 1000 passes", the number from the
// search's own limit.
constexpr auto NOT_CONVERGED_TEXT = [] {
    constexpr std::string_view head = "equilibrium search did not converge in ";
    constexpr std::string_view tail = " passes";
    std::array<char, 64> text{};
    std::size_t n = 0;
    for (char c : head) {
        text[n++] = c;
    }
    char digits[12] = {};
    int count = 0;
    for (int v = MAX_PASSES; v > 0; v /= 10) {
        digits[count++] = static_cast<char>('0' + v % 10);
    }
    while (count > 0) {
        text[n++] = digits[--count];
    }
    for (char c : tail) {
        text[n++] = c;
    }
    return text;
}();

constexpr Diagnostic DIAGNOSTICS[] = {
    {DIAG_PERMISSION, "permission to access file denied, unit %d, file %s", false},
    {DIAG_END_OF_FILE, "end-of-file during read, unit %d, file %s", false},
    {DIAG_ERROR_ON_CLOSE, "CLOSE error, unit %d, file %s", false},
    {DIAG_FILE_NOT_FOUND, "file not found, unit %d, file %s", false},
    {DIAG_OPEN_FAILURE, "open failure, unit %d, file %s", true},
    {DIAG_WRITE_ERROR, "error during write, unit %d, file %s", true},
    {DIAG_READ_ERROR, "error during read, unit %d, file %s", true},
    {DIAG_NO_SUCH_DEVICE, "no such device, unit %d, file %s", false},
    {DIAG_FILE_NAME, "file name specification error, unit %d, file %s", false},
    {DIAG_READONLY, "write to READONLY file, unit %d, file %s", false},
    {DIAG_SYNTAX, "list-directed I/O syntax error, unit %d, file %s", false},
    {DIAG_CONVERSION, "input conversion error, unit %d, file %s", false},
    {DIAG_NO_ROOT, "the temperature range does not separate a root", false},
    {DIAG_NOT_CONVERGED, NOT_CONVERGED_TEXT.data(), false},
};

constexpr Diagnostic UNEXPECTED = {0, "unexpected failure, unit %d, file %s", false};

const Diagnostic& diagnostic(int number) {
    for (const Diagnostic& d : DIAGNOSTICS) {
        if (d.number == number) {
            return d;
        }
    }
    return UNEXPECTED;
}

void append_number(std::string& text, long long n) {
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

void append_tagged_line(std::string& text, const char* line) {
    text += TAG;
    text += ": ";
    text += line;
    text += "\r\n";
}

void append_diagnostic_line(std::string& text, const char* severity, int number, int channel,
                            const char* file_name) {
    text += TAG;
    text += ": ";
    text += severity;
    text += " (";
    append_number(text, number);
    text += "): ";
    append_diagnostic_text(text, number, channel, file_name);
    text += "\r\n";
}

}  // namespace

std::span<const Diagnostic> diagnostic_table() { return DIAGNOSTICS; }

int diagnostic_for_open_error(int err, bool& with_os_line) {
    with_os_line = false;
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return DIAG_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return DIAG_PERMISSION;
    case EMFILE:
    case ENFILE:
        return DIAG_OPEN_FAILURE;
    case ENXIO:
    case ENODEV:
        return DIAG_NO_SUCH_DEVICE;
    case ENAMETOOLONG:
    case EINVAL:
        return DIAG_FILE_NAME;
    default:
        with_os_line = true;
        return DIAG_OPEN_FAILURE;
    }
}

void show_control_bytes_as_marks(std::string& text) {
    std::size_t to = 0;
    for (std::size_t from = 0; from < text.size(); ++from, ++to) {
        const auto b = static_cast<unsigned char>(text[from]);
        const bool c1 = b == 0xC2 && from + 1 < text.size() && (static_cast<unsigned char>(text[from + 1]) & 0xE0) == 0x80;
        if (c1) ++from;  // the two bytes become one mark
        text[to] = b < 0x20 || b == 0x7F || c1 ? '?' : text[from];
    }
    text.resize(to);
}

void append_diagnostic_text(std::string& text, int number, int channel, const char* file_name) {
    for (const char* p = diagnostic(number).text; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            append_number(text, channel);
            ++p;
        } else if (p[0] == '%' && p[1] == 's') {
            text += file_name;
            ++p;
        } else {
            text += *p;
        }
    }
}

void throw_severe(SevereFailure failure, bool with_traceback) {
    if (with_traceback) {
        append_traceback(failure.traceback);
    }
    throw failure;
}

std::string severe_text(const SevereFailure& failure) {
    std::string text = failure.preface;
    if (failure.os_error != 0 && diagnostic(failure.number).with_os_line) {
        append_tagged_line(text, std::strerror(failure.os_error));
    } else if (failure.note != nullptr) {
        append_tagged_line(text, failure.note);
    }
    append_diagnostic_line(text, "severe", failure.number, failure.channel, failure.file_name.c_str());
    text += failure.traceback;
    return text;
}

int report_severe(const SevereFailure& failure) {
    const std::string text = severe_text(failure);
    write_stderr_text(text.data(), text.size());
    close_registered_descriptors();
    const std::uint32_t code = 0xC0000000u | static_cast<std::uint32_t>(failure.number);
    return static_cast<int>(code & 0xFFu);
}

void error_diagnostic(int number) {
    std::string text;
    append_diagnostic_line(text, "error", number, 0, "");
    write_stderr_text(text.data(), text.size());
}

}  // namespace vaultmix
