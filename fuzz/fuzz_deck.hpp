// What the two fuzz targets share: a check that traps, the deck's bytes
// in memory as the deck reader's input, and reading the deck's values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "run/channels.hpp"
#include "run/deck_input.hpp"
#include "run/deck_locator.hpp"
#include "run/deck_stream.hpp"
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

// The deck's bytes in memory, read through the same stream as channel 5,
// in blocks of a chosen size. fail() throws the diagnostic number; the
// locator line it would show is kept.
class MemoryDeck final : public DeckInput {
public:
    explicit MemoryDeck(std::string_view bytes, std::size_t block = DECK_BLOCK) : stream_(bytes, block) {}

    DeckStream& stream() override { return stream_; }
    void locate(const DeckFault& fault) override {
        ended = fault.text.empty();
        locator = deck_locator_line("vaultmix.dat", fault, stream_.lines(), false);
    }
    [[noreturn]] void fail(int diagnostic) override {
        ++failures;
        throw diagnostic;
    }
    long lines() const { return stream_.lines(); }

    bool ended = false;  // the fault is that the deck ran out
    std::string locator;  // the locator line of the fault
    int failures = 0;     // calls of fail()

private:
    DeckStream stream_;
};

// read_deck's values, or the diagnostic that an input's fail() threw.
struct Outcome {
    DeckValues values;
    int diagnostic = 0;  // 0: the deck read

    bool operator==(const Outcome& o) const {
        return diagnostic == o.diagnostic && same_bits(values, o.values);
    }
};

inline Outcome read_values(DeckInput& deck) {
    Outcome o;
    try {
        read_deck(deck, o.values);
    } catch (int diagnostic) {
        o.diagnostic = diagnostic;
    }
    return o;
}

}  // namespace vaultmix::fuzz
