// What the two fuzz targets share: a check that traps and reading the
// deck's values from an input whose fail() throws a DeckFailure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "run/channels.hpp"
#include "run/deck_input.hpp"
#include "run/diagnostics.hpp"
#include "run/deck_locator.hpp"
#include "run/memory_deck.hpp"
#include "run/startup.hpp"

namespace vaultmix::fuzz {

[[noreturn]] inline void violated(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant violated: %s\n", file, line, what);
    std::fflush(stderr);
    __builtin_trap();
}

#define CHECK(cond) \
    ((cond) ? static_cast<void>(0) : ::vaultmix::fuzz::violated(#cond, __FILE__, __LINE__))

// Records of doubles alike to the bit (NaN payloads, signed zeros).
template <class Doubles>
bool same_bits(const Doubles& a, const Doubles& b) {
    static_assert(sizeof(Doubles) % sizeof(double) == 0);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The state's doubles alike to the bit and the same property set; the
// padding after the property set is no part of it.
inline bool same_bits(const MixState& a, const MixState& b) {
    const auto bits = [](const MixState& s) {
        return std::array<double, 6>{s.MAIR, s.MWAT, s.UTOT, s.VTOT, s.CVAIR, s.TREFK};
    };
    return same_bits(bits(a), bits(b)) && a.properties == b.properties;
}

// read_deck's values, or the failure that an input's fail() threw (a
// MemoryDeck's DeckFailure, a channel's SevereFailure).
struct Outcome {
    DeckValues values;
    int diagnostic = 0;  // 0: the deck read
    DeckFault fault;     // the fault located before the failure
    long lines = 0;      // lines read when it failed

    bool operator==(const Outcome& o) const {
        return diagnostic == o.diagnostic && same_bits(values, o.values);
    }
};

inline Outcome read_values(DeckInput& deck) {
    Outcome o;
    try {
        read_deck(deck, o.values);
    } catch (const DeckFailure& failure) {
        o.diagnostic = failure.diagnostic;
        o.fault = failure.fault;
        o.lines = failure.lines;
    } catch (const SevereFailure& failure) {
        o.diagnostic = failure.number;
    }
    return o;
}

}  // namespace vaultmix::fuzz
