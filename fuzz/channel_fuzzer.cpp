// Fuzz target: arbitrary bytes as the deck in a memfd (or, when the first
// byte is odd, a pipe) opened as channel 5 and read through the run's deck
// channel must give what the same bytes give from memory, in blocks of a
// size the input chooses: the same values, or the same diagnostic after the
// same locator line. Built with a small block and value limit so that block
// edges and overlong values come up in small inputs.
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "fuzz/fuzz_deck.hpp"
#include "run/deck_channel.hpp"
#include "run/deck_reader.hpp"
#include "run/diagnostics.hpp"

namespace {

using namespace vaultmix;
using namespace vaultmix::fuzz;

// The run's deck channel with its locator line kept instead of written; its
// failures come as SevereFailure, without a traceback.
struct KeptVoice final : DeckVoice {
    KeptVoice() : DeckVoice("vaultmix", false) {}
    void locator(const std::string& line) const override { kept = line; }
    mutable std::string kept;
};

// Opens the bytes as channel 5 through a memfd or a pipe. The pipe's writer
// stays open until the channel has opened it, so the open finds input.
void open_deck(DeckFile& deck, std::string_view bytes, bool through_pipe) {
    int fds[2] = {-1, -1};
    if (through_pipe) {
        CHECK(::pipe2(fds, O_CLOEXEC) == 0);
        ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(bytes.size() < 4096 ? 4096 : bytes.size()));
    } else {
        fds[0] = fds[1] = ::memfd_create("deck", MFD_CLOEXEC);
        CHECK(fds[0] >= 0);
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
        CHECK(n > 0);
        done += static_cast<std::size_t>(n);
    }
    deck.open(("/proc/self/fd/" + std::to_string(fds[0])).c_str());
    ::close(fds[0]);
    if (through_pipe) {
        ::close(fds[1]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A pipe needs input waiting at the open (an empty one would wait for a
    // writer) and takes at most its largest capacity.
    const bool through_pipe = size > 0 && (data[0] & 1) != 0 && size <= (1u << 20);

    KeptVoice voice;
    DeckFile file(voice);
    open_deck(file, bytes, through_pipe);
    Outcome real;
    {
        DeckChannel channel(file, false);
        real = read_values(channel);
        CHECK(real.diagnostic != DIAG_READ_ERROR);  // a deck that cannot be read at all is a finding
        // Once at its end, the channel stays there.
        if (real.diagnostic == DIAG_END_OF_FILE) {
            CHECK(!channel.stream().next_line());
        }
    }
    file.close();

    const std::size_t block = size > 0 ? 1 + data[size - 1] % 97 : 1;
    MemoryDeck memory(bytes, block);
    const Outcome from_memory = read_values(memory);
    CHECK(real == from_memory);
    const std::string memory_locator =
        from_memory.diagnostic == 0
            ? ""
            : deck_locator_line(file.given_name().c_str(), from_memory.fault, from_memory.lines, false);
    CHECK(voice.kept == memory_locator);
    return 0;
}
