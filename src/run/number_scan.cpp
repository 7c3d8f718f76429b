#include "run/number_scan.hpp"

#include <charconv>
#include <cstddef>
#include <system_error>

namespace vaultmix {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent_letter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

// Exponent digit strings of any length are accumulated up to this bound
// only: it lies so far outside the double range that no mantissa, leading
// zeros included, can bring the value back into it.
constexpr long long EXPONENT_LIMIT = 1'000'000'000'000'000LL;

// Where the walk over a token stands in its parts.
enum class Part { Mantissa, Letter, ExponentSign, ExponentDigits, Done };

// What the walk has seen of the token's form as a whole.
struct FormFacts {
    char stray = '\0';         // the first character no number holds
    bool any_stray = false;
    int points = 0;
    int letters = 0;
    bool double_sign = false;  // a sign after a sign with no digit between
    bool sign_open = false;
    bool letter_first = false; // an exponent letter before any digit
    bool any_digit = false;

    void see(char c) {
        if (is_digit(c)) {
            any_digit = true;
            sign_open = false;
        } else if (c == '.') {
            ++points;
        } else if (is_exponent_letter(c)) {
            ++letters;
            letter_first = letter_first || !any_digit;
        } else if (is_sign(c)) {
            double_sign = double_sign || sign_open;
            sign_open = true;
        } else if (!any_stray) {
            any_stray = true;
            stray = c;
        }
    }

    // The fault in the token's form, in order of rank; `last` is the
    // token's last character and `part` where the walk ended.
    ScanError error(char last, Part part) const {
        if (any_stray) return ScanError::foreign_character;
        if (points > 1) return ScanError::second_point;
        if (letters > 1) return ScanError::second_exponent_letter;
        if (double_sign) return ScanError::two_signs;
        if (letter_first) return ScanError::letter_before_digit;
        if (is_sign(last)) {
            // A sign that opens an exponent wants its digits; any other one
            // (alone, after a whole exponent) has none to go with.
            return part == Part::ExponentSign ? ScanError::exponent_without_digits
                                              : ScanError::sign_without_digits;
        }
        if (!any_digit) return ScanError::no_digit;
        return ScanError::none;
    }
};

// One step of the walk through the parts at character i of t; records the
// first fault of the parts in s.error.
Part step(std::string_view t, std::size_t i, Part part, NumberScan& s, std::size_t& from) {
    const char c = t[i];
    switch (part) {
    case Part::Mantissa:
        if (is_digit(c) || c == '.') {
            return Part::Mantissa;
        }
        s.mantissa = t.substr(from, i - from);
        if (s.mantissa.find_first_not_of('.') == std::string_view::npos) {
            s.error = ScanError::no_mantissa_digit;  // a point alone before a sign exponent, as in .-5
            return Part::Done;
        }
        if (is_exponent_letter(c)) {
            return Part::Letter;
        }
        s.exponent_negative = c == '-';
        return Part::ExponentSign;
    case Part::Letter:
        if (is_sign(c)) {
            s.exponent_negative = c == '-';
            return Part::ExponentSign;
        }
        [[fallthrough]];
    case Part::ExponentSign:
        if (!is_digit(c)) {
            // A letter alone may be followed by nothing; a sign needs a digit.
            s.error = part == Part::Letter ? ScanError::text_after_exponent
                                           : ScanError::exponent_without_digits;
            return Part::Done;
        }
        from = i;
        return Part::ExponentDigits;
    case Part::ExponentDigits:
        if (is_digit(c)) {
            return Part::ExponentDigits;
        }
        s.exponent = t.substr(from, i - from);
        s.error = ScanError::text_after_exponent;
        return Part::Done;
    case Part::Done:
        break;
    }
    return Part::Done;
}

// The digits of a mantissa: how many stand before the point and where the
// leading nonzero one is.
void count_mantissa_digits(NumberScan& s) {
    long long digits = 0;
    s.integer_digits = -1;
    for (const char c : s.mantissa) {
        if (c == '.') {
            s.integer_digits = digits;
            continue;
        }
        if (s.first_nonzero < 0 && c != '0') {
            s.first_nonzero = digits;
        }
        ++digits;
    }
    if (s.integer_digits < 0) {
        s.integer_digits = digits;
    }
}

}  // namespace

NumberScan scan_number(std::string_view t) {
    NumberScan s;
    if (t.empty()) {
        s.error = ScanError::no_digit;
        return s;
    }
    FormFacts form;
    s.negative = t[0] == '-';
    std::size_t from = is_sign(t[0]) ? 1 : 0;
    Part part = Part::Mantissa;
    for (std::size_t i = 0; i < t.size(); ++i) {
        form.see(t[i]);
        if (i >= from && part != Part::Done) {
            part = step(t, i, part, s, from);
        }
    }
    const ScanError form_error = form.error(t.back(), part);
    if (form_error != ScanError::none) {
        s.error = form_error;
        s.character = form.stray;
        return s;
    }
    if (s.error != ScanError::none) {
        return s;
    }
    if (part == Part::Mantissa) {
        s.mantissa = t.substr(from);
    } else if (part == Part::ExponentDigits) {
        s.exponent = t.substr(from);
    }
    count_mantissa_digits(s);
    return s;
}

Conversion convert(const NumberScan& s, std::string& buffer) {
    buffer.clear();
    if (s.negative) {
        buffer += '-';
    }
    buffer += s.mantissa;
    if (!s.exponent.empty()) {
        buffer += s.exponent_negative ? "e-" : "e";
        buffer += s.exponent;
    }
    Conversion r;
    const char* const first = buffer.data();
    const char* const last = first + buffer.size();
    const std::from_chars_result result = std::from_chars(first, last, r.value, std::chars_format::general);
    if (result.ec == std::errc() && result.ptr == last) {
        return r;
    }
    if (result.ec != std::errc::result_out_of_range) {
        // The scan lets through only what from_chars reads whole.
        r.error = ScanError::no_digit;
        return r;
    }
    long long exponent = 0;
    for (const char c : s.exponent) {
        if (exponent < EXPONENT_LIMIT) {
            exponent = exponent * 10 + (c - '0');
        }
    }
    if (s.exponent_negative) {
        exponent = -exponent;
    }
    const long long leading = s.first_nonzero < 0 ? -1 : s.integer_digits - 1 - s.first_nonzero + exponent;
    if (leading >= 0) {
        r.error = ScanError::out_of_range;
        return r;
    }
    r.value = s.negative ? -0.0 : 0.0;
    return r;
}

}  // namespace vaultmix
