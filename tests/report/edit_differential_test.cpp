// Differential test of number editing: doubles and int32 values are edited in every field kind of the report (exponent 14/7,
// fixed 10/2, 10/3 and 14/2, integer 5) and each field is compared with a
// text derived here, independently of edit.cpp, from glibc's snprintf
// ("%.7E", "%.*f", "%d"), which is correctly rounded as well (nearest, ties
// to even, on the exact binary value), after applying the report's field
// rules to snprintf's text.
//
// The default run edits chosen values and a sample of every random family
// (under a second). The long run, a hundred times as many random values per
// family from another seed, needs VAULTMIX_EXHAUSTIVE=1 (CI sets it).
//
// Inputs come from a seeded std::mt19937_64. Every failure message carries
// the seed and the value's bit pattern; set VAULTMIX_DIFF_SEED (decimal or
// 0x...) to rerun with another seed.
#include <gtest/gtest.h>

#include "report/editing_examples.hpp"

#include <array>
#include <bit>
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "report/edit.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(thread_sanitizer)
#define VAULTMIX_DIFF_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VAULTMIX_DIFF_SANITIZED 1
#endif

namespace vaultmix {
namespace {

// Number of values per random family is multiplied by this in the long
// run: a hundred in an optimised build, ten under sanitizers or without
// optimisation.
#if defined(VAULTMIX_DIFF_SANITIZED) || !defined(__OPTIMIZE__)
constexpr long LONG_SCALE = 10;
#else
constexpr long LONG_SCALE = 100;
#endif

constexpr int MAX_REPORTS = 10;

// ---------------------------------------------------------------------------
// Reference texts: the report's field rules applied to snprintf's output.
// ---------------------------------------------------------------------------

// The text placed right-aligned in w columns (the text is never longer).
std::string right_aligned(const std::string& text, int w) {
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

// Not a number and the infinities: one blank, the text, blanks up to the
// field width (only defined here for fields of at least 10 columns).
bool special_field(double x, int w, std::string& field) {
    std::string text;
    if (x != x) {
        text = "NaN";
    } else if (x == std::numeric_limits<double>::infinity()) {
        text = "Infinity";
    } else if (x == -std::numeric_limits<double>::infinity()) {
        text = "-Infinity";
    } else {
        return false;
    }
    field = " " + text;
    field.resize(static_cast<std::size_t>(w), ' ');
    return true;
}

// Exponent field, width 14, 7 decimals, scale 1.
std::string reference_exponent(double x) {
    std::string field;
    if (special_field(x, 14, field)) {
        return field;
    }
    if (x == 0) {
        // Both zeros: fixed text, no minus sign.
        return right_aligned("0.0000000E+00", 14);
    }
    // snprintf: "[-]D.DDDDDDDE<sign><two or more digits>".
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.7E", x);
    const std::string s(buf, static_cast<std::size_t>(n));
    const std::size_t letter = s.rfind('E');
    const std::string mantissa = s.substr(0, letter);
    const char exp_sign = s[letter + 1];
    const std::string exp_digits = s.substr(letter + 2);
    std::string text;
    if (exp_digits.size() >= 3) {
        text = mantissa + exp_sign + exp_digits;  // |e| >= 100: no letter
    } else {
        text = mantissa + 'E' + exp_sign + exp_digits;
    }
    return right_aligned(text, 14);
}

// snprintf's "%.*f" text of a finite x: "[-]I.F" with d decimals.
std::string printf_fixed(double x, int d) {
    // At most 309 integer digits, a sign, a point and d decimals.
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", d, x);
    return std::string(buf, static_cast<std::size_t>(n));
}

// Fixed-point field of width w from snprintf's text with d decimals.
std::string fixed_field_from(const std::string& printed, int w) {
    std::string digits = printed;
    bool minus = false;
    if (!digits.empty() && digits[0] == '-') {
        minus = true;
        digits.erase(0, 1);
    }
    // The rounded value zero carries no sign.
    if (digits.find_first_of("123456789") == std::string::npos) {
        minus = false;
    }
    std::string text = (minus ? "-" : "") + digits;
    if (static_cast<int>(text.size()) > w && digits.size() >= 2 && digits[0] == '0' &&
        digits[1] == '.') {
        // Integer part "0" is left out when the text is too long.
        text = (minus ? "-" : "") + digits.substr(1);
    }
    if (static_cast<int>(text.size()) > w) {
        return std::string(static_cast<std::size_t>(w), '*');
    }
    return right_aligned(text, w);
}

// Fixed-point field, width w, d decimals.
std::string reference_fixed(double x, int w, int d) {
    std::string field;
    if (special_field(x, w, field)) {
        return field;
    }
    return fixed_field_from(printf_fixed(x, d), w);
}

// Integer field, width w.
std::string reference_integer(std::int32_t v, int w) {
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v));
    if (n > w) {
        return std::string(static_cast<std::size_t>(w), '*');
    }
    return right_aligned(std::string(buf, static_cast<std::size_t>(n)), w);
}

// ---------------------------------------------------------------------------
// The code under test, with a guard byte on either side of the field.
// ---------------------------------------------------------------------------

constexpr char GUARD = '\x7f';

struct Edited {
    std::string text;
    bool guards_intact;
};

template <class Edit>
Edited edited(int w, Edit edit) {
    std::array<char, 64> buf;
    buf.fill(GUARD);
    edit(buf.data() + 1);
    const bool intact = buf[0] == GUARD && buf[static_cast<std::size_t>(w) + 1] == GUARD;
    return {std::string(buf.data() + 1, static_cast<std::size_t>(w)), intact};
}

// ---------------------------------------------------------------------------
// Comparison, counting and reporting.
// ---------------------------------------------------------------------------

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }
double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

class Differ {
public:
    explicit Differ(std::uint64_t seed) : seed_(seed) {}

    bool stopped() const { return reported_ >= MAX_REPORTS; }
    long compared() const { return compared_; }
    long mismatches() const { return mismatches_; }
    long doubles() const { return doubles_; }
    long integers() const { return integers_; }

    // Every field kind of the report for one double.
    void all_fields(double x) {
        if (stopped()) {
            return;
        }
        ++doubles_;
        exponent(x);
        if (!std::isfinite(x)) {
            fixed(x, 10, 2, reference_fixed(x, 10, 2));
            fixed(x, 10, 3, reference_fixed(x, 10, 3));
            fixed(x, 14, 2, reference_fixed(x, 14, 2));
            return;
        }
        // One snprintf per number of decimals serves both widths.
        const std::string two = printf_fixed(x, 2);
        fixed(x, 10, 2, fixed_field_from(two, 10));
        fixed(x, 14, 2, fixed_field_from(two, 14));
        fixed(x, 10, 3, fixed_field_from(printf_fixed(x, 3), 10));
    }

    // For the families aimed at the exponent field, which reach magnitudes
    // up to 1e308: the fixed fields only below 1e20 (above, snprintf's "%f"
    // costs microseconds per value and families 2 and 3 cover them).
    void exponent_mainly(double x) {
        if (std::fabs(x) < 1e20) {
            all_fields(x);
        } else if (!stopped()) {
            ++doubles_;
            exponent(x);
        }
    }

    void exponent(double x) {
        const Edited got = edited(14, [&](char* out) { edit_exponent(out, 14, 7, x); });
        compare(14, -1, x, reference_exponent(x), got);
    }

    // The fixed field w/d alone, for widths that no report field has.
    void narrow_fixed(double x, int w, int d) {
        if (!stopped()) {
            ++doubles_;
            fixed(x, w, d, reference_fixed(x, w, d));
        }
    }

    void fixed(double x, int w, int d, const std::string& want) {
        const Edited got = edited(w, [&](char* out) { edit_fixed(out, w, d, x); });
        compare(w, d, x, want, got);
    }

    void integer(std::int32_t v, int w) {
        ++compared_;
        ++integers_;
        const Edited got = edited(w, [&](char* out) { edit_integer(out, w, v); });
        const std::string want = reference_integer(v, w);
        if (got.text == want && got.guards_intact) {
            return;
        }
        ++mismatches_;
        if (reported_ < MAX_REPORTS) {
            ++reported_;
            ADD_FAILURE() << "integer " << w << " mismatch (seed 0x" << std::hex << seed_
                          << std::dec << "): value " << v << "\n  expected \"" << want
                          << "\"\n  edited   \"" << got.text << "\""
                          << (got.guards_intact ? "" : "  (wrote outside its field)");
        }
    }

private:
    // d < 0: the exponent field (7 decimals).
    void compare(int w, int d, double x, const std::string& want, const Edited& got) {
        ++compared_;
        if (got.text == want && got.guards_intact) {
            return;
        }
        ++mismatches_;
        if (reported_ < MAX_REPORTS) {
            ++reported_;
            char kind[32];
            if (d < 0) {
                std::snprintf(kind, sizeof kind, "exponent %d/7", w);
            } else {
                std::snprintf(kind, sizeof kind, "fixed %d/%d", w, d);
            }
            char value[160];
            std::snprintf(value, sizeof value, "bits 0x%016" PRIx64 " (%.17g, %a)", bits_of(x),
                          x, x);
            ADD_FAILURE() << kind << " mismatch (seed 0x" << std::hex << seed_ << std::dec
                          << "): value " << value << "\n  expected \"" << want
                          << "\"\n  edited   \"" << got.text << "\""
                          << (got.guards_intact ? "" : "  (wrote outside its field)");
        }
    }

    std::uint64_t seed_;
    long compared_ = 0;
    long mismatches_ = 0;
    long doubles_ = 0;
    long integers_ = 0;
    int reported_ = 0;
};

// ---------------------------------------------------------------------------
// Inputs.
// ---------------------------------------------------------------------------

std::uint64_t test_seed() {
    if (const char* env = std::getenv("VAULTMIX_DIFF_SEED")) {
        return std::strtoull(env, nullptr, 0);
    }
    return 0x7661756c746d6978ULL;  // "vaultmix"
}

class Inputs {
public:
    explicit Inputs(std::uint64_t seed) : rng_(seed) {}

    std::uint64_t bits() { return rng_(); }
    // Uniform in [lo, hi].
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_);
    }
    bool coin() { return (rng_() >> 63) != 0; }
    double sign() { return coin() ? -1.0 : 1.0; }

    // Random sign and mantissa, unbiased binary exponent in [lo, hi]
    // (-1022 to 1023 for normal numbers).
    double in_binades(int lo, int hi) {
        const std::uint64_t exp = static_cast<std::uint64_t>(between(lo, hi) + 1023);
        const std::uint64_t mant = rng_() & ((1ULL << 52) - 1);
        return from_bits((rng_() & (1ULL << 63)) | (exp << 52) | mant);
    }

    // A random integer with 1 to max_digits decimal digits (digit count uniform).
    std::int64_t with_digits(int max_digits) {
        const int digits = static_cast<int>(between(1, max_digits));
        std::int64_t hi = 1;
        for (int i = 0; i < digits; ++i) {
            hi *= 10;
        }
        return between(hi / 10 == 1 ? 0 : hi / 10, hi - 1);
    }

private:
    std::mt19937_64 rng_;
};

// x and its neighbours up to r units in the last place on either side.
template <class F>
void around(double x, int r, F f) {
    double down = x;
    double up = x;
    f(x);
    for (int i = 0; i < r; ++i) {
        down = std::nextafter(down, -std::numeric_limits<double>::infinity());
        up = std::nextafter(up, std::numeric_limits<double>::infinity());
        f(down);
        f(up);
    }
}

double parse(const char* text) { return std::strtod(text, nullptr); }

// ---------------------------------------------------------------------------
// The reference itself reproduces the report's editing examples.
// ---------------------------------------------------------------------------

TEST(EditDifferential, ReferenceReproducesTheEditingExamples) {
    for (const ::vaultmix::testing::EditingExample& e : ::vaultmix::testing::EDITING_EXAMPLES) {
        SCOPED_TRACE(::testing::Message() << "value " << e.value);
        EXPECT_EQ(reference_exponent(e.value), e.e14_7);
        EXPECT_EQ(reference_fixed(e.value, 14, 2), e.f14_2);
        EXPECT_EQ(reference_fixed(e.value, 10, 2), e.f10_2);
        EXPECT_EQ(reference_fixed(e.value, 10, 3), e.f10_3);
    }
    EXPECT_EQ(reference_fixed(-0.5, 4, 2), "-.50");
    EXPECT_EQ(reference_fixed(-0.5, 3, 2), "***");
    EXPECT_EQ(reference_integer(1, 5), "    1");
    EXPECT_EQ(reference_integer(1000, 5), " 1000");
    EXPECT_EQ(reference_integer(-42, 5), "  -42");
    EXPECT_EQ(reference_integer(99999, 5), "99999");
    EXPECT_EQ(reference_integer(100000, 5), "*****");
}

// ---------------------------------------------------------------------------
// The differential run.
// ---------------------------------------------------------------------------

// Every input family, with `scale` times its base count of random values.
void run_families(Differ& diff, Inputs& in, long scale) {
    // 1. Chosen values: zeros, specials, extremes, the editing examples.
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double fixed_values[] = {
            0.0, -0.0, nan, -nan, std::numeric_limits<double>::signaling_NaN(),
            from_bits(0x7ff0000000000001ULL), from_bits(0xfff8000000000001ULL),
            from_bits(0x7fffffffffffffffULL), from_bits(0xffffffffffffffffULL),
            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
            std::numeric_limits<double>::min(), -std::numeric_limits<double>::min(),
            std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
            from_bits(0x000fffffffffffffULL), from_bits(0x800fffffffffffffULL),
            1.0, -0.0015, 123456.789, 99.995, 0.125, 132.375, -0.001, -0.006, -0.5,
            9.9999999999, 1e11, 1e100, -1e-100, 2.675, 0.015, 0.005,
        };
        for (double x : fixed_values) {
            around(x, 2, [&](double y) { diff.all_fields(y); });
        }
    }

    // 2. Uniformly random bit patterns: every exponent, NaN payloads,
    //    subnormals (1 in 2048), both signs. Half of them are above 1, where
    //    "%f" takes up to 30 microseconds; hence the small count.
    for (long i = 0; i < 15'000 * scale && !diff.stopped(); ++i) {
        diff.all_fields(from_bits(in.bits()));
    }

    // 3. Subnormals and the smallest normals; huge magnitudes.
    for (long i = 0; i < 5'000 * scale && !diff.stopped(); ++i) {
        const std::uint64_t sign = in.bits() & (1ULL << 63);
        const std::uint64_t mant = in.bits() >> in.between(12, 63);  // short and long
        diff.all_fields(from_bits(sign | mant));                       // subnormal
        diff.all_fields(in.in_binades(-1022, -1000));
        if (i % 8 == 0) {
            diff.all_fields(in.in_binades(1000, 1023));
        }
    }

    // 4. Random mantissas at the magnitudes where fixed fields have digits:
    //    from below the last decimal to beyond every field width (2^37 > 1e11).
    for (long i = 0; i < 80'000 * scale && !diff.stopped(); ++i) {
        diff.all_fields(in.in_binades(-14, 40));
    }

    // 5. Either side of the ties of 2 and 3 decimals: k/200 and k/2000 (odd k
    //    is a tie), correctly rounded by the division, +-2 ulps.
    for (long i = 0; i < 10'000 * scale && !diff.stopped(); ++i) {
        const double k2 = static_cast<double>(in.with_digits(15));
        const double k3 = static_cast<double>(in.with_digits(15));
        around(in.sign() * (k2 / 200.0), 2, [&](double y) { diff.all_fields(y); });
        around(in.sign() * (k3 / 2000.0), 2, [&](double y) { diff.all_fields(y); });
    }

    // 6. Exact binary ties of 2 and 3 decimals: n + j/8 and n + j/16 with odd j,
    //    plus n + j/2^b for other b (n + 0.5, n + 0.25, ...), with neighbours.
    for (long i = 0; i < 8'000 * scale && !diff.stopped(); ++i) {
        const double s = in.sign();
        const double n = static_cast<double>(in.with_digits(12));
        const double j8 = static_cast<double>(2 * in.between(0, 3) + 1) / 8.0;
        const double j16 = static_cast<double>(2 * in.between(0, 7) + 1) / 16.0;
        const int b = static_cast<int>(in.between(1, 24));
        const double jb =
            std::ldexp(static_cast<double>(2 * in.between(0, (1LL << (b - 1)) - 1) + 1), -b);
        around(s * (n + j8), 1, [&](double y) { diff.all_fields(y); });
        around(s * (n + j16), 1, [&](double y) { diff.all_fields(y); });
        around(s * (n + jb), 1, [&](double y) { diff.all_fields(y); });
    }

    // 7. Either side of the halfway points of 8 significant digits at every
    //    decimal exponent: nearest double to D.DDDDDDD5 x 10^e, +-2 ulps.
    for (long i = 0; i < 8'000 * scale && !diff.stopped(); ++i) {
        std::int64_t d = in.between(10'000'000, 99'999'999);
        const int pick = static_cast<int>(in.between(0, 15));
        if (pick == 0) {
            d = 99'999'999;  // carries into the next decade
        } else if (pick == 1) {
            d = 10'000'000;
        }
        const int e = static_cast<int>(in.between(-324, 308));
        char text[48];
        std::snprintf(text, sizeof text, "%s%" PRId64 "5e%d", in.coin() ? "-" : "", d, e - 8);
        around(parse(text), 2, [&](double y) { diff.exponent_mainly(y); });
    }

    // 8. Exact binary ties of 8 significant digits: 9-digit odd multiples of
    //    5 (times 10^p, still exact) and m/2^j whose 9 digits end in 5.
    for (long i = 0; i < 4'000 * scale && !diff.stopped(); ++i) {
        const double n = static_cast<double>(in.between(10'000'000, 99'999'999) * 10 + 5);
        constexpr double POW10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
        const double tie = n * POW10[in.between(0, 9)];  // odd part below 2^53: exact
        around(in.sign() * tie, 1, [&](double y) { diff.all_fields(y); });

        const int j = static_cast<int>(in.between(1, 12));
        std::int64_t five_j = 1;
        for (int t = 0; t < j; ++t) {
            five_j *= 5;
        }
        const std::int64_t lo = (100'000'000 + five_j - 1) / five_j;
        const std::int64_t hi = 999'999'999 / five_j;
        std::int64_t m = in.between(lo, hi) | 1;  // odd, so m/2^j has j decimals
        if (m > hi) {
            m -= 2;
        }
        if (m >= lo) {
            around(in.sign() * std::ldexp(static_cast<double>(m), -j), 1,
                   [&](double y) { diff.all_fields(y); });
        }
    }

    // 9. Boundaries at every decimal exponent: 10^e, the carry 9.99999995 x 10^e
    //    (includes the step from E+99 to +100 and from E-99 to -100), and the
    //    widths of the fixed fields, each with neighbours.
    for (int e = -325; e <= 308 && !diff.stopped(); ++e) {
        for (const char* m : {"1", "9.99999995", "9.9999999", "1.00000005", "5"}) {
            char text[48];
            std::snprintf(text, sizeof text, "%se%d", m, e);
            around(parse(text), 3, [&](double y) {
                diff.exponent_mainly(y);
                diff.exponent_mainly(-y);
            });
        }
    }
    for (const char* t : {"9999999.995", "9999999.99", "999999.995", "999999.9995", "99999.9995",
                          "99999999999.995", "9999999999.995", "10000000", "1000000",
                          "100000000000", "0.005", "0.0005", "0.0049999999", "0.00049999999",
                          "0.015", "0.0015", "0.995", "0.9995"}) {
        around(parse(t), 4, [&](double y) {
            diff.all_fields(y);
            diff.all_fields(-y);
        });
    }

    // 9b. Every binade, 2^p for p from -1074 to 1023, its neighbours and a
    //     random mantissa: the edges where the editing changes its way of
    //     working (the integer paths end at 2^53, 2^113 and near 1e-14, the
    //     64-bit arithmetic where 10^k * 2^-e outgrows 63 bits).
    for (int p = -1074; p <= 1023 && !diff.stopped(); ++p) {
        const double power = std::ldexp(1.0, p);
        around(power, 3, [&](double y) {
            diff.exponent_mainly(y);
            diff.exponent_mainly(-y);
        });
        diff.exponent_mainly(in.sign() * std::ldexp(1.0 + std::ldexp(static_cast<double>(in.bits() >> 12), -52), p));
    }

    // 10. The leading-zero rule, which no report width reaches: fixed fields
    //     of 3 to 9 columns, finite values below 10^w.
    for (long i = 0; i < 4'000 * scale && !diff.stopped(); ++i) {
        const double x = in.in_binades(-12, 12);
        for (int w = 3; w <= 9; ++w) {
            diff.narrow_fixed(x, w, 2);
            if (w >= 4) {
                diff.narrow_fixed(x, w, 3);
            }
        }
    }

    // 11. Integer field of width 5: every value from -12000 to 120000, random
    //     int32 values, the extremes; a sample of other widths.
    for (std::int32_t v = -12'000; v <= 120'000 && !diff.stopped(); ++v) {
        diff.integer(v, 5);
    }
    for (std::int32_t v : {std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::min() + 1,
                           std::numeric_limits<std::int32_t>::max(), -1, 0, 1}) {
        diff.integer(v, 5);
    }
    for (long i = 0; i < 20'000 * scale && !diff.stopped(); ++i) {
        const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(in.bits()));
        diff.integer(v, 5);
        diff.integer(v >> in.between(0, 31), 5);
        diff.integer(v >> in.between(0, 31), static_cast<int>(in.between(1, 11)));
    }

}

bool long_run_wanted() {
    const char* env = std::getenv("VAULTMIX_EXHAUSTIVE");
    return env != nullptr && *env != '\0' && std::string(env) != "0";
}

void run_against_snprintf(std::uint64_t seed, long scale) {
    // snprintf honours the rounding mode; the rule is nearest, ties to even.
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    std::printf("edit differential: seed 0x%016" PRIx64 "\n", seed);
    Differ diff(seed);
    Inputs in(seed);
    run_families(diff, in, scale);
    std::printf("edit differential: %ld doubles and %ld int32 values edited, %ld fields compared, "
                "%ld mismatches\n",
                diff.doubles(), diff.integers(), diff.compared(), diff.mismatches());
    ::testing::Test::RecordProperty("fields_compared", std::to_string(diff.compared()));
    ASSERT_EQ(diff.mismatches(), 0) << "seed 0x" << std::hex << seed;
}

TEST(EditDifferential, ChosenValuesAndRandomSamplesAgainstSnprintf) {
    run_against_snprintf(test_seed(), 1);
}

TEST(EditDifferential, LongFamiliesAgainstSnprintf) {
    if (!long_run_wanted()) {
        GTEST_SKIP() << "the long families run with VAULTMIX_EXHAUSTIVE=1";
    }
    // Another stream than the default run's, so that the two add up.
    run_against_snprintf(test_seed() ^ 0x6c6f6e6772756e00ULL, LONG_SCALE);
}

}  // namespace
}  // namespace vaultmix
