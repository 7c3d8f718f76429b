// The deck file as the deck reader's input: a stream over the file's
// descriptor, and a malformed deck ending the program there, after a line
// that points at the fault, both in the deck file's voice. The run, the deck
// check, the sweep and the channel fuzzer read their deck through it.
#pragma once

#include <optional>
#include <string>

#include "run/channels.hpp"
#include "run/deck_input.hpp"
#include "run/deck_locator.hpp"
#include "run/deck_stream.hpp"
#include "run/diagnostics.hpp"

namespace vaultmix {

inline constexpr const char* DECK_NAME = "vaultmix.dat";

class DeckChannel final : public DeckInput, private DeckStream::ReadFailure {
public:
    DeckChannel(DeckFile& file, bool created) : file_(file), created_(created) {}
    // Contract: the deck file is open by the first call.
    DeckStream& stream() override {
        if (!stream_) {
            stream_.emplace(file_.fd(), static_cast<DeckStream::ReadFailure&>(*this));
        }
        return *stream_;
    }
    // Contract: writes the locator line of `fault`, naming the deck as it
    // was given to the open (control bytes as '?').
    void locate(const DeckFault& fault) override {
        const long lines = stream_ ? stream_->lines() : 0;
        std::string name = file_.given_name();
        show_control_bytes_as_marks(name);
        const DeckVoice& voice = file_.voice();
        voice.locator(deck_locator_line(name.c_str(), fault, lines, created_, voice.program));
    }
    [[noreturn]] void fail(int diagnostic) override { file_.fail(diagnostic); }

private:
    [[noreturn]] void read_failed(int os_error) override { file_.fail(DIAG_READ_ERROR, os_error); }

    DeckFile& file_;
    bool created_;  // the deck did not exist before this run opened it
    std::optional<DeckStream> stream_;
};

}  // namespace vaultmix
