// Case files from text to the case: a deck stated as a case file gives the
// deck's figures to the last bit; a sound case is read with its defaults
// and every input echoed; every kind of problem is named with its place,
// its key and what was expected, and nothing is computed from a case with
// one.
#include "run/case_convert.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model/search.hpp"
#include "report/shortest_form.hpp"
#include "run/memory_deck.hpp"
#include "run/startup.hpp"

namespace vaultmix {
namespace {

CaseRead read_case(const std::string& text) { return convert_case(scan_case(text, "case.toml")); }

std::string file_text(const std::string& path) {
    std::ostringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

// The deck's seven values as a case file of bare numbers, on `set`.
std::string as_case_file(const DeckValues& d, PropertySet set) {
    const auto n = [](double x) { return shortest_text(x); };
    return std::string("properties = \"") + property_set_name(set) + "\"\n[containment]\nvolume = " + n(d.VCONT) +
           "\npressure = " + n(d.PCONT) + "\ntemperature = " + n(d.TCONT) + "\n[air]\nreference_temperature = " +
           n(d.TREFK) + "\n[[release]]\nvolume = " + n(d.VPS) + "\nspecific_volume = " + n(d.VSPPS) +
           "\ninternal_energy = " + n(d.UPS) + "\n";
}

// The bundled decks and the goldens whose release is water, on both sets:
// the same inventory and the same search, bit for bit.
TEST(CaseFile, DeckStatedAsACaseFileGivesTheDecksFiguresToTheLastBit) {
    const std::string root = VAULTMIX_SOURCE_DIR;
    int compared = 0;
    for (const char* deck : {"examples/reference/vaultmix.dat", "examples/textbook/vaultmix.dat",
                             "tests/e2e/golden/A.dat", "tests/e2e/golden/B.dat", "tests/e2e/golden/C.dat",
                             "tests/e2e/golden/D.dat", "tests/e2e/golden/R1.dat"}) {
        MemoryDeck memory(file_text(root + "/" + deck));
        DeckValues d;
        read_deck(memory, d);
        for (const PropertySet set : {PropertySet::fits, PropertySet::if97}) {
            SCOPED_TRACE(std::string(deck) + ", " + property_set_name(set));
            MixState legacy;
            legacy.properties = set;
            const double RAIR = start_up(d, legacy);
            const SearchResult want = search_equilibrium(legacy, RAIR);
            const CaseRead read = read_case(as_case_file(d, set));
            if (!read.problems.empty()) continue;  // a golden whose release is no water: no case file states it
            const InitialState s = initial_state(read.stated.inventory);
            EXPECT_EQ(s.state.MAIR, legacy.MAIR);
            EXPECT_EQ(s.state.MWAT, legacy.MWAT);
            EXPECT_EQ(s.state.UTOT, legacy.UTOT);
            EXPECT_EQ(s.state.VTOT, legacy.VTOT);
            EXPECT_EQ(s.state.CVAIR, legacy.CVAIR);
            NoObserver none;
            const CaseSolution got = search_case(none, s.state, s.RAIR);
            ASSERT_EQ(got.phase, FinalPhase::saturated);
            EXPECT_EQ(got.search.end, want.end);
            EXPECT_EQ(got.search.passes, want.passes);
            for (const auto& [a, b] : {std::pair{got.search.TFIN, want.TFIN}, {got.search.PTFIN, want.PTFIN},
                                       {got.search.PVFIN, want.PVFIN}, {got.search.PAFIN, want.PAFIN},
                                       {got.search.XQUAL, want.XQUAL}}) {
                EXPECT_EQ(a, b);
            }
            ++compared;
        }
    }
    EXPECT_GE(compared, 8) << "the bundled decks at least, on both sets";
}

TEST(CaseFile, SoundCaseWithItsDefaultsAndEveryInputEchoed) {
    const CaseRead read = read_case(R"(title = "Two releases"  # at 30 °C, in the room 'Ölkühler'

[containment]
volume = "50970 m3"
pressure = "1.013 bar"
temperature = 30.0
[[release]]
name = "primary"
volume = "354 m3"
pressure = "15.5 MPa"
state = "saturated liquid"
[[release]]
mass = "52 t"
enthalpy = "1267 kJ/kg"
)");
    ASSERT_TRUE(read.problems.empty()) << read.problems[0].what;
    const StatedCase& c = read.stated;
    EXPECT_EQ(c.title, "Two releases");
    EXPECT_EQ(c.inventory.properties, PropertySet::if97);
    EXPECT_EQ(c.inventory.containment.humidity, 1.0);
    EXPECT_DOUBLE_EQ(c.inventory.containment.pressure, 101300.0);
    EXPECT_EQ(c.inventory.air.gas_constant, RAIR_VALUE);
    ASSERT_EQ(c.releases.size(), 2u);
    EXPECT_EQ(c.releases[0].name, "primary");
    EXPECT_EQ(c.releases[1].name, "2");  // its word in keys
    EXPECT_TRUE(c.releases[0].by_volume);
    EXPECT_EQ(c.releases[0].statement, Statement::pressure_quality);
    EXPECT_DOUBLE_EQ(c.releases[0].inventory.mass, 354.0 / c.releases[0].water.v);
    EXPECT_EQ(c.releases[1].inventory.volume, 0.0);
    EXPECT_DOUBLE_EQ(c.releases[1].inventory.energy, 52000.0 * 1.267e6);
    ASSERT_EQ(c.inputs.size(), 8u);  // in the file's order
    EXPECT_EQ(c.inputs[4].key, "release.primary.pressure");
    EXPECT_EQ(c.inputs[5].written, "saturated liquid");
    EXPECT_EQ(c.inputs[1].key, "containment.pressure");
    EXPECT_EQ(c.inputs[1].written, "1.013 bar");
    EXPECT_EQ(c.inputs[1].unit, "Pa");
    EXPECT_EQ(c.inputs[2].written, "30");  // a bare number, in degC
    EXPECT_EQ(c.inputs[6].key, "release.2.mass");
}

// Strings keep every character, whatever the parser is handed: basic and
// literal, one line or several, escapes and all; comments may hold any.
TEST(CaseFile, StringsKeepTheirCharacters) {
    const std::string text = "title = 'C:\\Räume \"Ölkühler\" 26.85 °C'  # °, and a byte that is no UTF-8: \xFF\n"
                             "[containment]\nvolume = 1000\npressure = 1e5\ntemperature = 30\n"
                             "[[release]]\nname = \"primär\"\nmass = 1\nenthalpy = 1e6\n"
                             "[[release]]\nname = \"\\u00e9t\u00e9\"\nmass = 1\nenthalpy = 1e6\n";
    const CaseRead read = read_case(text);
    ASSERT_TRUE(read.problems.empty()) << read.problems[0].what;
    EXPECT_EQ(read.stated.title, "C:\\Räume \"Ölkühler\" 26.85 °C");
    ASSERT_EQ(read.stated.releases.size(), 2u);
    EXPECT_EQ(read.stated.releases[0].name, "primär");
    EXPECT_EQ(read.stated.releases[1].name, "été");
    EXPECT_EQ(read_case("title = \"a \xC3\x28 b\"\n").problems.at(0).what,
              "not TOML: bytes that are no UTF-8 in a string");
}

const char* const ROOM = "[containment]\nvolume = 1000\npressure = 1e5\ntemperature = 30\n";
const char* const RELEASE = "[[release]]\nmass = 10\nenthalpy = 1e6\n";

TEST(CaseFile, EachProblemIsNamedWithItsPlaceKeyAndWhatWasExpected) {
    const struct {
        const char* what;
        std::string text;
        int line;
        const char* key;
        const char* says;
    } cases[] = {
        {"not TOML", std::string(ROOM) + "volume == 3\n", 5, "", "not TOML"},
        {"an unknown key", "[containment]\nvolme = 1000\npressure = 1e5\ntemperature = 30\n" + std::string(RELEASE), 2,
         "containment.volme", "did you mean 'volume'?"},
        {"an unknown table", std::string(ROOM) + RELEASE + "[pump]\nhead = 3\n", 8, "pump", "not a key of a case file"},
        {"a missing key", "[containment]\nvolume = 1000\npressure = 1e5\n" + std::string(RELEASE), 1,
         "containment.temperature", "missing"},
        {"no release", ROOM, 1, "release", "at least one [[release]]"},
        {"a unit of another kind", "[containment]\nvolume = 1000\npressure = \"5 kg\"\ntemperature = 30\n" +
                                       std::string(RELEASE),
         3, "containment.pressure", "is a mass, not a pressure; expected a pressure in Pa, kPa, MPa, bar or psia"},
        {"a unit not in the table", std::string(ROOM) + "[[release]]\nmass = \"10 kg\"\nenthalpy = \"1 MJ/kg\"\n", 7,
         "release.1.enthalpy", "the unit \"MJ/kg\" is not one the program knows"},
        {"a string without a unit", std::string(ROOM) + "[[release]]\nmass = \"10\"\nenthalpy = 1e6\n", 6,
         "release.1.mass", "has no unit"},
        {"a boolean for a number", std::string(ROOM) + "humidity = true\n" + RELEASE, 5, "containment.humidity",
         "expected a relative humidity"},
        {"a humidity above 100 %", std::string(ROOM) + "humidity = 150\n" + RELEASE, 5, "containment.humidity",
         "from 0 to 100 %"},
        {"a negative volume", "[containment]\nvolume = -1\npressure = 1e5\ntemperature = 30\n" + std::string(RELEASE),
         2, "containment.volume", "from 0.001 to 1e7 m3"},
        {"a temperature outside the set", "[containment]\nvolume = 1\npressure = 1e5\ntemperature = \"400 degC\"\n" +
                                              std::string(RELEASE),
         4, "containment.temperature", "from 0.01 to 350 degC"},
        {"no room for the air", "[containment]\nvolume = 1\npressure = 1000\ntemperature = 30\n" +
                                    std::string(RELEASE),
         3, "containment.pressure", "leaves no pressure for the air"},
        {"volume and mass", std::string(ROOM) + "[[release]]\nvolume = 1\nmass = 10\nenthalpy = 1e6\n", 7,
         "release.1.mass", "not both"},
        {"stated two ways", std::string(ROOM) + "[[release]]\nmass = 10\npressure = 1e6\ntemperature = 300\n"
                                                "quality = 0.5\n",
         5, "release.1", "state the water one way"},
        {"quality and state", std::string(ROOM) + "[[release]]\nmass = 10\npressure = 1e6\nquality = 0\n"
                                                  "state = \"saturated liquid\"\n",
         9, "release.1.state", "quality or its state, not both"},
        {"enthalpy for a volume", std::string(ROOM) + "[[release]]\nvolume = 10\nenthalpy = 1e6\n", 5, "release.1",
         "enthalpy alone states a mass"},
        {"an unknown state", std::string(ROOM) + "[[release]]\nname = \"p\"\nmass = 10\npressure = 1e6\n"
                                                 "state = \"boiling\"\n",
         9, "release.p.state", "\"saturated liquid\" or \"saturated steam\""},
        {"on the saturation line", std::string(ROOM) + "[[release]]\nmass = 10\npressure = 101417.97792131013\n"
                                                       "temperature = 100\n",
         7, "release.1.pressure", "the quality is needed"},
        {"no water with this v and u", std::string(ROOM) + "[[release]]\nvolume = 10\nspecific_volume = 0.0005\n"
                                                           "internal_energy = 1e6\n",
         7, "release.1.specific_volume", "state it by pressure and temperature"},
        {"an unknown property set", "properties = \"iapws\"\n" + std::string(ROOM) + RELEASE, 1, "properties",
         "expected \"if97\" or \"fits\""},
        {"a containment beyond any plant", "[containment]\nvolume = 1e308\npressure = 1e5\ntemperature = 30\n" +
                                               std::string(RELEASE),
         2, "containment.volume", "from 0.001 to 1e7 m3"},
        {"a release beyond any plant", std::string(ROOM) + "[[release]]\nmass = 1e300\nenthalpy = 1e6\n", 6,
         "release.1.mass", "from 1e-6 to 1e12 kg"},
        {"a bare humidity that is likely a fraction", std::string(ROOM) + "humidity = 0.5\n" + RELEASE, 5,
         "containment.humidity", "write \"0.5 %\" if that is meant, or 50 for 50 %"},
        // Bare numbers in another unit than a bare number's.
        {"a pressure in bar", "[containment]\nvolume = 1000\npressure = 1.013\ntemperature = 30\n" +
                                  std::string(RELEASE),
         3, "containment.pressure", "write \"1.013 bar\" or \"1.013 MPa\" if that is meant"},
        {"a temperature in kelvin", "[containment]\nvolume = 1000\npressure = 1e5\ntemperature = 300\n" +
                                        std::string(RELEASE),
         4, "containment.temperature", "write \"300 K\" if that is meant"},
        {"an enthalpy in kJ/kg", std::string(ROOM) + "[[release]]\nmass = 10\nenthalpy = 1267\n", 7,
         "release.1.enthalpy", "write \"1267 kJ/kg\" if that is meant"},
        {"a number too large for a double", std::string(ROOM) + "[[release]]\nmass = \"1e400 kg\"\nenthalpy = 1e6\n",
         6, "release.1.mass", "beyond any that can be computed with"},
        {"two releases of one name", std::string(ROOM) + "[[release]]\nname = \"a\"\nmass = 1\nenthalpy = 1e6\n"
                                                         "[[release]]\nname = \"a\"\nmass = 1\nenthalpy = 1e6\n",
         10, "release.2.name", "another release is named \"a\""},
        {"a name no key can hold", std::string(ROOM) + "[[release]]\nname = \"2\"\nmass = 1\nenthalpy = 1e6\n", 6,
         "release.1.name", "not a number alone"},
        {"a name no CSV column can hold", std::string(ROOM) + "[[release]]\nname = \"sec,ondary\"\nmass = 1\n"
                                                              "enthalpy = 1e6\n",
         6, "release.1.name", "letters, digits, '-' and '_'"},
        // TOML has no such character outside strings and comments; the
        // parser must never see one there.
        {"a degree sign after a bare number", "[containment]\nvolume = 1000\npressure = 1e5\ntemperature = 30 °C\n" +
                                                  std::string(RELEASE),
         4, "", "a character outside a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CaseRead read = read_case(c.text);
        ASSERT_FALSE(read.problems.empty());
        const CaseProblem& p = read.problems.front();
        EXPECT_EQ(p.at.line, c.line);
        EXPECT_EQ(p.key, c.key);
        EXPECT_NE(p.what.find(c.says), std::string::npos) << p.what;
    }
}

}  // namespace
}  // namespace vaultmix
