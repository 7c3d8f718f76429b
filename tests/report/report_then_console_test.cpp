// A block for both channels: the report's lines whole, then the console's,
// the same bytes as write_layout gives each channel, and only to the
// channels the sink wants; a sink that does not choose wants both.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "report/layouts.hpp"
#include "report/memory_sink.hpp"
#include "report/write_layout.hpp"

namespace vaultmix {
namespace {

using testing::MemorySink;
using Writes = std::vector<std::pair<int, std::string>>;

// Keeps every line handed over, wanted or not, and wants the channels it
// was told to.
class ChoosingSink final : public LineSink {
public:
    ChoosingSink(bool report, bool console) : report_(report), console_(console) {}
    bool wants(int channel) const override { return channel == REPORT_CHANNEL ? report_ : console_; }
    void put_line(int channel, const char* bytes, std::size_t size) override {
        writes.emplace_back(channel, std::string(bytes, size));
    }
    Writes writes;

private:
    bool report_, console_;
};

// A layout with its values, written by either writer.
struct Block {
    const char* name;
    std::function<void(LineSink&, int channel)> write_layout;
    std::function<void(LineSink&)> write_report_then_console;
};

template <FieldKind... Kinds>
Block block(const char* name, const TypedLayout<Kinds...>& layout, FieldValues<Kinds...> values) {
    return {name, [&layout, values](LineSink& sink, int channel) { write_layout(sink, channel, layout, values); },
            [&layout, values](LineSink& sink) { write_report_then_console(sink, layout, values); }};
}

const Block BLOCKS[] = {
    block("iteration", FMT_ITERATION, {std::int32_t{31}, 142.32768, -0.4375}),
    block("final state", FMT_FINAL_STATE, {142.32768, 520712.5, 382401.25, 138311.25}),
    block("range warning", FMT_RANGE_WARNING, {}),
    block("no root", FMT_NO_ROOT, {}),
};

// The lines write_layout hands to `channel` alone.
Writes alone(const Block& b, int channel) {
    MemorySink sink;
    b.write_layout(sink, channel);
    return sink.writes;
}

TEST(WriteReportThenConsole, WantedChannelsGetTheBlockWholeReportFirst) {
    struct Wants {
        bool report, console;
    };
    for (const Block& b : BLOCKS) {
        const Writes report = alone(b, REPORT_CHANNEL), console = alone(b, CONSOLE_CHANNEL);
        ASSERT_FALSE(report.empty()) << b.name;
        for (const Wants w : {Wants{true, true}, Wants{true, false}, Wants{false, true}, Wants{false, false}}) {
            SCOPED_TRACE(::testing::Message() << b.name << ", report " << w.report << ", console " << w.console);
            ChoosingSink sink(w.report, w.console);
            b.write_report_then_console(sink);
            Writes expected;
            if (w.report) {
                expected.insert(expected.end(), report.begin(), report.end());
            }
            if (w.console) {
                expected.insert(expected.end(), console.begin(), console.end());
            }
            EXPECT_EQ(sink.writes, expected);
        }
    }
}

TEST(LineSink, ASinkThatDoesNotChooseWantsEveryChannel) {
    for (const Block& b : BLOCKS) {
        SCOPED_TRACE(b.name);
        MemorySink sink;  // does not override wants
        EXPECT_TRUE(sink.wants(REPORT_CHANNEL));
        EXPECT_TRUE(sink.wants(CONSOLE_CHANNEL));
        b.write_report_then_console(sink);
        Writes expected = alone(b, REPORT_CHANNEL);
        const Writes console = alone(b, CONSOLE_CHANNEL);
        expected.insert(expected.end(), console.begin(), console.end());
        EXPECT_EQ(sink.writes, expected);
    }
}

TEST(LineSink, WriteLayoutHandsNothingToAChannelNotWanted) {
    for (const Block& b : BLOCKS) {
        SCOPED_TRACE(b.name);
        ChoosingSink sink(false, true);
        b.write_layout(sink, REPORT_CHANNEL);
        EXPECT_TRUE(sink.writes.empty());
        b.write_layout(sink, CONSOLE_CHANNEL);
        EXPECT_EQ(sink.writes, alone(b, CONSOLE_CHANNEL));
    }
}

}  // namespace
}  // namespace vaultmix
