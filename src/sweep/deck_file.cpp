#include "sweep/deck_file.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "run/channels.hpp"
#include "run/deck_input.hpp"
#include "run/deck_locator.hpp"
#include "run/diagnostics.hpp"

namespace vaultmix::sweep {
namespace {

const char* message_for(int number) {
    switch (number) {
    case DIAG_PERMISSION: return "permission to access file denied";
    case DIAG_END_OF_FILE: return "end-of-file during read";
    case DIAG_FILE_NOT_FOUND: return "file not found";
    case DIAG_OPEN_FAILURE: return "open failure";
    case DIAG_READ_ERROR: return "error during read";
    case DIAG_NO_SUCH_DEVICE: return "no such device";
    case DIAG_FILE_NAME: return "file name specification error";
    case DIAG_SYNTAX: return "list-directed I/O syntax error";
    case DIAG_CONVERSION: return "input conversion error";
    default: return "unexpected failure";
    }
}

// The absolute path of the deck, as diagnostics show it.
std::string shown_name(const std::string& path) {
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
        return path;
    }
    std::string full(cwd);
    if (full.back() != '/') full += '/';
    return full + path;
}

[[noreturn]] void deck_failure(int number, const std::string& path, int os_error) {
    std::string text;
    if (os_error != 0) {
        text += "vaultmix-sweep: ";
        text += std::strerror(os_error);
        text += '\n';
    }
    text += "vaultmix-sweep: severe (" + std::to_string(number) + "): " + message_for(number) +
            ", unit 5, file " + shown_name(path) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::_Exit(number);
}

// The same mapping of open errors as the run's deck channel.
int diagnostic_for_open(int err, bool& with_os_line) {
    with_os_line = false;
    switch (err) {
    case ENOENT:
    case ENOTDIR: return DIAG_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return DIAG_PERMISSION;
    case EMFILE:
    case ENFILE: return DIAG_OPEN_FAILURE;
    case ENXIO:
    case ENODEV: return DIAG_NO_SUCH_DEVICE;
    case ENAMETOOLONG:
    case EINVAL: return DIAG_FILE_NAME;
    default: with_os_line = true; return DIAG_OPEN_FAILURE;
    }
}

// The deck's lines from memory; the whole file is read first. A line is
// kept to DECK_LINE_LIMIT and marked as cut beyond it, as the run's channel
// keeps it. A malformed deck ends the program after the run's locator line,
// under this program's name and with the deck's path as given.
class MemoryDeck final : public DeckInput {
public:
    MemoryDeck(std::string text, std::string path) : text_(std::move(text)), path_(std::move(path)) {}
    bool next_line(std::string& line) override {
        if (pos_ >= text_.size()) {
            return false;
        }
        const std::size_t lf = text_.find('\n', pos_);
        std::size_t end = lf == std::string::npos ? text_.size() : lf;
        const std::size_t next = lf == std::string::npos ? text_.size() : lf + 1;
        if (lf != std::string::npos && end > pos_ && text_[end - 1] == '\r') {
            --end;
        }
        cut_ = end - pos_ > DECK_LINE_LIMIT;
        line.assign(text_, pos_, cut_ ? DECK_LINE_LIMIT : end - pos_);
        pos_ = next;
        ++lines_;
        return true;
    }
    bool line_cut() const override { return cut_; }
    void locate(const DeckFault& fault) override {
        constexpr std::string_view RUN_NAME = "vaultmix: ";
        std::string text = deck_locator_line(path_.c_str(), fault, lines_, false);
        if (text.starts_with(RUN_NAME)) {
            text.replace(0, RUN_NAME.size(), "vaultmix-sweep: ");
        }
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
    [[noreturn]] void fail(int diagnostic) override { deck_failure(diagnostic, path_, 0); }

private:
    std::string text_;
    std::string path_;
    std::size_t pos_ = 0;
    bool cut_ = false;
    long lines_ = 0;  // lines read so far
};

}  // namespace

DeckValues read_deck_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        bool with_os_line;
        const int number = diagnostic_for_open(err, with_os_line);
        deck_failure(number, path, with_os_line ? err : 0);
    }
    // vaultmix opens its deck for writing too, which a directory refuses.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        deck_failure(DIAG_OPEN_FAILURE, path, EISDIR);
    }
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            deck_failure(DIAG_READ_ERROR, path, err);
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    MemoryDeck deck(std::move(text), path);
    DeckValues values;
    read_deck(deck, values);
    return values;
}

}  // namespace vaultmix::sweep
