// What the two fuzz targets share: a check that traps, the deck's bytes
// split into lines in memory, and reading the deck's values from an input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "run/channels.hpp"
#include "run/deck_input.hpp"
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
        return std::array<double, 7>{s.MAIR, s.MWAT, s.UTOT, s.VTOT, s.CVAIR, s.XQUAL, s.TREFK};
    };
    return same_bits(bits(a), bits(b)) && a.properties == b.properties;
}

// The lines as channel 5 gives them: a line ends at LF, a CR right before
// the LF is not part of it, bytes after the last LF make a last line; a
// line longer than DECK_LINE_LIMIT is kept to the limit and marked as cut.
// fail() throws the diagnostic number.
class MemoryDeck final : public DeckInput {
public:
    explicit MemoryDeck(std::string_view bytes) : bytes_(bytes) {}

    bool next_line(std::string& line) override {
        if (pos_ == bytes_.size()) {
            ended = true;
            return false;
        }
        const std::size_t lf = bytes_.find('\n', pos_);
        std::size_t end = lf == std::string_view::npos ? bytes_.size() : lf;
        if (lf != std::string_view::npos && end > pos_ && bytes_[end - 1] == '\r') {
            --end;
        }
        cut_ = end - pos_ > DECK_LINE_LIMIT;
        line.assign(bytes_.substr(pos_, cut_ ? DECK_LINE_LIMIT : end - pos_));
        pos_ = lf == std::string_view::npos ? bytes_.size() : lf + 1;
        ++lines;
        return true;
    }
    bool line_cut() const override { return cut_; }
    [[noreturn]] void fail(int diagnostic) override {
        ++failures;
        throw diagnostic;
    }

    bool ended = false;     // next_line has answered "no further line"
    std::size_t lines = 0;  // lines handed out
    int failures = 0;       // calls of fail()

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool cut_ = false;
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
