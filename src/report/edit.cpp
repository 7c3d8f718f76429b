// Field editing on top of std::to_chars: one correctly rounded conversion per
// field, then the field rules (sign of zero, exponent letter, leading zero,
// asterisks, special texts) applied to its text.
#include "report/edit.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vaultmix {
namespace {

// NaN and the infinities are written left-aligned after one blank.
bool edit_special(char* out, int width, double x) {
    const char* text;
    if (std::isnan(x)) {
        text = "NaN";
    } else if (std::isinf(x)) {
        text = x > 0 ? "Infinity" : "-Infinity";
    } else {
        return false;
    }
    std::memset(out, ' ', static_cast<std::size_t>(width));
    const std::size_t n = std::strlen(text);
    const std::size_t room = width > 1 ? static_cast<std::size_t>(width - 1) : 0;
    std::memcpy(out + 1, text, n < room ? n : room);
    return true;
}

void right_align(char* out, int width, const char* text, int len) {
    if (len > width) {
        std::memset(out, '*', static_cast<std::size_t>(width));
        return;
    }
    std::memset(out, ' ', static_cast<std::size_t>(width - len));
    std::memcpy(out + (width - len), text, static_cast<std::size_t>(len));
}

}  // namespace

void edit_exponent(char* out, int width, int decimals, double x) {
    if (edit_special(out, width, x)) {
        return;
    }
    // to_chars gives "d.ddddddde+XX" (two or three exponent digits).
    char text[40];
    char* const end =
        std::to_chars(text, text + sizeof text, x == 0.0 ? 0.0 : x,
                      std::chars_format::scientific, decimals).ptr;
    char* e = static_cast<char*>(std::memchr(text, 'e', static_cast<std::size_t>(end - text)));
    int len;
    if (end - (e + 2) >= 3) {
        // |exponent| >= 100: the letter gives way to the third digit.
        std::memmove(e, e + 1, static_cast<std::size_t>(end - (e + 1)));
        len = static_cast<int>(end - text) - 1;
    } else {
        *e = 'E';
        len = static_cast<int>(end - text);
    }
    right_align(out, width, text, len);
}

void edit_fixed(char* out, int width, int decimals, double x) {
    if (edit_special(out, width, x)) {
        return;
    }
    // The largest double has 309 integer digits.
    char text[400];
    char* const end =
        std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals).ptr;
    char* start = text;
    if (*start == '-') {
        // A value that rounds to zero prints unsigned.
        bool all_zero = true;
        for (const char* p = start + 1; p < end; ++p) {
            if (*p >= '1' && *p <= '9') {
                all_zero = false;
                break;
            }
        }
        if (all_zero) {
            ++start;
        }
    }
    int len = static_cast<int>(end - start);
    if (len > width) {
        // Too long: drop a lone leading "0" of the integer part first.
        char* digit = *start == '-' ? start + 1 : start;
        if (digit[0] == '0' && digit[1] == '.') {
            std::memmove(digit, digit + 1, static_cast<std::size_t>(end - (digit + 1)));
            --len;
        }
    }
    right_align(out, width, start, len);
}

void edit_integer(char* out, int width, std::int32_t value) {
    char text[16];
    char* const end = std::to_chars(text, text + sizeof text, value).ptr;
    right_align(out, width, text, static_cast<int>(end - text));
}

}  // namespace vaultmix
