// The one way a report line leaves the program: a complete line, CR LF
// included, handed to a numbered channel (6 the report file, -1 the console).
// The run layer routes it to a file descriptor; tests capture it in memory.
#pragma once

#include <cstddef>

namespace vaultmix {

inline constexpr int REPORT_CHANNEL = 6;
inline constexpr int CONSOLE_CHANNEL = -1;

class LineSink {
public:
    virtual void put_line(int channel, const char* bytes, std::size_t size) = 0;
    // False when the sink discards the channel's lines: write_layout then
    // skips editing them. Computed figures never depend on it.
    virtual bool wants(int channel) const {
        (void)channel;
        return true;
    }

protected:
    ~LineSink() = default;
};

}  // namespace vaultmix
