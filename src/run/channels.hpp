// The run's three channels: 5 the deck, 6 the report file, -1 the console
// (standard output, shown as "CONOUT$"). Opening, reading a line, writing a
// record and closing; every failure ends the run with its severe diagnostic,
// so these calls return only on success.
#pragma once

#include <cstddef>
#include <string>

namespace vaultmix {

inline constexpr int DECK_CHANNEL = 5;

// Opens `name` in the working directory: read-write, created if absent,
// never truncated; read-only when the system refuses writing. Holds an
// exclusive lock (shared when read-only) for the rest of the run.
void open_channel(int channel, const char* name);

// Reads the next line of the channel without its LF or CR LF. Returns false
// at the end of the file.
bool read_line(int channel, std::string& line);

// Writes one complete record in one write. The first record on a disk file
// cuts the file right after it.
void write_record(int channel, const char* bytes, std::size_t size);

// The name diagnostics show for the channel ("" if it was never opened).
const char* channel_file_name(int channel);

// The saved operating-system error number of the channel, cleared on read.
int take_channel_errno(int channel);

// Closes every open channel (diagnostic 28 if the system fails a close).
void close_all_channels();

// Async-signal-safe: closes the descriptors without any checking.
void close_channels_in_signal() noexcept;

}  // namespace vaultmix
