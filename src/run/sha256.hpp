// SHA-256 (FIPS 180-4) of a byte string, for the calculation record's
// fingerprint of its case file.
#pragma once

#include <string>
#include <string_view>

namespace vaultmix {

// The digest of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace vaultmix
