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
// the open waits for a reader. A report file that is standard output itself
// is refused (diagnostic 30).
void open_channel(int channel, const char* name);

// Reads the next line of the deck without its LF or CR LF, reading the file
// in fixed-size blocks. A line longer than DECK_LINE_LIMIT is kept to that
// length and marked as cut (line_was_cut). Returns false at the end of the
// file.
bool read_line(std::string& line);

// Reads past the next deck line without keeping it. Returns false at the
// end of the file.
bool skip_line();

// Whether the line that read_line returned last was longer than the limit.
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
