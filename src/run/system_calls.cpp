// The real calls as a table: open and fcntl are variadic, and getrlimit
// takes glibc's enum, so each of those entries is a small function with the
// table's fixed signature.
#include "run/system_calls.hpp"

#include <cstdio>

namespace vaultmix::sys {
namespace {

int real_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int real_fcntl(int fd, int cmd, int arg) { return ::fcntl(fd, cmd, arg); }
int real_getrlimit(int resource, struct rlimit* limit) {
    return ::getrlimit(static_cast<__rlimit_resource_t>(resource), limit);
}

constexpr SystemCalls REAL = {
    real_open, ::close,  ::read,  ::write, ::pread, ::pwrite, ::ftruncate,
    ::lseek,   ::fstat,  ::stat,  ::flock, real_fcntl, ::poll, ::unlink,
    ::pipe2,   ::dup2,   ::waitpid, ::getcwd, ::isatty, ::kill, ::posix_spawnp,
    ::realpath, real_getrlimit, ::mmap, ::munmap, ::chdir, ::readlink, std::rename,
};

}  // namespace

const SystemCalls& real_calls() noexcept { return REAL; }

}  // namespace vaultmix::sys
