// The shortest form of a double, as std::to_chars(first, last, x) writes it:
// the fewest significant digits that read back to exactly x (of several,
// the one nearest x, ties to an even last digit), in plain decimal or in
// exponent form, whichever is shorter (plain on a tie): "0.1", "123456",
// "1e+16", "-2.5e-07". The digits come from the Schubfach method (126-bit
// powers of ten and three multiplications); the text is laid out here. The
// differential test holds it to std::to_chars.
#pragma once

#include <cstddef>
#include <string>

namespace vaultmix {

// The longest text write_shortest_form writes: "-1.2345678901234567e-308".
inline constexpr std::size_t SHORTEST_FORM_MAX = 24;

// Writes x at `out` and returns the end of the text; `out` has room for
// SHORTEST_FORM_MAX bytes. NaN and the infinities are written as
// std::to_chars writes them ("nan", "-inf").
char* write_shortest_form(char* out, double x);

// Appends the shortest form of x to `text`.
inline void append_shortest(std::string& text, double x) {
    char buf[SHORTEST_FORM_MAX];
    text.append(buf, write_shortest_form(buf, x));
}

// The shortest form of x.
inline std::string shortest_text(double x) {
    char buf[SHORTEST_FORM_MAX];
    return std::string(buf, write_shortest_form(buf, x));
}

}  // namespace vaultmix
