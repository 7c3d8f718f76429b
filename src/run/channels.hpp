// The run's three channels: DECK_CHANNEL the deck, REPORT_CHANNEL the report
// file, CONSOLE_CHANNEL the console (standard output, shown as "CONOUT$").
// Opening, reading a deck line, writing a record and closing; every failure
// ends the run with its severe diagnostic, so these calls return only on
// success.
#pragma once

#include <cstddef>
#include <string>

#include "report/line_sink.hpp"
#include "run/deck_lines.hpp"

#ifndef VAULTMIX_DECK_BLOCK
#define VAULTMIX_DECK_BLOCK 65536
#endif

namespace vaultmix {

inline constexpr int DECK_CHANNEL = 5;

// Opens `name` in the working directory: read-write, created if absent,
// never truncated; read-only when the system refuses writing. Holds an
// exclusive lock (shared when read-only) for the rest of the run. A named
// pipe as the deck is read as its reader only and the open waits for a
// writer; a named pipe as the report file is written as its writer only and
// the open waits for a reader. A report file that is standard output or
// standard error itself is refused (diagnostic 30). Returns whether the
// file was absent before, so that the open created it.
bool open_channel(int channel, const char* name);

// Opens `name` in the working directory as the deck channel for reading
// only: never created, written or locked (a missing deck is diagnostic 29,
// a directory 30). A named pipe waits for its writer.
void open_deck_read_only(const char* name);

// Reads the next line of the deck without its LF or CR LF, reading the file
// in fixed-size blocks. Of a line longer than DECK_LINE_LIMIT only that
// much is read, and the line is marked as cut (line_was_cut) until the
// rest has been read with read_more_of_line. What is left of a cut line is
// passed over first. Returns false at the end of the file.
bool read_line(std::string& line);

// Reads the next piece of a cut line, again at most DECK_LINE_LIMIT bytes,
// and marks the line as cut again when still more follows. Returns false
// when the line read last was not cut.
bool read_more_of_line(std::string& piece);

// Reads past the next deck line without keeping it. Returns false at the
// end of the file.
bool skip_line();

// Whether more of the line that read_line or read_more_of_line gave last
// follows.
bool line_was_cut();

// Ends the run with the deck's input diagnostic.
[[noreturn]] void fail_deck(int diagnostic);

// Writes one complete record in one write. The first record on a disk file
// cuts the file right after it, with every blockable signal held meanwhile;
// when it cannot be written whole, the old first bytes are put back. After
// a failed write a disk file is cut back to its last whole record.
void write_record(int channel, const char* bytes, std::size_t size);

// Closes every open channel (diagnostic 28 if the system fails a close).
void close_all_channels();

}  // namespace vaultmix
