// A deck held in memory as the deck reader's input: the same stream the
// program reads its files with, over a string, in blocks of a chosen size.
// fail() throws the diagnostic with the fault located just before it.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "run/deck_input.hpp"
#include "run/deck_stream.hpp"

namespace vaultmix {

struct DeckFailure {
    int diagnostic;
    DeckFault fault;
    long lines;  // lines read when it failed
};

class MemoryDeck final : public DeckInput {
public:
    explicit MemoryDeck(std::string text, std::size_t block = DECK_BLOCK)
        : text_(std::move(text)), stream_(text_, block) {}
    MemoryDeck(const MemoryDeck&) = delete;
    MemoryDeck& operator=(const MemoryDeck&) = delete;

    DeckStream& stream() override { return stream_; }
    void locate(const DeckFault& fault) override { fault_ = fault; }
    [[noreturn]] void fail(int diagnostic) override {
        throw DeckFailure{diagnostic, fault_, stream_.lines()};
    }

private:
    std::string text_;  // before stream_, which reads it
    DeckStream stream_;
    DeckFault fault_;
};

}  // namespace vaultmix
