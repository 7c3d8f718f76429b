// The run's three channels: 5 the deck, 6 the report file, -1 the console
// (standard output, shown as "CONOUT$"). Opening, reading a line, writing a
// record and closing; every failure ends the run with its severe diagnostic,
// so these calls return only on success.
#pragma once

#include <cstddef>
#include <string>

#ifndef VAULTMIX_DECK_LINE_LIMIT
#define VAULTMIX_DECK_LINE_LIMIT (1u << 20)
#endif
#ifndef VAULTMIX_DECK_BLOCK
#define VAULTMIX_DECK_BLOCK 65536
#endif

namespace vaultmix {

inline constexpr int DECK_CHANNEL = 5;

// The most of one deck line that is kept; the rest of a longer line is
// read past without being stored.
inline constexpr std::size_t DECK_LINE_LIMIT = VAULTMIX_DECK_LINE_LIMIT;

// Opens `name` in the working directory: read-write, created if absent,
// never truncated; read-only when the system refuses writing. Holds an
// exclusive lock (shared when read-only) for the rest of the run. A named
// pipe as the deck is read as its reader only and the open waits for a
// writer; a named pipe as the report file is written as its writer only and
// the open waits for a reader. A report file that is standard output itself
// is refused (diagnostic 30).
void open_channel(int channel, const char* name);

// Reads the next line of the channel without its LF or CR LF, reading the
// file in fixed-size blocks. A line longer than DECK_LINE_LIMIT is kept to
// that length and marked as cut (line_was_cut). Returns false at the end of
// the file.
bool read_line(int channel, std::string& line);

// Reads past the next line without keeping it. Returns false at the end of
// the file.
bool skip_line(int channel);

// Whether the line that read_line returned last was longer than the limit.
bool line_was_cut(int channel);

// Writes one complete record in one write. The first record on a disk file
// cuts the file right after it, with every blockable signal held meanwhile;
// when it cannot be written whole, the old first bytes are put back. After
// a failed write a disk file is cut back to its last whole record.
void write_record(int channel, const char* bytes, std::size_t size);

// The name diagnostics show for the channel ("" if it was never opened).
const char* channel_file_name(int channel);

// The saved operating-system error number of the channel, cleared on read.
int take_channel_errno(int channel);

// A line of the run's own to show before the channel's diagnostic instead of
// an operating-system text (nullptr if none), cleared on read.
const char* take_channel_note(int channel);

// Closes every open channel (diagnostic 28 if the system fails a close).
void close_all_channels();

// Async-signal-safe: closes the descriptors without any checking.
void close_channels_in_signal() noexcept;

}  // namespace vaultmix
