#include "sweep/deck_file.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "run/channels.hpp"
#include "run/deck_input.hpp"
#include "run/deck_locator.hpp"
#include "run/deck_lines.hpp"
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

// The deck read in fixed blocks, split into lines as the run's channel
// splits them, so that memory stays bounded whatever the file holds. A
// malformed deck ends the program after the run's locator line, under this
// program's name and with the deck's path as given.
class FileDeck final : public DeckInput {
public:
    FileDeck(int fd, std::string path, std::string* title) : fd_(fd), path_(std::move(path)), title_(title) {}
    bool next_line(std::string& line) override { return counted(next(&line)); }
    bool skip_line() override {
        if (lines_ > 0 || title_ == nullptr) {
            return counted(next(nullptr));
        }
        // The first title line is kept in part for the plot.
        const bool got = counted(next(title_));
        if (title_->size() > TITLE_KEPT) title_->resize(TITLE_KEPT);
        return got;
    }
    bool line_cut() const override { return cut_; }
    bool more_of_line(std::string& piece) override {
        if (!cut_) {
            return false;
        }
        take_piece(&piece);
        return true;
    }
    void locate(const DeckFault& fault) override {
        constexpr std::string_view RUN_NAME = "vaultmix: ";
        std::string name = path_;
        show_control_bytes_as_marks(name);
        std::string text = deck_locator_line(name.c_str(), fault, lines_, false);
        if (text.starts_with(RUN_NAME)) {
            text.replace(0, RUN_NAME.size(), "vaultmix-sweep: ");
        }
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
    [[noreturn]] void fail(int diagnostic) override { deck_failure(diagnostic, path_, 0); }

private:
    static constexpr std::size_t BLOCK = 65536;

    bool fill() {
        for (;;) {
            const ssize_t n = ::read(fd_, block_.get(), BLOCK);
            if (n >= 0) {
                pos_ = 0;
                end_ = static_cast<std::size_t>(n);
                return n > 0;
            }
            if (errno != EINTR) {
                deck_failure(DIAG_READ_ERROR, path_, errno);
            }
        }
    }
    // The next piece of the current line, as the run's channel takes it.
    bool take_piece(std::string* piece) {
        DeckLineSplitter split(piece, piece != nullptr && carried_cr_);
        while (!split.ended() && (pos_ < end_ || fill())) {
            pos_ += split.take(block_.get() + pos_, end_ - pos_);
        }
        bool cut = false;
        const bool any = split.finish(cut);
        cut_ = piece != nullptr && cut;
        carried_cr_ = split.carry();
        return any;
    }
    // The next line, after what is left of a cut one.
    bool next(std::string* line) {
        if (cut_) {
            take_piece(nullptr);
        }
        return take_piece(line);
    }
    bool counted(bool got) {
        lines_ += got ? 1 : 0;
        return got;
    }

    int fd_;
    std::string path_;
    std::string* title_;
    std::unique_ptr<char[]> block_ = std::make_unique<char[]>(BLOCK);
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool cut_ = false;         // more of the line read last follows
    bool carried_cr_ = false;  // the next piece starts with a CR taken past the limit
    long lines_ = 0;           // lines read so far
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
    FileDeck deck(fd, path, title);
    DeckValues values;
    read_deck(deck, values);
    ::close(fd);
    return values;
}

}  // namespace vaultmix::sweep
