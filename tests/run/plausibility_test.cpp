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
    std::vector<std::vector<std::string>> findings;
};

TEST(Plausibility, EachFindingNamesItsLikelyCause) {
    using D = DeckValues;
    const std::string no_air = "which leaves no air";
    const std::string zero = "decimal comma (0,0016 reads as the two values 0 and 16)";
    const std::string inventory = "the initial inventory is outside the model";
    const Case cases[] = {
        {"the example deck", {}, {}},
        {"hot liquid at 15.5 MPa", {{&D::VSPPS, 0.0016824}, {&D::UPS, 1603802.0}}, {}},
        {"pressure in bar", {{&D::PCONT, 1.013}}, {{"PCONT = 1.013 Pa", no_air, "bar or MPa"}}},
        {"pressure lost to a decimal comma", {{&D::PCONT, 0.0}}, {{"PCONT = 0 Pa", zero}}},
        {"temperature in kelvin", {{&D::TCONT, 303.15}}, {{"TCONT = 303.15 °C", "kelvin (30 °C)"}}},
        {"below the fits", {{&D::TCONT, 2.0}}, {{"TCONT = 2 °C", "5 to 200 °C"}}},
        {"absolute zero", {{&D::TCONT, -273.15}}, {{"absolute zero"}, {inventory, "TCONT"}}},
        {"reference temperature in degrees C", {{&D::TREFK, 0.0}}, {{"TREFK = 0 K", "degrees C (273.15 K)"}}},
        {"no containment", {{&D::VCONT, 0.0}}, {{"VCONT = 0 m3", zero}, {inventory, "cause is VCONT"}}},
        {"negative release", {{&D::VPS, -3.0}}, {{"VPS = -3 m3 is negative"}, {inventory, "cause is VPS"}}},
        {"specific volume lost to a decimal comma", {{&D::VSPPS, 0.0}},
         {{"VSPPS = 0 m3/kg", zero}, {inventory, "cause is VSPPS"}}},
        {"specific volume in L/kg", {{&D::VSPPS, 1.3}}, {{"VSPPS = 1.3", "L/kg"}, {"liquid-vapour mixture"}}},
        {"a density", {{&D::VSPPS, 740.0}}, {{"density in kg/m3", "0.0013514 m3/kg"}, {"describe no water"}}},
        {"energy in kJ/kg", {{&D::UPS, 1316.3}},
         {{"UPS = 1316.3 J/kg", "likely an energy in kJ/kg (1316300 J/kg)"}, {"liquid-vapour mixture"}}},
        {"thousands separators", {{&D::UPS, 1.0}},
         {{"UPS = 1 J/kg", "likely a thousands separator (1,603,802 reads as the three values 1, 603 and 802)"},
          {"describe no water", "hotter water with the energy of colder water"}}},
        {"cold water's volume, hot water's energy", {{&D::VSPPS, 0.001}, {&D::UPS, 1603802.0}},
         {{"VSPPS = 0.001 m3/kg and UPS = 1603802 J/kg describe no water",
           "the volume of colder water with the energy of hotter water", "344.8 °C"}}},
        {"more energy than any liquid", {{&D::UPS, 2.6e6}},
         {{"UPS = 2600000 J/kg is more than any liquid"}, {"describe no water", "outside a liquid's energies"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeckValues deck;
        for (const DeckEntry& e : deck_table()) deck.*e.field = e.ordinary;
        for (const auto& [field, v] : c.changed) deck.*field = v;
        NoLines none;
        MixState state;
        start_up(none, deck, state);
        const std::vector<std::string> got =
            implausibilities(deck, state, find_water_state(deck.VSPPS, deck.UPS));
        ASSERT_EQ(got.size(), c.findings.size()) << (got.empty() ? "" : got.front());
        for (std::size_t i = 0; i < got.size(); ++i) {
            for (const std::string& w : c.findings[i]) {
                EXPECT_NE(got[i].find(w), std::string::npos) << w << " not in " << got[i];
            }
        }
        int counted = -1;
        check_text(deck, PropertySet::fits, counted);
        EXPECT_EQ(counted, static_cast<int>(c.findings.size()));
    }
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

}  // namespace
}  // namespace vaultmix
