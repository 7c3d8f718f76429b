// Fuzz target: arbitrary bytes as the deck on a real file descriptor. The
// bytes go into a memfd (or, when the first byte is odd, a pipe) that is
// opened as channel 5 and read with the channel's own line reader, which
// reads in fixed-size blocks and keeps a line only up to its limit. What it
// gives must match splitting the same bytes in memory under the same limit,
// line by line (with some lines passed over unkept) and through read_deck.
// A violation prints what broke and traps.
//
// run.sh builds this with a small block and a small line limit
// (VAULTMIX_DECK_BLOCK, VAULTMIX_DECK_LINE_LIMIT), so that block edges and
// cut lines come up in inputs of a few kilobytes.
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "run/channels.hpp"
#include "run/deck_input.hpp"
#include "run/startup.hpp"

namespace {

using namespace vaultmix;

[[noreturn]] void violated(const char* what, int line) {
    std::fprintf(stderr, "channel_fuzzer: invariant violated (line %d): %s\n", line, what);
    std::fflush(stderr);
    __builtin_trap();
}

#define CHECK(cond)                    \
    do {                               \
        if (!(cond)) {                 \
            violated(#cond, __LINE__); \
        }                              \
    } while (0)

struct DeckFailure {
    int diagnostic;
};

// The lines of the bytes split in memory: at LF, a CR before the LF not part
// of the line, the bytes after the last LF a line of their own; a line kept
// to the limit and marked as cut when longer.
class MemoryDeck final : public DeckInput {
public:
    explicit MemoryDeck(std::string_view bytes) : bytes_(bytes) {}

    bool next_line(std::string& line) override {
        if (pos_ == bytes_.size()) {
            return false;
        }
        const std::size_t lf = bytes_.find('\n', pos_);
        std::size_t end = lf == std::string_view::npos ? bytes_.size() : lf;
        if (lf != std::string_view::npos && end > pos_ && bytes_[end - 1] == '\r') {
            --end;
        }
        const std::size_t length = end - pos_;
        cut_ = length > DECK_LINE_LIMIT;
        line.assign(bytes_.substr(pos_, cut_ ? DECK_LINE_LIMIT : length));
        pos_ = lf == std::string_view::npos ? bytes_.size() : lf + 1;
        return true;
    }
    bool line_cut() const override { return cut_; }
    [[noreturn]] void fail(int diagnostic) override { throw DeckFailure{diagnostic}; }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool cut_ = false;
};

// Channel 5 as the run reads it.
class ChannelDeck final : public DeckInput {
public:
    bool next_line(std::string& line) override { return read_line(DECK_CHANNEL, line); }
    bool skip_line() override { return vaultmix::skip_line(DECK_CHANNEL); }
    bool line_cut() const override { return line_was_cut(DECK_CHANNEL); }
    [[noreturn]] void fail(int diagnostic) override { throw DeckFailure{diagnostic}; }
};

// Opens the bytes as channel 5 through a memfd or a pipe.
void open_deck(std::string_view bytes, bool through_pipe) {
    int fds[2] = {-1, -1};
    if (through_pipe) {
        CHECK(::pipe2(fds, O_CLOEXEC) == 0);
        ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(bytes.size() < 4096 ? 4096 : bytes.size()));
    } else {
        fds[0] = fds[1] = ::memfd_create("deck", MFD_CLOEXEC);
        CHECK(fds[0] >= 0);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
        CHECK(n > 0);
        done += static_cast<std::size_t>(n);
    }
    // The writer of a pipe is still there while the channel opens it, so
    // the open finds input waiting; it goes before the reading starts.
    const std::string name = "/proc/self/fd/" + std::to_string(fds[0]);
    open_channel(DECK_CHANNEL, name.c_str());
    ::close(fds[0]);
    if (through_pipe) {
        ::close(fds[1]);
    }
}

struct Outcome {
    bool read = false;
    int diagnostic = 0;
    DeckValues values;
};

Outcome read_values(DeckInput& deck) {
    Outcome o;
    try {
        read_deck(deck, o.values);
        o.read = true;
    } catch (const DeckFailure& f) {
        o.diagnostic = f.diagnostic;
    }
    return o;
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

bool same_values(const DeckValues& a, const DeckValues& b) {
    return bits(a.VCONT) == bits(b.VCONT) && bits(a.PCONT) == bits(b.PCONT) &&
           bits(a.TCONT) == bits(b.TCONT) && bits(a.TREFK) == bits(b.TREFK) &&
           bits(a.VPS) == bits(b.VPS) && bits(a.VSPPS) == bits(b.VSPPS) &&
           bits(a.UPS) == bits(b.UPS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A pipe needs input waiting at the open (an empty one would wait for a
    // writer) and takes at most its largest capacity.
    const bool through_pipe = size > 0 && (data[0] & 1) != 0 && size <= (1u << 20);

    // Line by line; every third line (from a point the input chooses) is
    // passed over without being kept.
    open_deck(bytes, through_pipe);
    MemoryDeck memory(bytes);
    const std::size_t phase = size > 0 ? data[size - 1] % 3 : 0;
    std::string from_channel, from_memory;
    for (std::size_t i = 0;; ++i) {
        const bool more = memory.next_line(from_memory);
        if ((i + phase) % 3 == 0) {
            CHECK(skip_line(DECK_CHANNEL) == more);
        } else {
            CHECK(read_line(DECK_CHANNEL, from_channel) == more);
            if (more) {
                CHECK(from_channel == from_memory);
                CHECK(line_was_cut(DECK_CHANNEL) == memory.line_cut());
            }
        }
        if (!more) {
            break;
        }
    }
    // Once at its end, the channel stays there.
    CHECK(!read_line(DECK_CHANNEL, from_channel));
    close_all_channels();

    // The deck reader on either input reaches the same values or the same
    // diagnostic.
    open_deck(bytes, through_pipe);
    ChannelDeck channel;
    const Outcome real = read_values(channel);
    close_all_channels();
    MemoryDeck again(bytes);
    const Outcome expected = read_values(again);
    CHECK(real.read == expected.read && real.diagnostic == expected.diagnostic);
    CHECK(same_values(real.values, expected.values));
    return 0;
}
