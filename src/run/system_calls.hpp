// The operating-system calls of the channels and of the sweep's CSV output,
// behind one seam. Each wrapper is the plain call while no table is set, one
// load and a branch more than calling the system directly; a test sets a
// table of its own to make any one call fail in-process.
#pragma once

#include <cstddef>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace vaultmix::sys {

// One entry per call, with the signature of the call it stands for (fcntl
// with its one int argument, open always with a mode).
struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* bytes, std::size_t size);
    ssize_t (*write)(int fd, const void* bytes, std::size_t size);
    ssize_t (*pread)(int fd, void* bytes, std::size_t size, off_t at);
    ssize_t (*pwrite)(int fd, const void* bytes, std::size_t size, off_t at);
    int (*ftruncate)(int fd, off_t size);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*fstat)(int fd, struct stat* st);
    int (*stat)(const char* path, struct stat* st);
    int (*flock)(int fd, int how);
    int (*fcntl)(int fd, int cmd, int arg);
    int (*poll)(pollfd* fds, nfds_t count, int timeout);
    int (*unlink)(const char* path);
};

// The table of the real calls, for a test to copy and change one entry of.
const SystemCalls& real_calls() noexcept;

// The table in force; nullptr (always, outside tests) for the real calls.
// Reading it is async-signal-safe.
inline constinit const SystemCalls* calls_override = nullptr;

inline int open(const char* path, int flags, mode_t mode = 0) noexcept {
    return calls_override ? calls_override->open(path, flags, mode) : ::open(path, flags, mode);
}
inline int close(int fd) noexcept { return calls_override ? calls_override->close(fd) : ::close(fd); }
inline ssize_t read(int fd, void* bytes, std::size_t size) noexcept {
    return calls_override ? calls_override->read(fd, bytes, size) : ::read(fd, bytes, size);
}
inline ssize_t write(int fd, const void* bytes, std::size_t size) noexcept {
    return calls_override ? calls_override->write(fd, bytes, size) : ::write(fd, bytes, size);
}
inline ssize_t pread(int fd, void* bytes, std::size_t size, off_t at) noexcept {
    return calls_override ? calls_override->pread(fd, bytes, size, at) : ::pread(fd, bytes, size, at);
}
inline ssize_t pwrite(int fd, const void* bytes, std::size_t size, off_t at) noexcept {
    return calls_override ? calls_override->pwrite(fd, bytes, size, at) : ::pwrite(fd, bytes, size, at);
}
inline int ftruncate(int fd, off_t size) noexcept {
    return calls_override ? calls_override->ftruncate(fd, size) : ::ftruncate(fd, size);
}
inline off_t lseek(int fd, off_t offset, int whence) noexcept {
    return calls_override ? calls_override->lseek(fd, offset, whence) : ::lseek(fd, offset, whence);
}
inline int fstat(int fd, struct stat* st) noexcept {
    return calls_override ? calls_override->fstat(fd, st) : ::fstat(fd, st);
}
inline int stat(const char* path, struct stat* st) noexcept {
    return calls_override ? calls_override->stat(path, st) : ::stat(path, st);
}
inline int flock(int fd, int how) noexcept {
    return calls_override ? calls_override->flock(fd, how) : ::flock(fd, how);
}
inline int fcntl(int fd, int cmd, int arg = 0) noexcept {
    return calls_override ? calls_override->fcntl(fd, cmd, arg) : ::fcntl(fd, cmd, arg);
}
inline int poll(pollfd* fds, nfds_t count, int timeout) noexcept {
    return calls_override ? calls_override->poll(fds, count, timeout) : ::poll(fds, count, timeout);
}
inline int unlink(const char* path) noexcept {
    return calls_override ? calls_override->unlink(path) : ::unlink(path);
}

}  // namespace vaultmix::sys
