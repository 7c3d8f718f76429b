// Fuzz target: arbitrary bytes as the deck in a memfd (or, when the first
// byte is odd, a pipe) opened as channel 5. The channel's own line reader,
// which reads in fixed-size blocks and keeps a line up to its limit, must
// give what the same bytes give split in memory: line by line (every third
// line passed over unkept) and through read_deck. Built with a small block
// and line limit so that block edges and cut lines come up in small inputs.
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "fuzz/fuzz_deck.hpp"

namespace {

using namespace vaultmix;
using namespace vaultmix::fuzz;

// The deck file as the run reads it.
class ChannelDeck final : public DeckInput {
public:
    explicit ChannelDeck(DeckFile& file) : file_(file) {}
    bool next_line(std::string& line) override { return read_line(file_, line); }
    bool skip_line() override { return vaultmix::skip_line(file_); }
    bool line_cut() const override { return line_was_cut(); }
    [[noreturn]] void fail(int diagnostic) override { throw diagnostic; }

private:
    DeckFile& file_;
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

    // Line by line, passing over every third line from a point the input
    // chooses.
    DeckFile file;
    open_deck(file, bytes, through_pipe);
    ChannelDeck channel(file);
    MemoryDeck memory(bytes);
    const std::size_t phase = size > 0 ? data[size - 1] % 3 : 0;
    std::string from_channel, from_memory;
    for (std::size_t i = 0;; ++i) {
        const bool more = memory.next_line(from_memory);
        if ((i + phase) % 3 == 0) {
            CHECK(channel.skip_line() == more);
        } else {
            CHECK(channel.next_line(from_channel) == more);
            CHECK(!more || (from_channel == from_memory && channel.line_cut() == memory.line_cut()));
        }
        if (!more) {
            break;
        }
    }
    // Once at its end, the channel stays there.
    CHECK(!channel.next_line(from_channel));
    file.close();

    // The deck reader reaches the same values or the same diagnostic.
    open_deck(file, bytes, through_pipe);
    const Outcome real = read_values(channel);
    file.close();
    MemoryDeck again(bytes);
    CHECK(real == read_values(again));
    return 0;
}
