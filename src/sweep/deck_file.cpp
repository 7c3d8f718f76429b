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
    text += "vaultmix-sweep: severe (" + std::to_string(number) + "): ";
    std::string name = shown_name(path);
    show_control_bytes_as_marks(name);
    append_diagnostic_text(text, number, DECK_CHANNEL, name.c_str());
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::_Exit(number);
}

// The deck read as a stream in fixed blocks, so that memory stays bounded
// whatever the file holds. A malformed deck ends the program after the
// run's locator line, under this program's name and with the deck's path as
// given.
class FileDeck final : public DeckInput, private DeckStream::ReadFailure {
public:
    FileDeck(int fd, std::string path) : path_(std::move(path)), stream_(fd, *this) {}
    DeckStream& stream() override { return stream_; }
    void locate(const DeckFault& fault) override {
        constexpr std::string_view RUN_NAME = "vaultmix: ";
        std::string name = path_;
        show_control_bytes_as_marks(name);
        std::string text = deck_locator_line(name.c_str(), fault, stream_.lines(), false);
        if (text.starts_with(RUN_NAME)) {
            text.replace(0, RUN_NAME.size(), "vaultmix-sweep: ");
        }
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
    [[noreturn]] void fail(int diagnostic) override { deck_failure(diagnostic, path_, 0); }

private:
    [[noreturn]] void read_failed(int os_error) override {
        deck_failure(DIAG_READ_ERROR, path_, os_error);
    }

    std::string path_;
    DeckStream stream_;
};

}  // namespace

DeckValues read_deck_file(const std::string& path, std::string* title) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        bool with_os_line;
        const int number = diagnostic_for_open_error(err, with_os_line);
        deck_failure(number, path, with_os_line ? err : 0);
    }
    // vaultmix opens its deck for writing too, which a directory refuses.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        deck_failure(DIAG_OPEN_FAILURE, path, EISDIR);
    }
    FileDeck deck(fd, path);
    DeckValues values;
    read_deck(deck, values, title, TITLE_KEPT);
    ::close(fd);
    return values;
}

}  // namespace vaultmix::sweep
