// Field editing against the exact texts users compare: rounding ties on the
// exact binary value, signs of zero, the dropped exponent letter, the
// dropped leading zero, asterisks and the special texts.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "report/edit.hpp"

namespace vaultmix {
namespace {

std::string exponent(double x) {
    char f[14];
    edit_exponent(f, 14, 7, x);
    return {f, 14};
}

std::string fixed(double x, int w, int d) {
    std::string f(static_cast<std::size_t>(w), '?');
    edit_fixed(f.data(), w, d, x);
    return f;
}

std::string integer(std::int32_t v) {
    char f[5];
    edit_integer(f, 5, v);
    return {f, 5};
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

struct EditCase {
    double value;
    const char* e14_7;
    const char* f14_2;
    const char* f10_2;
    const char* f10_3;
};

const EditCase EDIT_CASES[] = {
    {0.0, " 0.0000000E+00", "          0.00", "      0.00", "     0.000"},
    {-0.0, " 0.0000000E+00", "          0.00", "      0.00", "     0.000"},
    {1.0, " 1.0000000E+00", "          1.00", "      1.00", "     1.000"},
    {-0.0015, "-1.5000000E-03", "          0.00", "      0.00", "    -0.002"},
    {123456.789, " 1.2345679E+05", "     123456.79", " 123456.79", "123456.789"},
    {99.995, " 9.9995000E+01", "        100.00", "    100.00", "    99.995"},
    {0.125, " 1.2500000E-01", "          0.12", "      0.12", "     0.125"},
    {132.375, " 1.3237500E+02", "        132.38", "    132.38", "   132.375"},
    {-0.001, "-1.0000000E-03", "          0.00", "      0.00", "    -0.001"},
    {-0.006, "-6.0000000E-03", "         -0.01", "     -0.01", "    -0.006"},
    {-0.5, "-5.0000000E-01", "         -0.50", "     -0.50", "    -0.500"},
    {9.9999999999, " 1.0000000E+01", "         10.00", "     10.00", "    10.000"},
    {1e11, " 1.0000000E+11", "**************", "**********", "**********"},
    {1e100, " 1.0000000+100", "**************", "**********", "**********"},
    {-1e-100, "-1.0000000-100", "          0.00", "      0.00", "     0.000"},
    {NaN, " NaN          ", " NaN          ", " NaN      ", " NaN      "},
    {INF, " Infinity     ", " Infinity     ", " Infinity ", " Infinity "},
    {-INF, " -Infinity    ", " -Infinity    ", " -Infinity", " -Infinity"},
};

TEST(Edit, EveryFieldKindOfTheEditingTable) {
    for (const EditCase& c : EDIT_CASES) {
        SCOPED_TRACE(::testing::Message() << "value " << c.value);
        EXPECT_EQ(exponent(c.value), c.e14_7);
        EXPECT_EQ(fixed(c.value, 14, 2), c.f14_2);
        EXPECT_EQ(fixed(c.value, 10, 2), c.f10_2);
        EXPECT_EQ(fixed(c.value, 10, 3), c.f10_3);
    }
}

TEST(Edit, IntegerField) {
    EXPECT_EQ(integer(1), "    1");
    EXPECT_EQ(integer(1000), " 1000");
    EXPECT_EQ(integer(-42), "  -42");
    EXPECT_EQ(integer(99999), "99999");
    EXPECT_EQ(integer(100000), "*****");
    EXPECT_EQ(integer(-9999), "-9999");
    EXPECT_EQ(integer(-10000), "*****");
}

TEST(Edit, FixedFieldDropsTheLeadingZeroBeforeAsterisks) {
    // Room only without the integer part's "0".
    EXPECT_EQ(fixed(-0.5, 4, 2), "-.50");
    EXPECT_EQ(fixed(0.5, 3, 2), ".50");
    // Still too long without it.
    EXPECT_EQ(fixed(-0.5, 3, 2), "***");
    // A non-zero integer part is never shortened.
    EXPECT_EQ(fixed(10.5, 4, 2), "****");
    // Ten million and more overflow 10 columns with 2 decimals.
    EXPECT_EQ(fixed(9999999.99, 10, 2), "9999999.99");
    EXPECT_EQ(fixed(10000000.0, 10, 2), "**********");
    EXPECT_EQ(fixed(-999999.99, 10, 2), "-999999.99");
    EXPECT_EQ(fixed(-1000000.0, 10, 2), "**********");
}

TEST(Edit, ExponentExtremes) {
    EXPECT_EQ(exponent(std::numeric_limits<double>::max()), " 1.7976931+308");
    EXPECT_EQ(exponent(-std::numeric_limits<double>::max()), "-1.7976931+308");
    EXPECT_EQ(exponent(std::numeric_limits<double>::denorm_min()), " 4.9406565-324");
    EXPECT_EQ(exponent(1e-99), " 1.0000000E-99");
    EXPECT_EQ(exponent(9.99999995e99), " 1.0000000+100");  // carry into the next decade
    EXPECT_EQ(exponent(-std::nan("")), " NaN          ");
    // Exact ties go to the even digit; near-ties follow the exact binary value.
    EXPECT_EQ(exponent(12345678.5), " 1.2345678E+07");
    EXPECT_EQ(exponent(12345677.5), " 1.2345678E+07");
    EXPECT_EQ(exponent(1.00000005), " 1.0000000E+00");     // 1.000000049999...
    EXPECT_EQ(exponent(1.25000005e-5), " 1.2500001E-05");  // 1.250000050000000000295...e-5
}

TEST(Edit, FixedExtremesStayInTheirField) {
    EXPECT_EQ(fixed(std::numeric_limits<double>::max(), 14, 2), "**************");
    EXPECT_EQ(fixed(-std::numeric_limits<double>::max(), 10, 3), "**********");
    EXPECT_EQ(fixed(std::numeric_limits<double>::denorm_min(), 10, 2), "      0.00");
    EXPECT_EQ(fixed(-std::numeric_limits<double>::denorm_min(), 10, 2), "      0.00");
    EXPECT_EQ(fixed(0.005, 10, 2), "      0.01");   // 0.005000000000000000104...
    EXPECT_EQ(fixed(0.015, 10, 2), "      0.01");   // 0.01499999999999999944...
    EXPECT_EQ(fixed(2.675, 10, 2), "      2.67");   // 2.67499999999999982236...
}

}  // namespace
}  // namespace vaultmix
