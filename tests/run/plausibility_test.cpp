// What --check finds implausible in a deck, and the likely cause it names:
// each case changes the example deck and lists its findings in order, each
// by words it must hold.
#include "run/plausibility.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "run/check.hpp"
#include "run/deck_table.hpp"

namespace vaultmix {
namespace {

class NoLines final : public LineSink {
public:
    void put_line(int, const char*, std::size_t) override {}
};

struct Case {
    const char* name;
    std::vector<std::pair<double DeckValues::*, double>> changed;
    std::size_t slips;  // the first findings are slips, the rest notes
    std::vector<std::vector<std::string>> findings;
};

// Each finding names its likely cause; the slips come first, in deck order,
// and are what every run warns of (deck_slips), the notes what --check adds.
TEST(Plausibility, EachFindingNamesItsLikelyCause) {
    using D = DeckValues;
    const std::string no_air = "which leaves no air";
    const std::string zero = "decimal comma (0,0016 reads as the two values 0 and 16)";
    const std::string inventory = "the initial inventory is outside the model";
    const Case cases[] = {
        {"the example deck", {}, 0, {}},
        {"hot liquid at 15.5 MPa", {{&D::VSPPS, 0.0016824}, {&D::UPS, 1603802.0}}, 0, {}},
        {"pressure in bar", {{&D::PCONT, 1.013}}, 1, {{"PCONT = 1.013 Pa", no_air, "bar or MPa"}}},
        {"pressure lost to a decimal comma", {{&D::PCONT, 0.0}}, 1, {{"PCONT = 0 Pa", zero}}},
        {"pressure in hPa", {{&D::PCONT, 1013.0}}, 1, {{"PCONT = 1013 Pa", no_air, "hPa or kPa"}}},
        {"temperature in kelvin", {{&D::TCONT, 303.15}}, 1, {{"TCONT = 303.15 °C", "kelvin (30 °C)"}}},
        {"below the fits: a note", {{&D::TCONT, 2.0}}, 0, {{"TCONT = 2 °C", "5 to 200 °C"}}},
        {"absolute zero", {{&D::TCONT, -273.15}}, 1, {{inventory, "TCONT"}, {"absolute zero"}}},
        {"reference temperature in degrees C", {{&D::TREFK, 0.0}}, 1, {{"TREFK = 0 K", "degrees C (273.15 K)"}}},
        {"no containment", {{&D::VCONT, 0.0}}, 2, {{"VCONT = 0 m3", zero}, {inventory, "cause is VCONT"}}},
        {"negative release", {{&D::VPS, -3.0}}, 1, {{inventory, "cause is VPS"}, {"VPS = -3 m3 is negative"}}},
        {"specific volume lost to a decimal comma", {{&D::VSPPS, 0.0}}, 2,
         {{"VSPPS = 0 m3/kg", zero}, {inventory, "cause is VSPPS"}}},
        {"specific volume in L/kg", {{&D::VSPPS, 1.3}}, 1, {{"VSPPS = 1.3", "L/kg"}, {"liquid-vapour mixture"}}},
        {"a density", {{&D::VSPPS, 740.0}}, 2, {{"density in kg/m3", "0.0013514 m3/kg"}, {"describe no water"}}},
        {"a density in g/cm3", {{&D::VSPPS, 0.7417}}, 1,
         {{"VSPPS = 0.7417", "L/kg", "density in g/cm3 (the specific volume is then 0.0013483 m3/kg)"},
          {"liquid-vapour mixture"}}},
        {"saturated liquid at 350 °C, rounded", {{&D::VSPPS, 0.0017338}, {&D::UPS, 1.6398e6}}, 0, {}},
        {"liquid at 82 MPa: values of different temperatures", {{&D::VSPPS, 0.0012322}, {&D::UPS, 1.2123e6}}, 0,
         {{"describe liquid at 8", "far above a primary system's pressure"}}},
        {"energy in kJ/kg", {{&D::UPS, 1316.3}}, 1,
         {{"UPS = 1316.3 J/kg", "likely an energy in kJ/kg (1316300 J/kg)"}, {"liquid-vapour mixture"}}},
        {"thousands separators", {{&D::UPS, 1.0}}, 2,
         {{"UPS = 1 J/kg", "likely a thousands separator (1,603,802 reads as the three values 1, 603 and 802)"},
          {"describe no water", "hotter water with the energy of colder water"}}},
        {"cold water's volume, hot water's energy", {{&D::VSPPS, 0.001}, {&D::UPS, 1603802.0}}, 1,
         {{"VSPPS = 0.001 m3/kg and UPS = 1603802 J/kg describe no water",
           "the volume of colder water with the energy of hotter water", "344.8 °C"}}},
        {"a liquid's volume with steam's energy", {{&D::UPS, 2.6e6}}, 1,
         {{"describe no water", "outside a liquid's energies"}, {"UPS = 2600000 J/kg is more than any liquid"}}},
        {"steam: a note", {{&D::VSPPS, 0.2}, {&D::UPS, 2.6e6}}, 0,
         {{"VSPPS = 0.2 m3/kg lies outside a liquid's"}, {"UPS = 2600000 J/kg is more than any liquid"},
          {"describe superheated steam at 0.99686 MPa and 188.28 °C (8.533 K above the saturation temperature), "
           "not a liquid: a steam release"}}},
        {"saturated steam at 7 MPa: a note", {{&D::VSPPS, 0.027379562905735132}, {&D::UPS, 2580912.294480788}}, 0,
         {{"VSPPS = 0.027379562905735132 m3/kg lies outside a liquid's"},
          {"UPS = 2580912.294480788 J/kg is more than any liquid"},
          {"describe saturated steam at 7 MPa and 285.83 °C, not a liquid: a steam release"}}},
        {"dense steam, once called no water: a note", {{&D::VSPPS, 2.88011e-3}, {&D::UPS, 2.503744e6}}, 0,
         {{"VSPPS = 0.00288011 m3/kg lies outside a liquid's"}, {"UPS = 2503744 J/kg is more than any liquid"},
          {"describe supercritical steam at 75.953 MPa and 546.85 °C, not a liquid: a steam release"}}},
        {"a flashing release: a note", {{&D::VSPPS, 0.01}}, 0,
         {{"VSPPS = 0.01 m3/kg lies outside a liquid's"},
          {"describe a liquid-vapour mixture at 3.2129 MPa and 237.69 °C, vapour quality 0.1439, not a liquid: a "
           "release that flashes"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeckValues deck;
        for (const DeckEntry& e : deck_table()) deck.*e.field = e.ordinary;
        for (const auto& [field, v] : c.changed) deck.*field = v;
        NoLines none;
        MixState state;
        start_up(none, deck, state);
        const std::vector<Finding> got = deck_findings(deck, state, find_water_state(deck.VSPPS, deck.UPS));
        ASSERT_EQ(got.size(), c.findings.size()) << (got.empty() ? "" : got.front().text);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].weight, i < c.slips ? Weight::slip : Weight::note) << got[i].text;
            for (const std::string& w : c.findings[i]) {
                EXPECT_NE(got[i].text.find(w), std::string::npos) << w << " not in " << got[i].text;
            }
        }
        // What a run warns of is the same judgement's slips, but for the
        // inventory's, which the run's own warning says.
        std::vector<Finding> warned = got;
        std::erase_if(warned, [](const Finding& f) { return f.weight != Weight::slip || f.kind < 0; });
        const std::vector<Finding> slips = deck_slips(deck, PropertySet::fits);
        ASSERT_EQ(slips.size(), warned.size());
        unsigned kinds = 0;
        for (std::size_t i = 0; i < slips.size(); ++i) {
            EXPECT_EQ(slips[i].text, warned[i].text);
            ASSERT_GE(slips[i].kind, 0) << slips[i].text;
            kinds |= 1u << slips[i].kind;
        }
        // A study's mask of the same deck holds the same kinds.
        ReleaseVerdict release;
        EXPECT_EQ(slip_mask(deck, release), kinds);
        int counted = -1;
        check_text(deck, PropertySet::fits, counted);
        EXPECT_EQ(counted, static_cast<int>(c.slips));
    }
}

// The IF97 run's range is IF97's: 2 degrees C is inside it.
// A release's state in words, from the state that find_water_state gives
// for states of python3-iapws: each kind of mixture and steam.
TEST(Plausibility, WaterStateTextNamesTheStateWithPressureAndTemperature) {
    const struct {
        double v, u;
        const char* text;
    } cases[] = {
        {0.01, 1.25e6, "a liquid-vapour mixture at 3.2129 MPa and 237.69 °C, vapour quality 0.1439"},
        {0.027379562905735132, 2580912.294480788, "saturated steam at 7 MPa and 285.83 °C"},
        {0.006944444444444444, 2351316.473522816, "saturated steam at 18.667 MPa and 360 °C"},
        {0.23273893329992676, 2710483.2319337367,
         "superheated steam at 1 MPa and 250 °C (70.11 K above the saturation temperature)"},
        {4.614076567212751, 3529263.420550261,
         "superheated steam at 0.1 MPa and 726.85 °C (627.2 K above the saturation temperature)"},
        {0.004, 2195793.858033359, "supercritical steam at 24.904 MPa and 386.85 °C"},
        {27691.494632056638, 2412951.4715208067, "superheated steam at 5e-06 MPa and 26.85 °C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(water_state_text(find_water_state(c.v, c.u)), c.text);
    }
}

TEST(Plausibility, RangeIsThePropertySets) {
    DeckValues deck;
    for (const DeckEntry& e : deck_table()) deck.*e.field = e.ordinary;
    deck.TCONT = 2.0;
    NoLines none;
    MixState state;
    state.properties = PropertySet::if97;
    start_up(none, deck, state);
    EXPECT_TRUE(deck_findings(deck, state, find_water_state(deck.VSPPS, deck.UPS)).empty());
    deck.TCONT = -5.0;
    const std::vector<Finding> hot = deck_findings(deck, state, find_water_state(deck.VSPPS, deck.UPS));
    ASSERT_FALSE(hot.empty());
    EXPECT_NE(hot.front().text.find("0.01 to 350 °C"), std::string::npos) << hot.front().text;
}

// The text holds the seven values with unit and meaning, the inventory as
// start-up computes it and the water state, as plain UTF-8 lines.
TEST(CheckText, ValuesInventoryAndWater) {
    DeckValues deck;
    for (const DeckEntry& e : deck_table()) deck.*e.field = e.ordinary;
    deck.VSPPS = 0.0016824;
    deck.UPS = 1603802.0;
    int implausible = -1;
    const std::string text = check_text(deck, PropertySet::fits, implausible);
    EXPECT_EQ(implausible, 0);
    for (const char* line : {
             "  TCONT  = 30                      °C     initial containment temperature\n",
             "  VSPPS  = 0.0016824               m3/kg  specific volume of the primary-system liquid\n",
             "  air                        MAIR   = 55595.624 kg\n",
             "  vapour in the containment  MVAP0  = 1529.1788 kg\n",
             "  primary-system liquid      MPS    = 178316.69 kg\n",
             "  saturated liquid at 15.518 MPa and 344.81 °C (saturation pressure 15.504 MPa)\n",
             "Implausible\n  nothing\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "not in\n" << text;
    }
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

// On IF97 the inventory is IF97's (a run with --properties if97 writes
// 1.5206078E+03 kg of vapour); a liquid above 350 °C is region 3's; the
// title lines head the text, cut to TITLE_SHOWN bytes at a character's
// start (the é would straddle the cut), a line of exactly TITLE_SHOWN bytes
// whole, control bytes shown as '?' (the C1 control NEL is two bytes).
TEST(CheckText, PropertySetRegion3LiquidAndTitles) {
    const std::string marked = "Esc\x1B[1m tab\t DEL\x7F NEL\xC2\x85 ";
    const std::string filler(TITLE_SHOWN - marked.size(), 'b');
    const DeckTitles titles = {std::string(TITLE_SHOWN - 1, 'a') + "\xC3\xA9 cut", marked + filler};
    const struct {
        const char* name;
        PropertySet set;
        double VSPPS, UPS;
        const DeckTitles* titles;
        std::string begins;
        std::string line;
    } cases[] = {
        {"inventory on IF97", PropertySet::if97, 1.3e-3, 1.25e6, nullptr, "Deck values\n",
         "  vapour in the containment  MVAP0  = 1520.6078 kg\n"},
        {"compressed liquid above 350 °C", PropertySet::fits, 0.0018247219, 1703639.3, nullptr, "Deck values\n",
         "  compressed liquid at 20 MPa and 360 °C (saturation pressure 18.666 MPa)\n"},
        {"title lines", PropertySet::fits, 1.3e-3, 1.25e6, &titles,
         "Deck titles\n  " + std::string(TITLE_SHOWN - 1, 'a') + "...\n  Esc?[1m tab? DEL? NEL? " + filler +
             "\n\nDeck values\n",
         "  vapour in the containment  MVAP0  = 1529.1788 kg\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeckValues deck;
        for (const DeckEntry& e : deck_table()) deck.*e.field = e.ordinary;
        deck.VSPPS = c.VSPPS;
        deck.UPS = c.UPS;
        int implausible = -1;
        const std::string text = check_text(deck, c.set, implausible, c.titles);
        EXPECT_EQ(text.substr(0, c.begins.size()), c.begins);
        EXPECT_NE(text.find(c.line), std::string::npos) << c.line << "not in\n" << text;
    }
}

}  // namespace
}  // namespace vaultmix
