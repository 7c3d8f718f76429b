// The operating-system calls of both programs, behind one seam. A signal
// handler may use a wrapper (reading the table is async-signal-safe); the
// calls a handler makes on its own (lseek, signal, raise) stay plain. Each wrapper is the plain call while no table is set, one
// load and a branch more than calling the system directly; a test sets a
// table of its own to make any one call fail in-process.
#pragma once

#include <cstddef>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
    int (*pipe2)(int fds[2], int flags);
    int (*dup2)(int from, int to);
    pid_t (*waitpid)(pid_t pid, int* status, int options);
    char* (*getcwd)(char* buffer, std::size_t size);
    int (*isatty)(int fd);
    int (*kill)(pid_t pid, int sig);
    int (*spawnp)(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                  const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]);
    char* (*realpath)(const char* path, char* resolved);
    int (*getrlimit)(int resource, struct rlimit* limit);
    void* (*mmap)(void* at, std::size_t size, int protection, int flags, int fd, off_t offset);
    int (*munmap)(void* at, std::size_t size);
    int (*chdir)(const char* path);
    ssize_t (*readlink)(const char* path, char* buffer, std::size_t size);
    int (*rename)(const char* from, const char* to);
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
inline int pipe2(int fds[2], int flags) noexcept {
    return calls_override ? calls_override->pipe2(fds, flags) : ::pipe2(fds, flags);
}
inline int dup2(int from, int to) noexcept {
    return calls_override ? calls_override->dup2(from, to) : ::dup2(from, to);
}
inline pid_t waitpid(pid_t pid, int* status, int options) noexcept {
    return calls_override ? calls_override->waitpid(pid, status, options) : ::waitpid(pid, status, options);
}
inline char* getcwd(char* buffer, std::size_t size) noexcept {
    return calls_override ? calls_override->getcwd(buffer, size) : ::getcwd(buffer, size);
}
inline int isatty(int fd) noexcept { return calls_override ? calls_override->isatty(fd) : ::isatty(fd); }
inline int kill(pid_t pid, int sig) noexcept { return calls_override ? calls_override->kill(pid, sig) : ::kill(pid, sig); }
inline int spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                  const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) noexcept {
    return calls_override ? calls_override->spawnp(pid, file, actions, attributes, argv, envp)
                          : ::posix_spawnp(pid, file, actions, attributes, argv, envp);
}
inline char* realpath(const char* path, char* resolved) noexcept {
    return calls_override ? calls_override->realpath(path, resolved) : ::realpath(path, resolved);
}
inline int getrlimit(int resource, struct rlimit* limit) noexcept {
    return calls_override ? calls_override->getrlimit(resource, limit)
                          : ::getrlimit(static_cast<__rlimit_resource_t>(resource), limit);
}
inline void* mmap(void* at, std::size_t size, int protection, int flags, int fd, off_t offset) noexcept {
    return calls_override ? calls_override->mmap(at, size, protection, flags, fd, offset)
                          : ::mmap(at, size, protection, flags, fd, offset);
}
inline ssize_t readlink(const char* path, char* buffer, std::size_t size) noexcept {
    return calls_override ? calls_override->readlink(path, buffer, size) : ::readlink(path, buffer, size);
}
inline int chdir(const char* path) noexcept { return calls_override ? calls_override->chdir(path) : ::chdir(path); }
inline int munmap(void* at, std::size_t size) noexcept {
    return calls_override ? calls_override->munmap(at, size) : ::munmap(at, size);
}
inline int rename(const char* from, const char* to) noexcept {
    return calls_override ? calls_override->rename(from, to) : std::rename(from, to);
}

}  // namespace vaultmix::sys
