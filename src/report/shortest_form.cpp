// Shortest digits by Schubfach: of the decimals in the interval of reals that
// round to x, the method first tries one digit fewer than a 17-digit
// estimate, then the two neighbours of the estimate, each test a comparison
// of exact integers scaled by a 126-bit power of ten.
#include "report/shortest_form.hpp"

#include "report/short_copy.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace vaultmix {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr int Q_MIN = -1074;           // exponent of the least subnormal's unit
constexpr u64 C_MIN = u64{1} << 52;    // least normal significand
constexpr int P = 53;                  // significand bits
constexpr u64 C_TINY = 3;              // subnormals below this need a digit more
constexpr int K_MIN = -324;
constexpr u64 MASK_63 = (u64{1} << 63) - 1;

struct Pow10 {
    u64 high;  // g >> 63
    u64 low;   // g & MASK_63
};

constexpr Pow10 G[] = {
#include "report/shortest_table.inc"
};
static_assert(sizeof G / sizeof G[0] == 617);

// floor(q log10 2), floor(log10(3/4 2^q)) and floor(e log2 10) for the
// exponents a double can need.
constexpr int floor_log10_pow2(int q) { return static_cast<int>((q * 661'971'961'083LL) >> 41); }
constexpr int floor_log10_three_quarters_pow2(int q) {
    return static_cast<int>((q * 661'971'961'083LL - 274'743'187'321LL) >> 41);
}
constexpr int floor_log2_pow10(int e) { return static_cast<int>((e * 913'124'641'741LL) >> 38); }

u64 multiply_high(u64 a, u64 b) { return static_cast<u64>((static_cast<u128>(a) * b) >> 64); }

// cp g 2^-127 rounded to odd, where g = high 2^63 + low.
u64 round_to_odd(const Pow10& g, u64 cp) {
    const u64 x1 = multiply_high(g.low, cp);
    const u64 y0 = g.high * cp;
    const u64 y1 = multiply_high(g.high, cp);
    const u64 z = (y0 >> 1) + x1;
    const u64 vbp = y1 + (z >> 63);
    return vbp | (((z & MASK_63) + MASK_63) >> 63);
}

struct Decimal {
    u64 digits;  // may end in zeros
    int exponent;
};

// The shortest decimal for c 2^q, where dk = -1 marks a tiny subnormal whose
// c has been multiplied by ten.
Decimal to_decimal(int q, u64 c, int dk) {
    const u64 out = c & 1;
    const u64 cb = c << 2;
    const u64 cbr = cb + 2;
    u64 cbl;
    int k;
    if (c != C_MIN || q == Q_MIN) {
        cbl = cb - 2;
        k = floor_log10_pow2(q);
    } else {
        cbl = cb - 1;  // the gap below a power of two is half the gap above
        k = floor_log10_three_quarters_pow2(q);
    }
    const int h = q + floor_log2_pow10(-k) + 2;
    const Pow10& g = G[k - K_MIN];
    const u64 vb = round_to_odd(g, cb << h);
    const u64 vbl = round_to_odd(g, cbl << h);
    const u64 vbr = round_to_odd(g, cbr << h);
    const u64 s = vb >> 2;
    // The method as first published keeps two digits at least; one digit
    // is shorter still for the least subnormals, hence 10 and not 100.
    if (s >= 10) {
        const u64 sp10 = 10 * multiply_high(s, 115'292'150'460'684'698ull << 4);  // s rounded down to tens
        const u64 tp10 = sp10 + 10;
        const bool upin = vbl + out <= sp10 << 2;
        const bool wpin = (tp10 << 2) + out <= vbr;
        if (upin != wpin) {
            return {upin ? sp10 : tp10, k + dk};
        }
    }
    const u64 t = s + 1;
    const bool uin = vbl + out <= s << 2;
    const bool win = (t << 2) + out <= vbr;
    if (uin != win) {
        return {uin ? s : t, k + dk};
    }
    const auto cmp = static_cast<std::int64_t>(vb - ((s + t) << 1));
    return {cmp < 0 || (cmp == 0 && (s & 1) == 0) ? s : t, k + dk};
}

// The decimal of a finite nonzero magnitude given by its bits.
Decimal shortest(u64 bits) {
    const u64 t = bits & (C_MIN - 1);
    const int bq = static_cast<int>(bits >> 52);
    if (bq != 0) {
        const int mq = -Q_MIN + 1 - bq;
        const u64 c = C_MIN | t;
        if (0 < mq && mq < P) {  // a whole number below 2^53
            const u64 f = c >> mq;
            if (f << mq == c) {
                return {f, 0};
            }
        }
        return to_decimal(-mq, c, 0);
    }
    return t < C_TINY ? to_decimal(Q_MIN, 10 * t, -1) : to_decimal(Q_MIN, t, 0);
}

constexpr char PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr u64 POW10[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                         100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
                         10000000000000ull, 100000000000000ull, 1000000000000000ull, 10000000000000000ull,
                         100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull};

// The number of decimal digits of v > 0: from its bit length (log10 2 is
// about 1233/4096), one more where v reaches the next power of ten.
int digit_count(u64 v) {
    const int guess = ((64 - std::countl_zero(v)) * 1233) >> 12;
    return guess + (v >= POW10[guess] ? 1 : 0);
}

// Writes the eight digits of v < 10^8, leading zeros included, ending at
// `end`: y holds v / 10^6 in fixed point with 57 fraction bits (rounded up,
// which is exact enough for every v below 10^8), so that its integer part
// is the first two digits and each multiplication by 100 brings up the next
// two.
void put_eight_digits(char* end, std::uint32_t v) {
    constexpr u64 MASK_57 = (u64{1} << 57) - 1;
    u64 y = u64{v} * 144'115'188'076ull;
    std::memcpy(end - 8, PAIRS + 2 * (y >> 57), 2);
    y = (y & MASK_57) * 100;
    std::memcpy(end - 6, PAIRS + 2 * (y >> 57), 2);
    y = (y & MASK_57) * 100;
    std::memcpy(end - 4, PAIRS + 2 * (y >> 57), 2);
    y = (y & MASK_57) * 100;
    std::memcpy(end - 2, PAIRS + 2 * (y >> 57), 2);
}

// Writes the n digits of v < 10^n ending at `end` in blocks of eight; the
// last block is written whole, so up to 7 zeros land before the digits.
void put_digits(char* end, u64 v, int n) {
    while (n > 8) {
        put_eight_digits(end, static_cast<std::uint32_t>(v % 100'000'000));
        v /= 100'000'000;
        end -= 8;
        n -= 8;
    }
    put_eight_digits(end, static_cast<std::uint32_t>(v));
}

// In the functions below, `out` lies in a scratch buffer with room for 8
// bytes before it (where put_digits may write) and 16 past the text, so
// that the zeros and the digits after the point move as fixed-size blocks.

// d 10^x with n digits in d (no trailing zero) and x the exponent of the
// leading digit, in exponent form: "1.25e-07".
char* put_exponent_form(char* out, u64 d, int n, int x) {
    put_digits(out + 1 + n, d, n);
    out[0] = out[1];
    if (n > 1) {
        out[1] = '.';
        out += n + 1;
    } else {
        out += 1;
    }
    *out++ = 'e';
    *out++ = x < 0 ? '-' : '+';
    const unsigned ax = static_cast<unsigned>(x < 0 ? -x : x);
    if (ax >= 100) {
        *out++ = static_cast<char>('0' + ax / 100);
    }
    std::memcpy(out, PAIRS + 2 * (ax % 100), 2);
    return out + 2;
}

// "0." and z zeros, as the last 2 + z of eight bytes.
constexpr char FRACTION_START[4][9] = {"000000" "0.", "00000" "0.0", "0000" "0.00", "000" "0.000"};

// The same in plain decimal: "123000", "12.5", "0.000125". The plain form
// is taken only while it is no longer than the exponent form, which bounds
// the zeros after the point to 3 and those of a whole number to 5.
char* put_plain_form(char* out, u64 d, int n, int x) {
    if (x < 0) {
        const int zeros = -x - 1;
        put_digits(out + 2 + zeros + n, d, n);
        std::memcpy(out + 2 + zeros - 8, FRACTION_START[zeros], 8);  // over put_digits' zeros
        return out + 2 + zeros + n;
    }
    put_digits(out + n, d, n);
    if (x + 1 >= n) {
        std::memcpy(out + n, "00000000", 8);
        return out + x + 1;
    }
    // the point inside the digits: those after it move one place on
    char fraction[16];
    std::memcpy(fraction, out + x + 1, sizeof fraction);
    std::memcpy(out + x + 2, fraction, sizeof fraction);
    out[x + 1] = '.';
    return out + n + 1;
}

// From 2^53 on every double is a whole number; where its plain form would
// pad the shortest digits with zeros, the whole number's own digits are as
// short and nearer (std::to_chars writes 2228023225231305984, not
// 2228023225231306000).
constexpr u64 WHOLE_FROM = u64{1076} << 52;

// The whole number given by `magnitude`'s bits, of `n` digits (at most 23).
char* put_whole(char* out, u64 magnitude, int n) {
    const int shift = static_cast<int>(magnitude >> 52) - 1075;
    u128 v = static_cast<u128>(C_MIN | (magnitude & (C_MIN - 1))) << shift;
    constexpr u64 TEN_19 = 10'000'000'000'000'000'000ull;
    const auto low = static_cast<u64>(v % TEN_19);
    const auto high = static_cast<u64>(v / TEN_19);
    if (n > 19) {
        put_digits(out + n, low, 19);  // first: the zeros it puts before its digits are then overwritten
        put_digits(out + n - 19, high, n - 19);
    } else {
        put_digits(out + n, low, n);
    }
    return out + n;
}

// The shortest text of a finite nonzero magnitude at `out`; returns its end.
char* put_magnitude(char* out, u64 magnitude) {
    Decimal dec = shortest(magnitude);
    while (dec.digits % 10 == 0) {
        dec.digits /= 10;
        ++dec.exponent;
    }
    const int n = digit_count(dec.digits);
    const int x10 = dec.exponent + n - 1;  // exponent of the leading digit
    const int ax = x10 < 0 ? -x10 : x10;
    const int exponent_length = n + (n > 1 ? 1 : 0) + 2 + (ax >= 100 ? 3 : 2);
    const int plain_length = x10 < 0 ? n + 1 - x10 : (x10 + 1 >= n ? x10 + 1 : n + 1);
    if (plain_length > exponent_length) {
        return put_exponent_form(out, dec.digits, n, x10);
    }
    if (x10 + 1 > n && magnitude >= WHOLE_FROM) {
        return put_whole(out, magnitude, x10 + 1);
    }
    return put_plain_form(out, dec.digits, n, x10);
}

}  // namespace

char* write_shortest_form(char* out, double x) {
    const u64 bits = std::bit_cast<u64>(x);
    const u64 magnitude = bits & ~(u64{1} << 63);
    if (magnitude >= u64{0x7ff} << 52) {
        return std::to_chars(out, out + SHORTEST_FORM_MAX, x).ptr;
    }
    // The text is laid out in a scratch buffer and copied out at the end;
    // the sign goes on last, over what the digits may have put before them.
    char text[8 + SHORTEST_FORM_MAX + 24];
    char* start = text + 8;
    char* end;
    if (magnitude == 0) {
        *start = '0';
        end = start + 1;
    } else {
        end = put_magnitude(start, magnitude);
    }
    if (bits >> 63) {
        *--start = '-';
    }
    const auto size = static_cast<std::size_t>(end - start);
    short_copy<32>(out, start, size);
    return out + size;
}

}  // namespace vaultmix
