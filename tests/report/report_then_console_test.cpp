// A block for both channels: the report's lines whole, then the console's,
// the same bytes as write_layout gives each channel, and only to the
// channels the sink wants; a sink that does not choose wants both.
// write_report_then_console places the bytes from a plan of each layout
// made when it compiles, write_layout element by element: every layout is
// here, so that the two are held to each other.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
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

// A layout with its values, written by either writer: write_layout builds
// the lines element by element, write_report_then_console from the block
// plan fixed when the layout compiles, so comparing them checks the plan.
struct Block {
    const char* name;
    std::function<void(LineSink&, int channel)> write_layout;
    std::function<void(LineSink&)> write_report_then_console;
};

template <const auto& Elements, FieldKind... Kinds>
Block block(const char* name, const StaticLayout<Elements, Kinds...>& layout, FieldValues<Kinds...> values) {
    return {name, [&layout, values](LineSink& sink, int channel) { write_layout(sink, channel, layout, values); },
            [&layout, values](LineSink& sink) { write_report_then_console(sink, layout, values); }};
}

// Shapes the program's layouts do not have, where the plan's offsets and
// the line builder's high-water mark part most easily: skips at a line's
// end and before a break, a skip-only line, breaks first, last and in a
// row, a field after skips, the widest line and the most lines.
namespace shapes {
using namespace layout_elements;
constexpr Element skip(int width) { return {ElementKind::skip, {}, width}; }
constexpr Element trailing_skips[] = {txt("AB"), skip(10), BR, txt("C"), skip(3)};
constexpr Element skip_lines[] = {skip(3), BR, skip(2), txt("x"), skip(7), BR, skip(1)};
constexpr Element breaks_only[] = {BR, BR, BR};
constexpr Element field_between_skips[] = {BR, skip(200), BR, txt("B"), skip(3), I5, skip(50)};
constexpr Element widest_skip[] = {skip(MAX_LINE_COLUMNS), BR, txt("Z")};
constexpr Element most_lines[] = {skip(1), BR, txt("a"), BR, skip(1), BR, txt("b"), skip(1), BR,
                                  BR, I5, BR, skip(4), BR, txt("c")};
constexpr auto TRAILING_SKIPS = make_layout<trailing_skips>("trailing_skips");
constexpr auto SKIP_LINES = make_layout<skip_lines>("skip_lines");
constexpr auto BREAKS_ONLY = make_layout<breaks_only>("breaks_only");
constexpr auto FIELD_BETWEEN_SKIPS = make_layout<field_between_skips>("field_between_skips");
constexpr auto WIDEST_SKIP = make_layout<widest_skip>("widest_skip");
constexpr auto MOST_LINES = make_layout<most_lines>("most_lines");
}  // namespace shapes

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Every layout, and fields at their edges: asterisks, special texts, a
// negative zero, the widest integer.
const Block BLOCKS[] = {
    block("iteration", FMT_ITERATION, {std::int32_t{31}, 142.32768, -0.4375}),
    block("iteration, edges", FMT_ITERATION, {std::numeric_limits<std::int32_t>::min(), -1e12, NaN}),
    block("iteration, specials", FMT_ITERATION, {std::int32_t{-7}, -INF, -0.0}),
    block("final state", FMT_FINAL_STATE, {142.32768, 520712.5, 382401.25, 138311.25}),
    block("final state, edges", FMT_FINAL_STATE, {-0.004, INF, 1e-300, -9.99999995e99}),
    block("range warning", FMT_RANGE_WARNING, {}),
    block("no root", FMT_NO_ROOT, {}),
    block("vapour props", FMT_VAPOUR_PROPS, {4238.65350085, 0.03058357696515561, 2416420.964410856}),
    block("vapour inventory", FMT_VAPOUR_INVENTORY, {1529.1788482577804, 3695139827.2637477}),
    block("air constants", FMT_AIR_CONSTANTS, {287.0606918456121, -1e7}),
    block("air state", FMT_AIR_STATE, {96761.34649915001, 1.1119124766993587}),
    block("air inventory", FMT_AIR_INVENTORY, {55595.62383496793, 1212439329.8100953}),
    block("ps inventory", FMT_PS_INVENTORY, {230769.23076923078, 288461538461.53845}),
    block("totals", FMT_TOTALS, {55595.62383496793, 232298.40961748856, 293369117618.6123}),
    block("trailing skips", shapes::TRAILING_SKIPS, {}),
    block("skip lines", shapes::SKIP_LINES, {}),
    block("breaks only", shapes::BREAKS_ONLY, {}),
    block("field between skips", shapes::FIELD_BETWEEN_SKIPS, {std::int32_t{-42}}),
    block("widest skip", shapes::WIDEST_SKIP, {}),
    block("most lines", shapes::MOST_LINES, {std::int32_t{7}}),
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
