// The shortest-form writer against std::to_chars, which it replaces where
// rows are written by the million: exact vectors for the layout rules, then
// random families that reach every exponent, the boundaries between powers
// of two, whole numbers and subnormals. The long run (a hundred times as
// many values) needs VAULTMIX_EXHAUSTIVE=1; VAULTMIX_DIFF_SEED reruns with
// another seed. Every value is also put to glibc: strtod reads the text
// back to the same double, and no text of one digit fewer does. Every
// failure names the value's bit pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "report/shortest_form.hpp"

namespace vaultmix {
namespace {

std::string written(double x) {
    char buf[SHORTEST_FORM_MAX + 8];
    std::memset(buf, '#', sizeof buf);
    char* end = write_shortest_form(buf, x);
    EXPECT_LE(static_cast<std::size_t>(end - buf), SHORTEST_FORM_MAX);
    // Nothing is written past the text.
    EXPECT_EQ(std::string(end, buf + sizeof buf).find_first_not_of('#'), std::string::npos)
        << "bits 0x" << std::hex << std::bit_cast<std::uint64_t>(x);
    return std::string(buf, static_cast<std::size_t>(end - buf));
}

std::string reference(double x) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

TEST(ShortestForm, ExactVectors) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {123456.0, "123456"},
        {1e15, "1e+15"},         // exponent form shorter than 16 digits
        {123456789012345.0, "123456789012345"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {0.001, "0.001"},        // tie of lengths: plain wins
        {0.0001, "1e-04"},       // exponent form one shorter
        {0.00001, "1e-05"},
        {1.25e-7, "1.25e-07"},
        {9007199254740993.0, "9007199254740992"},
        {2228023225231305984.0, "2228023225231305984"},  // whole digits, not 2228023225231306000
        {1e22, "1e+22"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {-1.2345678901234568e-300, "-1.2345678901234568e-300"},
        {0.30000000000000004, "0.30000000000000004"},
        {4.2386535e3, "4238.6535"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written(c.x), c.text) << c.text;
        EXPECT_EQ(reference(c.x), c.text) << "the vector itself is wrong: " << c.text;
    }
    EXPECT_EQ(written(std::numeric_limits<double>::quiet_NaN()), reference(std::numeric_limits<double>::quiet_NaN()));
}

std::uint64_t seed() {
    const char* env = std::getenv("VAULTMIX_DIFF_SEED");
    return env != nullptr ? std::strtoull(env, nullptr, 0) : 0x5eed'5407'7f0e'4ull;
}

long scale() {
    const char* env = std::getenv("VAULTMIX_EXHAUSTIVE");
    return env != nullptr && env[0] == '1' ? 100 : 1;
}

// What glibc says of a text written for x: it must read back to x
// (strtod), and no text of one significant digit fewer may: glibc's "%.*e"
// gives the nearest such decimal, correctly rounded, so if that one reads
// back to another double, every one does. A whole number written with all
// its digits (from 2^53 on) is exact by design and not shortest in digits.
std::string glibc_fault(double x, const std::string& text) {
    if (std::strtod(text.c_str(), nullptr) != x) {
        return "does not read back";
    }
    std::string digits = text.substr(0, text.find('e'));
    const bool whole = digits.find('.') == std::string::npos;
    std::erase_if(digits, [](char c) { return c == '-' || c == '.'; });
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (whole && text.find('e') == std::string::npos) {
        if (std::fabs(x) >= 0x1p53) {
            return "";
        }
        digits.erase(digits.find_last_not_of('0') + 1);
    }
    if (digits.size() < 2) {
        return "";
    }
    char shorter[64];
    std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(digits.size()) - 2, x);
    return std::strtod(shorter, nullptr) == x ? std::string("is not shortest: ") + shorter + " reads back" : "";
}

// Compares `count` values drawn by `draw` with std::to_chars and with what
// glibc says of them; stops after a few failures.
template <typename Draw>
void compare_family(const char* family, long count, Draw draw) {
    std::mt19937_64 rng(seed());
    int failures = 0;
    for (long i = 0; i < count && failures < 10; ++i) {
        const double x = draw(rng);
        const std::string got = written(x);
        const std::string want = reference(x);
        const std::string glibc = glibc_fault(x, got);
        if (got != want || !glibc.empty()) {
            ++failures;
            ADD_FAILURE() << family << ": bits 0x" << std::hex << std::bit_cast<std::uint64_t>(x) << " gave " << got
                          << ", std::to_chars " << want << "; glibc: " << (glibc.empty() ? "agrees" : glibc)
                          << " (seed 0x" << seed() << ")";
        }
    }
}

double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

TEST(ShortestForm, RandomFamiliesAgreeWithToChars) {
    const long n = 200'000 * scale();
    // Any finite bit pattern: every exponent equally likely.
    compare_family("any bits", n, [](std::mt19937_64& r) {
        std::uint64_t b;
        do b = r(); while (((b >> 52) & 0x7ff) == 0x7ff);
        return from_bits(b);
    });
    // Powers of two and their neighbours, where the gap below is half the gap above.
    compare_family("powers of two", n / 4, [](std::mt19937_64& r) {
        const std::uint64_t e = r() % 2046 + 1;
        return from_bits((e << 52) + (r() % 3) - (r() % 2 == 0 && e > 1 ? 1 : 0));
    });
    // Subnormals, the tiny ones most.
    compare_family("subnormals", n / 4, [](std::mt19937_64& r) {
        const std::uint64_t t = r() % 4 == 0 ? r() % 16 + 1 : r() % (std::uint64_t{1} << 52) + 1;
        return from_bits(t | (r() % 2) << 63);
    });
    // Whole numbers and short decimals, as decks and results hold them.
    compare_family("short decimals", n, [](std::mt19937_64& r) {
        const double m = static_cast<double>(r() % 100'000'000);
        const int e = static_cast<int>(r() % 40) - 20;
        char text[48];
        std::snprintf(text, sizeof text, "%.0fe%d", m, e);
        return std::strtod(text, nullptr);
    });
    // Whole numbers from 2^53 to 10^23, written plain with all their digits.
    compare_family("large whole numbers", n / 4, [](std::mt19937_64& r) {
        return from_bits((r() % 25 + 1076) << 52 | (r() & ((std::uint64_t{1} << 52) - 1)));
    });
    // Values in the ranges the sweep writes: pressures, temperatures, qualities.
    compare_family("result ranges", n, [](std::mt19937_64& r) {
        return std::uniform_real_distribution<double>(1e-3, 1e7)(r);
    });
}

}  // namespace
}  // namespace vaultmix
