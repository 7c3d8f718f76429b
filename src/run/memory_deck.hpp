// A deck held in memory as the deck reader's input: the same stream the
// programs read their deck files with, over a copy of the bytes, in blocks of
// a chosen size. fail() throws the diagnostic with the fault located just
// before it. The tests and the fuzz targets read decks through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "run/deck_input.hpp"
#include "run/deck_stream.hpp"

namespace vaultmix {

// What a MemoryDeck's fail() throws.
struct DeckFailure {
    int diagnostic;
    DeckFault fault;
    long lines;  // lines read when it failed
};

class MemoryDeck final : public DeckInput {
public:
    explicit MemoryDeck(std::string_view bytes, std::size_t block = DECK_BLOCK)
        : bytes_(bytes), stream_(bytes_, block) {}
    MemoryDeck(const MemoryDeck&) = delete;
    MemoryDeck& operator=(const MemoryDeck&) = delete;

    DeckStream& stream() override { return stream_; }
    void locate(const DeckFault& fault) override { fault_ = fault; }
    // Contract: throws DeckFailure with the fault located last.
    [[noreturn]] void fail(int diagnostic) override {
        ++failures_;
        throw DeckFailure{diagnostic, fault_, stream_.lines()};
    }
    long lines() const { return stream_.lines(); }
    int failures() const { return failures_; }  // calls of fail()

private:
    std::string bytes_;  // before stream_, which reads it
    DeckStream stream_;
    DeckFault fault_;
    int failures_ = 0;
};

}  // namespace vaultmix
