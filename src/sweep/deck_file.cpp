#include "sweep/deck_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/channels.hpp"
#include "run/deck_channel.hpp"
#include "run/diagnostics.hpp"

namespace vaultmix::sweep {
namespace {

// The sweep's voice: plain lines on standard error under its own name, and
// a severe diagnostic that ends the process with its number as status,
// without a traceback.
struct SweepVoice final : DeckVoice {
    constexpr SweepVoice() : DeckVoice("vaultmix-sweep") {}
    void locator(const std::string& line) const override { std::fwrite(line.data(), 1, line.size(), stderr); }
    [[noreturn]] void severe(int number, const char* file_name, int os_error, const char* note) const override {
        std::string text;
        const char* before = os_error != 0 ? std::strerror(os_error) : note;
        if (before != nullptr) {
            text = text + "vaultmix-sweep: " + before + '\n';
        }
        text += "vaultmix-sweep: severe (" + std::to_string(number) + "): ";
        append_diagnostic_text(text, number, DECK_CHANNEL, file_name);
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        std::_Exit(number);
    }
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

}  // namespace vaultmix::sweep
