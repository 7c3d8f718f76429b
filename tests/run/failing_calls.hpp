// System calls that fail on cue: while a FailingCalls lives, the seam's
// table makes the calls its rules name fail (or take only half of their
// bytes), and every other call is the real one. Counting starts when the
// FailingCalls is made.
#pragma once

#include <cerrno>
#include <cstddef>
#include <utility>
#include <vector>

#include "run/system_calls.hpp"

namespace vaultmix::test {

enum class Call { close, read, write, pread, pwrite, ftruncate, fstat, count };

// The `nth` call of `call` from now (1 the first) fails with `err`; with
// `half`, a write or pwrite instead really writes half of its bytes (at
// least one) and reports that.
struct FailRule {
    Call call;
    int nth;
    int err = 0;
    bool half = false;
};

class FailingCalls {
public:
    explicit FailingCalls(std::vector<FailRule> rules) {
        rules_ = std::move(rules);
        for (int& c : counts_) c = 0;
        table_ = sys::real_calls();
        // Linux frees the descriptor whatever a close reports.
        table_.close = [](int fd) {
            if (!fails(Call::close)) return real().close(fd);
            const int err = errno;
            (void)real().close(fd);
            errno = err;
            return -1;
        };
        table_.read = [](int fd, void* b, std::size_t n) -> ssize_t {
            return fails(Call::read) ? -1 : real().read(fd, b, n);
        };
        table_.write = [](int fd, const void* b, std::size_t n) -> ssize_t {
            return fails(Call::write, &n) ? -1 : real().write(fd, b, n);
        };
        table_.pread = [](int fd, void* b, std::size_t n, off_t at) -> ssize_t {
            return fails(Call::pread) ? -1 : real().pread(fd, b, n, at);
        };
        table_.pwrite = [](int fd, const void* b, std::size_t n, off_t at) -> ssize_t {
            return fails(Call::pwrite, &n) ? -1 : real().pwrite(fd, b, n, at);
        };
        table_.ftruncate = [](int fd, off_t size) {
            return fails(Call::ftruncate) ? -1 : real().ftruncate(fd, size);
        };
        table_.fstat = [](int fd, struct stat* st) { return fails(Call::fstat) ? -1 : real().fstat(fd, st); };
        sys::calls_override = &table_;
    }
    ~FailingCalls() { sys::calls_override = nullptr; }
    FailingCalls(const FailingCalls&) = delete;
    FailingCalls& operator=(const FailingCalls&) = delete;

private:
    static const sys::SystemCalls& real() { return sys::real_calls(); }

    // Counts the call; true (errno set) when a rule fails it, else false
    // with `size` halved when a rule says so.
    static bool fails(Call call, std::size_t* size = nullptr) {
        const int n = ++counts_[static_cast<int>(call)];
        for (const FailRule& r : rules_) {
            if (r.call != call || r.nth != n) continue;
            if (r.half && size != nullptr) {
                *size = *size > 1 ? *size / 2 : 1;
                return false;
            }
            errno = r.err;
            return true;
        }
        return false;
    }

    static inline std::vector<FailRule> rules_;
    static inline int counts_[static_cast<int>(Call::count)] = {};
    sys::SystemCalls table_{};
};

}  // namespace vaultmix::test
