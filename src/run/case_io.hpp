// The files of a case-file run: reading the case file whole (a case file
// is small; anything endless or larger than MAX_CASE_BYTES is refused),
// writing a record in one piece, and telling two names of one file apart.
#pragma once

#include <cstddef>
#include <string>

namespace vaultmix {

inline constexpr std::size_t MAX_CASE_BYTES = std::size_t{1} << 20;

// The whole file, or the error that kept it from being read (EFBIG for a
// file, or a stream, of more than MAX_CASE_BYTES).
struct FileBytes {
    std::string bytes;
    int error = 0;
};
FileBytes read_case_file(const std::string& path);

// Writes `text` as the file `path`. A regular file (or none yet) is written
// as a new file beside it that then takes its place, with the old one's
// permissions, so that an old record stays whole until the new one is; a
// symbolic link is followed to the file it names. A device, a pipe or a
// socket (/dev/stdout, a FIFO) is written as it is. Returns 0 or the error.
int write_whole_file(const std::string& path, const std::string& text);

// Whether `a` and `b` name one file: the same file when both exist, else
// the same absolute path (through the real path of their folders).
bool same_file(const std::string& a, const std::string& b);

}  // namespace vaultmix
