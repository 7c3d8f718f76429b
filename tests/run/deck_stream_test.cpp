// The deck stream: lines end at LF, a CR right before the LF belongs to the
// line end and any other CR to the text, the bytes after the last LF make a
// line; whatever the block size, from memory, a memfd or a pipe. A line can
// be left part read or not read at all.
#include "run/deck_stream.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace vaultmix {
namespace {

struct Failed {
    int os_error;
};

class Throwing final : public DeckStream::ReadFailure {
public:
    [[noreturn]] void read_failed(int os_error) override { throw Failed{os_error}; }
};

// Every line of the stream, read whole.
std::vector<std::string> lines_of(DeckStream& in) {
    std::vector<std::string> lines;
    while (in.next_line()) {
        lines.emplace_back();
        for (int c = in.peek(); c != DeckStream::LINE_END; c = in.peek()) {
            lines.back() += static_cast<char>(c);
            in.advance();
        }
    }
    return lines;
}

// Lines read in turn not at all, one character, whole: the lines read whole.
std::vector<std::string> some_lines_of(DeckStream& in) {
    std::vector<std::string> kept;
    for (long i = 0; in.next_line(); ++i) {
        if (i % 3 == 1 && in.peek() != DeckStream::LINE_END) {
            in.advance();
        } else if (i % 3 == 2) {
            kept.emplace_back();
            for (int c = in.peek(); c != DeckStream::LINE_END; c = in.peek()) {
                kept.back() += static_cast<char>(c);
                in.advance();
            }
        }
    }
    return kept;
}

std::vector<std::string> every_third(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (std::size_t i = 2; i < lines.size(); i += 3) {
        kept.push_back(lines[i]);
    }
    return kept;
}

const struct {
    std::string text;
    std::vector<std::string> lines;
} CASES[] = {
    {"", {}},
    {"\n", {""}},
    {"\n\n", {"", ""}},
    {"a\nb", {"a", "b"}},
    {"a\r\nb\r\n", {"a", "b"}},
    {"a\r", {"a\r"}},  // no line end: the CR stays
    {"\r", {"\r"}},
    {"\r\n", {""}},
    {"x\r\r\n\r\n", {"x\r", ""}},
    {"a\rb\n\rc\r\r", {"a\rb", "\rc\r\r"}},
    {"12 'it''s'\r\n 3*4\r\n\r\n5,,/\n", {"12 'it''s'", " 3*4", "", "5,,/"}},
};

TEST(DeckStream, SplitsLinesWhateverTheBlocks) {
    for (const auto& c : CASES) {
        for (std::size_t block = 1; block <= c.text.size() + 1; ++block) {
            SCOPED_TRACE("\"" + c.text + "\" in blocks of " + std::to_string(block));
            DeckStream whole(c.text, block);
            EXPECT_EQ(lines_of(whole), c.lines);
            EXPECT_EQ(whole.lines(), static_cast<long>(c.lines.size()));
            EXPECT_FALSE(whole.next_line());  // at its end it stays there
            EXPECT_EQ(whole.peek(), DeckStream::LINE_END);
            DeckStream some(c.text, block);
            EXPECT_EQ(some_lines_of(some), every_third(c.lines));
            EXPECT_EQ(some.lines(), static_cast<long>(c.lines.size()));
        }
    }
}

// A line far longer than a block is passed over or read whole.
TEST(DeckStream, LongLinesCostNothingMore) {
    const std::string big(3 * DECK_BLOCK + 7, 'x');
    const std::string text = big + "\r\n" + big + "\r" + "\n" + "\r" + big;
    DeckStream in(text);
    EXPECT_EQ(lines_of(in), (std::vector<std::string>{big, big, "\r" + big}));
    DeckStream some(text);
    EXPECT_EQ(some_lines_of(some), std::vector<std::string>{"\r" + big});
}

// The same lines from a descriptor: a memfd, and a pipe that hands the
// bytes over in several reads.
TEST(DeckStream, ReadsDescriptors) {
    const std::string text = "title\r\n1 2\n3\r";
    const std::vector<std::string> lines = {"title", "1 2", "3\r"};
    Throwing failure;
    const int memfd = ::memfd_create("deck", MFD_CLOEXEC);
    ASSERT_GE(memfd, 0) << "memfd_create: " << errno;
    ASSERT_EQ(::write(memfd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ASSERT_EQ(::lseek(memfd, 0, SEEK_SET), 0);
    DeckStream from_memfd(memfd, failure, 4);
    EXPECT_EQ(lines_of(from_memfd), lines);
    ::close(memfd);

    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    DeckStream from_pipe(fds[0], failure);
    EXPECT_EQ(lines_of(from_pipe), lines);
    ::close(fds[0]);
}

// A descriptor that cannot be read ends the reading through the failure.
TEST(DeckStream, ReadErrorGoesToTheFailure) {
    const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    Throwing failure;
    DeckStream in(dir, failure);
    try {
        in.next_line();
        ADD_FAILURE() << "a directory read as a deck";
    } catch (const Failed& f) {
        EXPECT_EQ(f.os_error, EISDIR);
    }
    ::close(dir);
}

}  // namespace
}  // namespace vaultmix
