#include "run/deck_stream.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "run/system_calls.hpp"

namespace vaultmix {

// The block is left uninitialised (new char[], not make_unique, which
// would clear 64 KiB and touch its every page at start-up): only what a
// read fills is ever read.
DeckStream::DeckStream(int fd, ReadFailure& on_failure, std::size_t block)
    : fd_(fd), on_failure_(&on_failure), block_(block), buffer_(new char[block + 1]) {}

DeckStream::DeckStream(std::string_view bytes, std::size_t block)
    : memory_(bytes), block_(block), buffer_(new char[block + 1]) {}

// Contract: the first `keep` bytes from pos_ stay (moved to the front) and
// the next block is read after them. Returns false at the end of the
// source, the kept bytes still there.
bool DeckStream::fill(std::size_t keep) {
    if (at_end_) {
        return false;
    }
    std::memmove(buffer_.get(), buffer_.get() + pos_, keep);
    pos_ = 0;
    end_ = keep;
    if (fd_ < 0) {
        const std::size_t n = std::min(block_, memory_.size());
        std::memcpy(buffer_.get() + keep, memory_.data(), n);
        memory_.remove_prefix(n);
        end_ += n;
        at_end_ = n == 0;
        return n > 0;
    }
    for (;;) {
        const ssize_t n = sys::read(fd_, buffer_.get() + keep, block_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            at_end_ = true;
            return false;
        }
        if (errno != EINTR) {
            on_failure_->read_failed(errno);
        }
    }
}

// A CR at pos_: the line's end when an LF follows it, else text (also at
// the end of the source).
int DeckStream::after_cr() {
    if (pos_ + 1 == end_) {
        fill(1);
    }
    return pos_ + 1 < end_ && buffer_[pos_ + 1] == '\n' ? LINE_END : '\r';
}

bool DeckStream::next_line() {
    while (in_line_) {
        const void* lf = std::memchr(buffer_.get() + pos_, '\n', end_ - pos_);
        if (lf != nullptr) {
            pos_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.get()) + 1;
            in_line_ = false;
        } else if (!fill(0)) {
            return false;
        }
    }
    if (pos_ == end_ && !fill(0)) {
        return false;
    }
    in_line_ = true;
    ++lines_;
    return true;
}

}  // namespace vaultmix
