// Building and writing diagnostics, and the severe ending.
#include "run/diagnostics.hpp"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "run/channels.hpp"
#include "run/platform.hpp"
#include "run/traceback.hpp"

namespace vaultmix {
namespace {

constexpr const char* TAG = "vaultmix";

// Message templates; "%d" is the channel number, "%s" its file name.
const char* template_for(int number) {
    switch (number) {
    case 9: return "permission to access file denied, unit %d, file %s\r\n";
    case 24: return "end-of-file during read, unit %d, file %s\r\n";
    case 28: return "CLOSE error, unit %d, file %s\r\n";
    case 29: return "file not found, unit %d, file %s\r\n";
    case 30: return "open failure, unit %d, file %s\r\n";
    case 38: return "error during write, unit %d, file %s\r\n";
    case 39: return "error during read, unit %d, file %s\r\n";
    case 42: return "no such device, unit %d, file %s\r\n";
    case 43: return "file name specification error, unit %d, file %s\r\n";
    case 47: return "write to READONLY file, unit %d, file %s\r\n";
    case 59: return "list-directed I/O syntax error, unit %d, file %s\r\n";
    case 64: return "input conversion error, unit %d, file %s\r\n";
    case 201: return "the temperature range does not separate a root\r\n";
    case 202: return "equilibrium search did not converge in 1000 passes\r\n";
    default: return "unexpected failure, unit %d, file %s\r\n";
    }
}

void append_number(std::string& text, long long n) {
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

void append_diagnostic_line(std::string& text, const char* severity, int number, int channel) {
    text += TAG;
    text += ": ";
    text += severity;
    text += " (";
    append_number(text, number);
    text += "): ";
    for (const char* p = template_for(number); *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            append_number(text, channel);
            ++p;
        } else if (p[0] == '%' && p[1] == 's') {
            text += channel_file_name(channel);
            ++p;
        } else {
            text += *p;
        }
    }
}

}  // namespace

void severe(int number, int channel) {
    std::string text;
    if (const int err = take_channel_errno(channel); err != 0) {
        text += TAG;
        text += ": ";
        text += std::strerror(err);
        text += "\r\n";
    } else if (const char* note = take_channel_note(channel); note != nullptr) {
        text += TAG;
        text += ": ";
        text += note;
        text += "\r\n";
    }
    append_diagnostic_line(text, "severe", number, channel);
    append_traceback(text);
    write_stderr_text(text.data(), text.size());
    close_all_channels();
    // The full code is hex C0000000 plus the number; a Linux parent sees its
    // low byte, which is the number itself.
    const std::uint32_t code = 0xC0000000u | static_cast<std::uint32_t>(number);
    std::_Exit(static_cast<int>(code & 0xFFu));
}

void error_diagnostic(int number) {
    std::string text;
    append_diagnostic_line(text, "error", number, 0);
    write_stderr_text(text.data(), text.size());
}

}  // namespace vaultmix
