// The report's editing examples: one value and its text in each field kind
// (complete fields, blanks included). Shared by the editing test and the
// differential test's check of its own reference texts.
#pragma once

#include <limits>

namespace vaultmix::testing {

// One value and its complete expected text in each field kind, compared byte for byte, so leading
// blanks are part of each string.
struct EditingExample {
    double value;
    // Exponent field 14 wide with 7 decimals; a three-digit exponent drops the letter E, so 1e100
    // reads " 1.0000000+100".
    const char* e14_7;
    // Fixed fields named by width and decimals; a value that does not fit fills the whole field
    // with asterisks, as 1e11 does in all three.
    const char* f14_2;
    const char* f10_2;
    const char* f10_3;
};

// NaN prints " NaN" padded to the field width instead of digits.
inline constexpr double EXAMPLE_NAN = std::numeric_limits<double>::quiet_NaN();
// Infinity prints a word in place of digits, and negative infinity keeps its minus sign inside
// that word.
inline constexpr double EXAMPLE_INF = std::numeric_limits<double>::infinity();

// Fixed fields print no sign on a value that rounds to zero. For example, -0.0015 gives 0.00 at
// two decimals but -0.002 at three, and 99.995 carries to 100.00.
inline constexpr EditingExample EDITING_EXAMPLES[] = {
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
    {EXAMPLE_NAN, " NaN          ", " NaN          ", " NaN      ", " NaN      "},
    {EXAMPLE_INF, " Infinity     ", " Infinity     ", " Infinity ", " Infinity "},
    {-EXAMPLE_INF, " -Infinity    ", " -Infinity    ", " -Infinity", " -Infinity"},
};

}  // namespace vaultmix::testing
