// Field editing against the exact texts users compare: rounding ties on the
// exact binary value, signs of zero, the dropped exponent letter, the
// dropped leading zero, asterisks and the special texts.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "report/edit.hpp"
#include "report/editing_examples.hpp"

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

TEST(Edit, EveryFieldKindOfTheEditingTable) {
    for (const testing::EditingExample& c : testing::EDITING_EXAMPLES) {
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
