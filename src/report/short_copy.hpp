// Copies of a few dozen bytes without a call into the C library: two
// overlapping fixed-size copies cover any length within a band, and the
// compiler turns fixed-size copies into plain loads and stores.
#pragma once

#include <cstddef>
#include <cstring>

namespace vaultmix {

// Copies n bytes, n at most MAX (32 or 64), from `from` to `to` (not
// overlapping).
template <std::size_t MAX>
inline void short_copy(char* to, const char* from, std::size_t n) {
    static_assert(MAX == 32 || MAX == 64);
    if (n >= 16) {
        if (MAX > 32 && n > 32) {
            std::memcpy(to, from, 32);
            std::memcpy(to + n - 32, from + n - 32, 32);
        } else {
            std::memcpy(to, from, 16);
            std::memcpy(to + n - 16, from + n - 16, 16);
        }
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            to[i] = from[i];
        }
    }
}

}  // namespace vaultmix
