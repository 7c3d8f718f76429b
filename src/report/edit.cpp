// Field editing: one correctly rounded conversion per field, then the field
// rules (sign of zero, exponent letter, leading zero, asterisks, special
// texts) applied to its text.
//
// The magnitudes the report meets most are converted here in integer
// arithmetic: a double is m * 2^e exactly, so its value scaled by a power of
// ten is a ratio of two integers that fit 128 bits, and the quotient rounded
// to nearest, ties to even, gives the digits. Every other value goes through
// std::to_chars. Both give the same digits, the exact binary value correctly
// rounded; the differential test holds them to glibc's snprintf.
#include "report/edit.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "report/short_copy.hpp"

namespace vaultmix {
namespace {

using u128 = unsigned __int128;

// A finite double as sign, integer mantissa and binary exponent: m * 2^e.
struct Binary {
    bool negative;
    std::uint64_t m;
    int e;
    int biased;  // the stored exponent field, 0 for zeros and subnormals
};

Binary decompose(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) {
        return {(bits >> 63) != 0, fraction, -1074, 0};
    }
    return {(bits >> 63) != 0, fraction | (std::uint64_t{1} << 52), biased - 1075, biased};
}

// 10^0 to 10^38, the powers below 2^128.
constexpr auto POW10 = [] {
    struct Table {
        u128 p[39];
    } t{};
    t.p[0] = 1;
    for (int i = 1; i < 39; ++i) {
        t.p[i] = t.p[i - 1] * 10;
    }
    return t;
}();

// num / den rounded to nearest, ties to even; both below half the range of U.
template <class U>
std::uint64_t divide_rounded(U num, U den) {
    U q = num / den;
    const U r = num % den;
    if (2 * r > den || (2 * r == den && (q & 1) != 0)) {
        ++q;
    }
    return static_cast<std::uint64_t>(q);
}

// m * 2^e / 10^k rounded to nearest, ties to even, in 128 bits: for the
// ranges that eight_digits admits, numerator and denominator stay below
// 2^126. Out of line, so that the common 64-bit case stays short.
[[gnu::noinline]] std::uint64_t scaled_rounded_wide(const Binary& b, int k) {
    u128 num = b.m;
    u128 den = 1;
    if (b.e >= 0) {
        num <<= b.e;
    } else {
        den <<= -b.e;
    }
    if (k >= 0) {
        den *= POW10.p[k];
    } else {
        num *= POW10.p[-k];
    }
    return divide_rounded<u128>(num, den);
}

std::uint64_t scaled_rounded(const Binary& b, int k) {
    if (b.e < 0 && b.e > -63 && k >= 0 && k <= 19 &&
        static_cast<std::uint64_t>(POW10.p[k]) < (std::uint64_t{1} << (63 + b.e))) {
        // Everything fits 64 bits: m below 2^53, 10^k * 2^-e below 2^63.
        return divide_rounded<std::uint64_t>(b.m, static_cast<std::uint64_t>(POW10.p[k]) << -b.e);
    }
    return scaled_rounded_wide(b, k);
}

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two digits of v < 100 at `at`.
inline void put_pair(char* at, std::uint32_t v) { std::memcpy(at, DIGIT_PAIRS + 2 * v, 2); }

// Writes the decimal digits of v ending just before `end`, at least
// `min_digits` of them (leading zeros); returns where they start.
inline char* digits_before(char* end, std::uint64_t v, int min_digits) {
    while (v >= 10 || min_digits > 1) {
        const std::size_t pair = 2 * static_cast<std::size_t>(v % 100);
        v /= 100;
        *--end = DIGIT_PAIRS[pair + 1];
        *--end = DIGIT_PAIRS[pair];
        min_digits -= 2;
        if (v == 0 && min_digits <= 0) {
            return end;
        }
    }
    *--end = static_cast<char>('0' + v);
    return end;
}

// NaN and the infinities are written left-aligned after one blank.
bool edit_special(char* out, int width, double x) {
    if (std::isfinite(x)) {
        return false;
    }
    const char* const text = std::isnan(x) ? "NaN" : x > 0 ? "Infinity" : "-Infinity";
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

// A field's text, built right to left at the end of a blank buffer so that
// a field of up to 32 columns is placed with one copy.
class FieldText {
public:
    FieldText() { std::memset(bytes_, ' ', sizeof bytes_); }
    char* end() { return bytes_ + sizeof bytes_; }
    // Right-aligned in `width` columns, asterisks if longer.
    void place(char* out, int width, const char* start) {
        const int len = static_cast<int>(end() - start);
        if (len <= width && width <= static_cast<int>(sizeof bytes_)) {
            short_copy<32>(out, end() - width, static_cast<std::size_t>(width));
        } else {
            right_align(out, width, start, len);
        }
    }

private:
    char bytes_[32];
};

// The eight significant digits of a finite non-zero x with 1e-14 <= |x| < 2^113,
// as q in [10^7, 10^8) and the decimal exponent E: |x| ~ q * 10^(E-7).
// False outside that range (the integers would pass 126 bits).
bool eight_digits(const Binary& b, std::uint64_t& q, int& E) {
    if (b.biased == 0 || b.e > 60) {
        return false;
    }
    // floor(log10(2^p)) for the binade 2^p <= x < 2^(p+1): E is this or one more.
    E = ((b.biased - 1023) * 78913) >> 18;
    if (E < -14) {
        return false;
    }
    for (;;) {
        q = scaled_rounded(b, E - 7);
        // Too many digits: E was one short, or the rounding carried into the
        // next decade (99999999.5 -> 10^8); one more exponent settles both.
        if (q < 100'000'000) {
            return true;
        }
        ++E;
    }
}

// Exponent field with 7 decimals by integer arithmetic; false if the value
// needs std::to_chars.
bool exponent_7(char* out, int width, double x) {
    FieldText text;
    char* p = text.end();
    if (x == 0.0) {
        static constexpr char zero[] = "0.0000000E+00";
        p -= sizeof zero - 1;
        std::memcpy(p, zero, sizeof zero - 1);
        text.place(out, width, p);
        return true;
    }
    const Binary b = decompose(x);
    std::uint64_t q;
    int E;
    if (!eight_digits(b, q, E)) {
        return false;
    }
    // "D.DDDDDDDE+XX": |E| < 100 in this range, letter, sign and two digits.
    const auto high = static_cast<std::uint32_t>(q / 10'000);  // DDDD
    const auto low = static_cast<std::uint32_t>(q % 10'000);   // DDDD
    p -= 13;
    p[0] = static_cast<char>('0' + high / 1000);
    p[1] = '.';
    p[2] = static_cast<char>('0' + high / 100 % 10);
    put_pair(p + 3, high % 100);
    put_pair(p + 5, low / 100);
    put_pair(p + 7, low % 100);
    p[9] = 'E';
    p[10] = E < 0 ? '-' : '+';
    put_pair(p + 11, static_cast<std::uint32_t>(E < 0 ? -E : E));
    if (b.negative) {
        *--p = '-';
    }
    text.place(out, width, p);
    return true;
}

// Fixed-point field with 0 to 3 decimals by integer arithmetic for |x| < 2^53;
// false if the value needs std::to_chars.
bool fixed_small(char* out, int width, int decimals, double x) {
    static constexpr std::uint64_t TEN_TO[] = {1, 10, 100, 1000};
    if (decimals < 0 || decimals > 3) {
        return false;
    }
    const Binary b = decompose(x);
    if (b.e >= 0) {
        return false;
    }
    // |x| * 10^d = v / 2^s exactly, v below 2^63.
    const std::uint64_t v = b.m * TEN_TO[decimals];
    const int s = -b.e;
    std::uint64_t q = 0;  // s >= 64: v / 2^s is below one half
    if (s < 64) {
        q = v >> s;
        const std::uint64_t r = v & ((std::uint64_t{1} << s) - 1);
        const std::uint64_t half = std::uint64_t{1} << (s - 1);
        if (r > half || (r == half && (q & 1) != 0)) {
            ++q;
        }
    }
    FieldText text;
    char* const end = text.end();
    char* p = end;
    // Each case divides by a constant, which the compiler multiplies by.
    std::uint64_t whole = q;
    switch (decimals) {
    case 1: whole = q / 10; break;
    case 2: whole = q / 100; break;
    case 3: whole = q / 1000; break;
    }
    if (decimals > 0) {
        p = digits_before(p, q - whole * TEN_TO[decimals], decimals);
        *--p = '.';
    }
    p = digits_before(p, whole, 1);
    // A value that rounds to zero prints unsigned.
    const bool minus = b.negative && q != 0;
    const int len = static_cast<int>(end - p) + (minus ? 1 : 0);
    if (len > width && whole == 0 && decimals > 0) {
        // Too long: drop the lone leading "0" of the integer part first.
        *p++ = ' ';
    }
    if (minus) {
        *--p = '-';
    }
    text.place(out, width, p);
    return true;
}

// The general paths through std::to_chars, out of line so that the fast
// paths above keep a small frame.
[[gnu::noinline]] void exponent_by_to_chars(char* out, int width, int decimals, double x) {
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

[[gnu::noinline]] void fixed_by_to_chars(char* out, int width, int decimals, double x) {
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

}  // namespace

void edit_exponent(char* out, int width, int decimals, double x) {
    if (!edit_special(out, width, x) && !(decimals == 7 && exponent_7(out, width, x))) {
        exponent_by_to_chars(out, width, decimals, x);
    }
}

void edit_fixed(char* out, int width, int decimals, double x) {
    if (!edit_special(out, width, x) && !fixed_small(out, width, decimals, x)) {
        fixed_by_to_chars(out, width, decimals, x);
    }
}

void edit_integer(char* out, int width, std::int32_t value) {
    FieldText text;
    // The magnitude as unsigned: -2^31 has no positive int32.
    const std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    char* p = digits_before(text.end(), magnitude, 1);
    if (value < 0) {
        *--p = '-';
    }
    text.place(out, width, p);
}

}  // namespace vaultmix
