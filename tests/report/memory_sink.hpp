// A LineSink that keeps every line in memory, per channel and in the order
// the lines were handed over.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "report/line_sink.hpp"

namespace vaultmix::testing {

class MemorySink final : public LineSink {
public:
    void put_line(int channel, const char* bytes, std::size_t size) override {
        writes.emplace_back(channel, std::string(bytes, size));
    }
    // All bytes of one channel.
    std::string bytes(int channel) const {
        std::string all;
        for (const auto& [c, line] : writes) {
            if (c == channel) {
                all += line;
            }
        }
        return all;
    }
    std::vector<std::pair<int, std::string>> writes;  // one entry per line written
};

}  // namespace vaultmix::testing
