// One field value as the line builders read it: `real` for fixed-point and
// exponent fields, `integer` for integer fields.
#pragma once

#include <cstdint>

namespace vaultmix {

struct FieldValue {
    double real = 0.0;
    std::int32_t integer = 0;
};

}  // namespace vaultmix
