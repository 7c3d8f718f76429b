#include "sweep/deck_file.hpp"

#include <cstdio>
#include <cstring>

#include "run/channels.hpp"
#include "run/deck_channel.hpp"

namespace vaultmix::sweep {
namespace {

// The sweep's voice: plain lines on standard error under its own name, and
// no traceback with a severe failure.
struct SweepVoice final : DeckVoice {
    constexpr SweepVoice() : DeckVoice("vaultmix-sweep", false) {}
    void locator(const std::string& line) const override { std::fwrite(line.data(), 1, line.size(), stderr); }
};

constinit const SweepVoice SWEEP_VOICE;

}  // namespace

DeckValues read_deck_file(const std::string& path, std::string* title) {
    DeckFile file(SWEEP_VOICE);
    file.open_read_only(path.c_str());
    DeckChannel deck(file, false);
    DeckValues values;
    read_deck(deck, values, title, TITLE_KEPT);
    file.close();
    return values;
}

std::string deck_failure_text(const SevereFailure& failure) {
    std::string text;
    const char* before = failure.os_error != 0 ? std::strerror(failure.os_error) : failure.note;
    if (before != nullptr) {
        text = text + "vaultmix-sweep: " + before + '\n';
    }
    text += "vaultmix-sweep: severe (" + std::to_string(failure.number) + "): ";
    append_diagnostic_text(text, failure.number, failure.channel, failure.file_name.c_str());
    text += '\n';
    return text;
}

}  // namespace vaultmix::sweep
