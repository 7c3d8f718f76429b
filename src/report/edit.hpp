// Number editing for the report's fixed-width fields. Each function writes
// exactly `width` bytes at `out` and never fails: values that do not fit a
// fixed-point or integer field become asterisks, NaN and the infinities get
// their special texts. Digits come from std::to_chars, so every figure is the
// exact binary value correctly rounded (nearest, ties to even).
#pragma once

#include <cstdint>

namespace vaultmix {

// Exponent form with one digit before the point (scale 1): width 14 and 7
// decimals in every layout, e.g. " 4.2386535E+03", "-1.0000000-100".
void edit_exponent(char* out, int width, int decimals, double x);

// Fixed-point form: sign, integer part, point, `decimals` digits.
void edit_fixed(char* out, int width, int decimals, double x);

// Decimal integer, right-aligned.
void edit_integer(char* out, int width, std::int32_t value);

}  // namespace vaultmix
