// The deck file as the deck reader's input: a malformed deck ends
// the run there, after a line on standard error that points at the fault.
// The run and the deck check read their deck through it.
#pragma once

#include <string>

#include "run/channels.hpp"
#include "run/deck_input.hpp"
#include "run/deck_locator.hpp"
#include "run/platform.hpp"

namespace vaultmix {

inline constexpr const char* DECK_NAME = "vaultmix.dat";

class DeckChannel final : public DeckInput {
public:
    DeckChannel(DeckFile& file, bool created) : file_(file), created_(created) {}
    bool next_line(std::string& line) override { return counted(read_line(file_, line)); }
    bool skip_line() override { return counted(vaultmix::skip_line(file_)); }
    bool line_cut() const override { return line_was_cut(); }
    bool more_of_line(std::string& piece) override { return read_more_of_line(file_, piece); }
    void locate(const DeckFault& fault) override {
        const std::string text = deck_locator_line(DECK_NAME, fault, lines_, created_);
        write_stderr_text(text.data(), text.size());
    }
    [[noreturn]] void fail(int diagnostic) override { file_.fail(diagnostic); }

private:
    bool counted(bool got) {
        lines_ += got ? 1 : 0;
        return got;
    }

    DeckFile& file_;
    bool created_;    // the deck did not exist before this run opened it
    long lines_ = 0;  // lines read so far
};

}  // namespace vaultmix
