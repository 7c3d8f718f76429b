// Every layout with its sample values, byte for byte, and the line rules:
// one hand-over per line with CR LF, skip and high-water mark, no trimming.
#include <gtest/gtest.h>
#include <functional>
#include <limits>
#include <string>

#include "report/layouts.hpp"
#include "report/write_layout.hpp"
#include "report/memory_sink.hpp"

namespace vaultmix {
namespace {

using testing::MemorySink;

std::string lines(std::initializer_list<const char*> ls) {
    std::string s;
    for (const char* l : ls) {
        s += l;
        s += "\r\n";
    }
    return s;
}

struct LayoutCase {
    std::string_view name;
    std::function<void(LineSink&)> write;  // to the report channel
    std::string expected;
};

template <FieldKind... Kinds>
LayoutCase sample(const TypedLayout<Kinds...>& layout, FieldValues<Kinds...> values, std::string expected) {
    return {layout.layout.name, [&layout, values](LineSink& sink) { write_layout(sink, 6, layout, values); },
            std::move(expected)};
}

TEST(WriteLayout, SampleLinesOfEveryLayout) {
    const LayoutCase cases[] = {
        sample(FMT_VAPOUR_PROPS,
               {4238.65350085, 0.03058357696515561, 2416420.964410856},
               lines({" Initial Vapour Pressure      =  4.2386535E+03 Pa",
                      " Initial Vapour Density       =  3.0583577E-02 kg/m3",
                      " Initial Vapour Sp. Int. En.. =  2.4164210E+06 J/kg", ""})),
        sample(FMT_VAPOUR_INVENTORY,
               {1529.1788482577804, 3695139827.2637477},
               lines({"", " Initial Vapour Mass      =  1.5291788E+03 kg ",
                      " Initial Vapour Energy    =  3.6951398E+09 J ", ""})),
        sample(FMT_AIR_CONSTANTS,
               {287.0606918456121, 726.9393081543878},
               lines({"", " Air gas constant          =    287.061 J/(kg K) ",
                      " Air Cv                    =    726.939 J/(kg K) ", ""})),
        sample(FMT_AIR_STATE,
               {96761.34649915001, 1.1119124766993587},
               lines({"", " Initial Air Pressure         =  9.6761346E+04 Pa",
                      " Initial Air Density          =  1.1119125E+00 kg/m3", ""})),
        sample(FMT_AIR_INVENTORY,
               {55595.62383496793, 1212439329.8100953},
               lines({"", " Initial Air Mass      =  5.5595624E+04 kg ",
                      " Initial Air Energy    =  1.2124393E+09 J ", ""})),
        sample(FMT_PS_INVENTORY,
               {230769.23076923078, 288461538461.53845},
               lines({"", " Initial Liquid Mass in P.S.  =  2.3076923E+05 kg ",
                      " Initial Energy in P.S.       =  2.8846154E+11 J ", ""})),
        sample(FMT_TOTALS,
               {55595.62383496793, 232298.40961748856, 293369117618.6123},
               lines({"", " Final Air Mass in Containment    =  5.5595624E+04 kg ",
                      " Final Water Mass in Containment  =  2.3229841E+05 kg ",
                      " Final Energy in Containment      =  2.9336912E+11 J ", ""})),
        sample(FMT_NO_ROOT, {}, lines({"", "", " The temperature range does not separate a root ", "", ""})),
        sample(FMT_ITERATION,
               {std::int32_t{1}, 68.75547592480939, 203105676402.97748},
               lines({"  Iter =     1 T =      68.76 F(T) =  2.0310568E+11"})),
        sample(FMT_ITERATION,
               {std::int32_t{1000}, 100.0, -2.5e-7},
               lines({"  Iter =  1000 T =     100.00 F(T) = -2.5000000E-07"})),
        sample(FMT_FINAL_STATE,
               {132.36868651351773, 418924.5238010073, 289841.2737864856, 129083.25001452172},
               lines({"", " Final Temperature =         132.37 \xB0" "C",
                      " Final Pressure =     4.1892452E+05 Pa", " Final Vapour P. =    2.8984127E+05 Pa",
                      " Final Air P.    =    1.2908325E+05 Pa", ""})),
        sample(FMT_RANGE_WARNING, {}, lines({"", "", " Out of property validity range ", "", ""})),
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        MemorySink sink;
        c.write(sink);
        EXPECT_EQ(sink.bytes(6), c.expected);
        // One hand-over per line, each ending in CR LF.
        for (const auto& [channel, line] : sink.writes) {
            EXPECT_EQ(channel, 6);
            ASSERT_GE(line.size(), 2u);
            EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
            EXPECT_EQ(line.find('\n'), line.size() - 1);
        }
    }
}

TEST(WriteLayout, ByteLevelEdges) {
    MemorySink final_block;
    write_layout(final_block, -1, FMT_FINAL_STATE, {132.375, 1.0, 1.0, 1.0});
    const std::string& temperature = final_block.writes.at(1).second;
    EXPECT_EQ(temperature.substr(temperature.size() - 4), "\xB0\x43\r\n");

    MemorySink inventory;
    write_layout(inventory, 6, FMT_VAPOUR_INVENTORY, {1529.1788482577804, 1.0});
    EXPECT_EQ(inventory.writes.at(1).second.size(), 46u + 2u);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    MemorySink iteration;
    write_layout(iteration, 6, FMT_ITERATION, {std::int32_t{7}, nan, nan});
    EXPECT_EQ(iteration.bytes(6), "  Iter =     7 T =  NaN       F(T) =  NaN          \r\n");
    EXPECT_EQ(iteration.writes.at(0).second.size(), 51u + 2u);

    MemorySink no_root;
    write_layout(no_root, -1, FMT_NO_ROOT);
    EXPECT_EQ(no_root.bytes(-1),
              "\r\n\r\n The temperature range does not separate a root \r\n\r\n\r\n");
}

}  // namespace
}  // namespace vaultmix
