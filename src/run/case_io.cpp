#include "run/case_io.hpp"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run/platform.hpp"
#include "run/system_calls.hpp"

namespace vaultmix {
namespace {

// `path` through the real path of its folder: one spelling for names of
// files that need not exist yet.
std::string absolute(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char real[PATH_MAX];
    if (sys::realpath(folder.c_str(), real) == nullptr) return path;
    return std::string(real) + (std::string(real) == "/" ? "" : "/") + name;
}

int write_through(const std::string& path, const std::string& text) {
    const int fd = sys::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    int err = write_all(fd, text.data(), text.size());
    if (sys::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    return err;
}

// Where the symbolic links from `path` lead (a link to a file not made yet
// included), at most 40 deep as the system follows them; `path` itself when
// it is no link.
std::string link_target(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        char link[PATH_MAX];
        const ssize_t n = sys::readlink(path.c_str(), link, sizeof link - 1);
        if (n <= 0) break;
        const std::string to(link, static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        path = to.starts_with('/') || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    return path;
}

}  // namespace

FileBytes read_case_file(const std::string& path) {
    FileBytes f;
    const int fd = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        f.error = errno;
        return f;
    }
    struct stat st {};
    if (sys::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) f.error = EISDIR;
    char block[65536];
    while (f.error == 0) {
        const ssize_t n = sys::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) f.error = errno;
        if (n <= 0) break;
        f.bytes.append(block, static_cast<std::size_t>(n));
        if (f.bytes.size() > MAX_CASE_BYTES) f.error = EFBIG;
    }
    sys::close(fd);
    if (f.error != 0) f.bytes.clear();
    return f;
}

int write_whole_file(const std::string& path, const std::string& text) {
    struct stat st {};
    const bool exists = sys::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return EISDIR;
    if (exists && !S_ISREG(st.st_mode)) return write_through(path, text);
    const std::string target = link_target(path);
    const std::string temporary = target + ".new-" + std::to_string(::getpid());
    const mode_t mode = exists ? st.st_mode & 07777 : 0666;
    const int fd = sys::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) return errno;
    int err = write_all(fd, text.data(), text.size());
    if (sys::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err == 0 && sys::rename(temporary.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) sys::unlink(temporary.c_str());
    return err;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (sys::stat(a.c_str(), &sa) == 0 && sys::stat(b.c_str(), &sb) == 0) {
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    return absolute(a) == absolute(b);
}

}  // namespace vaultmix
