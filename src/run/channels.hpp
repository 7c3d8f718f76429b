// The run's channels as objects: DeckFile the deck (channel 5), ReportFile
// the report file (channel 6), ConsoleOutput the console (standard output,
// channel -1, shown as "CONOUT$"). The run sequence owns them. Opening,
// giving the deck's descriptor, writing a record and closing; every failure
// throws its severe diagnostic as a SevereFailure (diagnostics.hpp) for the
// program's main to report, so these calls return only on success.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

#include "report/line_sink.hpp"

namespace vaultmix {

inline constexpr int DECK_CHANNEL = 5;

// Longest file name a diagnostic shows.
inline constexpr std::size_t MAX_CHANNEL_NAME = 256;

struct DeckVoice;

// What an open channel keeps: its descriptor, its name as diagnostics show
// it and the state of its writes.
struct ChannelFile {
    int number;
    int interrupt_slot;  // where the interrupt handler finds the descriptor
    int fd = -1;
    bool read_only = false;
    bool cut_pending = false;  // the next record is the first: the file is cut after it
    int saved_errno = 0;
    char name[MAX_CHANNEL_NAME + 1] = {};
    const char* note = nullptr;  // a line of the run's own before the diagnostic
    const DeckVoice* voice = nullptr;  // how a deck failure is told; nullptr: the run's way
    bool disk_file = false;      // a regular file: cut back after a failed write
    off_t whole_end = 0;         // end of the last whole record written
};

// How a program speaks of its deck: its name at the head of each line,
// where the line that points at a deck fault goes, and whether a severe
// failure about the deck takes the traceback of where it happened.
// run_voice() is the run's: standard error as a text stream, a traceback.
struct DeckVoice {
    const char* program;  // "vaultmix"
    bool traceback;
    // Writes a locator line (ending in "\n").
    virtual void locator(const std::string& line) const = 0;

protected:
    constexpr DeckVoice(const char* name, bool with_traceback) : program(name), traceback(with_traceback) {}
    ~DeckVoice() = default;
};

// The run's voice, "vaultmix".
const DeckVoice& run_voice() noexcept;

// The deck. Its lines are read through a DeckStream over fd(). Every
// program opens its deck here, so that all name it alike: a diagnostic
// shows the absolute path through the working directory as the user named
// it ($PWD, a path through a symbolic link kept), the locator line the name
// as given.
class DeckFile {
public:
    DeckFile() = default;  // in the run's voice
    explicit DeckFile(const DeckVoice& voice) { ch_.voice = &voice; }
    DeckFile(const DeckFile&) = delete;
    DeckFile& operator=(const DeckFile&) = delete;
    // Closes a deck still open without checking: the run closes with close().
    ~DeckFile();

    // Opens `name` in the working directory: read-write, created if absent,
    // never truncated; read-only when the system refuses writing. Holds an
    // exclusive lock (shared when read-only) until closed. A named pipe is
    // opened as its reader only and the open waits for a writer.
    bool open(const char* name);
    // Opens `name` for reading only: never created, written or locked (a
    // missing deck is diagnostic 29, a directory 30). A named pipe waits for
    // its writer.
    void open_read_only(const char* name);
    int fd() const noexcept { return ch_.fd; }
    // The name the deck was opened by, as given.
    const std::string& given_name() const noexcept { return given_; }
    const DeckVoice& voice() const noexcept { return ch_.voice != nullptr ? *ch_.voice : run_voice(); }
    // Throws `diagnostic` about the deck, with the system's error `os_error`
    // (shown where the diagnostic takes one).
    [[noreturn]] void fail(int diagnostic, int os_error = 0);
    // Closes the deck (diagnostic 28 if the system fails the close).
    void close();

private:
    ChannelFile ch_{DECK_CHANNEL, 0};
    std::string given_;
};

// The report file.
class ReportFile {
public:
    ReportFile() = default;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;
    // Closes a report still open without checking: the run closes with close().
    ~ReportFile();

    // Opens `name` as DeckFile::open does; a named pipe is opened as its
    // writer only and the open waits for a reader. A report file that is
    // standard output or standard error itself is refused (diagnostic 30).
    void open(const char* name);
    // Writes one complete record in one write. The first record on a disk
    // file cuts the file right after it, with every blockable signal held
    // meanwhile; when it cannot be written whole, the old first bytes are put
    // back (a line on standard error says so when they cannot be). After a
    // failed later write a disk file is cut back to its last whole record.
    void write(const char* bytes, std::size_t size);
    int fd() const noexcept { return ch_.fd; }
    // Closes the report (diagnostic 28 if the system fails the close).
    void close();

private:
    ChannelFile ch_{REPORT_CHANNEL, 1};
};

// Standard output as the console channel: each record in one write.
class ConsoleOutput {
public:
    // Writes one record; a failed write is diagnostic 38.
    void write(const char* bytes, std::size_t size);
};

}  // namespace vaultmix
