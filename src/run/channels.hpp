// The run's three channels: DECK_CHANNEL the deck, REPORT_CHANNEL the report
// file, CONSOLE_CHANNEL the console (standard output, shown as "CONOUT$").
// Opening, giving the deck's descriptor, writing a record and closing; every failure
// ends the run with its severe diagnostic, so these calls return only on
// success.
#pragma once

#include <cstddef>
#include <string>

#include "report/line_sink.hpp"

namespace vaultmix {

inline constexpr int DECK_CHANNEL = 5;

// Opens `name` in the working directory: read-write, created if absent,
// never truncated; read-only when the system refuses writing. Holds an
// exclusive lock (shared when read-only) for the rest of the run. A named
// pipe as the deck is read as its reader only and the open waits for a
// writer; a named pipe as the report file is written as its writer only and
// the open waits for a reader. A report file that is standard output or
// standard error itself is refused (diagnostic 30).
void open_channel(int channel, const char* name);

// Opens `name` in the working directory as the deck channel for reading
// only: never created, written or locked (a missing deck is diagnostic 29,
// a directory 30). A named pipe waits for its writer.
void open_deck_read_only(const char* name);

// The deck channel's descriptor, once open; the deck is read from it as a
// stream (run/deck_stream.hpp).
int deck_descriptor();

// Ends the run with the deck's input diagnostic.
[[noreturn]] void fail_deck(int diagnostic);

// Ends the run with the read error diagnostic after the system's text for
// `os_error`.
[[noreturn]] void fail_deck_read(int os_error);

// Writes one complete record in one write. The first record on a disk file
// cuts the file right after it, with every blockable signal held meanwhile;
// when it cannot be written whole, the old first bytes are put back. After
// a failed write a disk file is cut back to its last whole record.
void write_record(int channel, const char* bytes, std::size_t size);

// Closes every open channel (diagnostic 28 if the system fails a close).
void close_all_channels();

}  // namespace vaultmix
