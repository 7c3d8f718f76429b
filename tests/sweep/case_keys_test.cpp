// A case file's keys on the command line: the operand read alone, then
// placed in a case file, and one case run with its values put in.
#include <gtest/gtest.h>

#include <cmath>

#include "model/case_balance.hpp"
#include "run/case_file.hpp"
#include "run/case_convert.hpp"
#include "sweep/case_base.hpp"
#include "sweep/case_keys.hpp"
#include "sweep/case_study.hpp"

namespace vaultmix::sweep {
namespace {

// Two releases: one named and stated by pressure and state with units, one
// unnamed (release 2, by its index) stated bare.
const char* const CASE_TEXT = R"(title = "keys"
[containment]
volume = "50970 m3"
pressure = "0.1013 MPa"
temperature = 80.33
[[release]]
name = "primary"
volume = "354 m3"
pressure = "15.5 MPa"
state = "saturated liquid"
[[release]]
mass = 52000
enthalpy = "1267 kJ/kg"
)";

// Each row splits one KEY=VALUES operand: section, release and name come from the key before '=',
// and a last field that names a known unit becomes op.unit and is cut from values. Words such as
// log, normal, uniform and choice stay in values, and so does a bare 1e5:3e5:5.
TEST(CaseKeys, OperandsReadAlone) {
    struct Case {
        const char* argument;
        const char* section;
        const char* release;
        const char* name;
        const char* unit;    // "" for none
        const char* values;  // without the unit
    };
    const Case cases[] = {
        {"containment.pressure=0.1:0.3:5:MPa", "containment", "", "pressure", "MPa", "0.1:0.3:5"},
        {"containment.pressure=1e5:3e5:5", "containment", "", "pressure", "", "1e5:3e5:5"},
        {"containment.pressure=1:100:3:log", "containment", "", "pressure", "", "1:100:3:log"},
        {"containment.pressure=1:100:3:log:bar", "containment", "", "pressure", "bar", "1:100:3:log"},
        {"release.primary.mass=normal:52000:500:kg", "release", "primary", "mass", "kg", "normal:52000:500"},
        {"release.primary.mass=normal:52:0.5:t", "release", "primary", "mass", "t", "normal:52:0.5"},
        {"release.2.temperature=uniform:10:20", "release", "2", "temperature", "", "uniform:10:20"},
        {"release.1.volume=300,354,400:m3", "release", "1", "volume", "m3", "300,354,400"},
        {"containment.humidity=50,100:%", "containment", "", "humidity", "%", "50,100"},
        {"containment.temperature=50:120:3:degF", "containment", "", "temperature", "degF", "50:120:3"},
        {"air.reference_temperature=0:degC", "air", "", "reference_temperature", "degC", "0"},
        {"air.cp=1.005:kJ/(kg K)", "air", "", "cp", "kJ/(kg K)", "1.005"},
        {"release.secondary.mass=choice:50000,52000", "release", "secondary", "mass", "", "choice:50000,52000"},
        {"release.secondary.mass=choice:50,52:t", "release", "secondary", "mass", "t", "choice:50,52"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        KeyOperand op;
        // An empty string means the operand was read; ASSERT ends the whole test at the first row
        // that fails, since op would then hold nothing to compare.
        ASSERT_EQ(read_key_operand(c.argument, op), "");
        EXPECT_EQ(op.key.section, c.section);
        EXPECT_EQ(op.key.release_id, c.release);
        EXPECT_EQ(op.key.name, c.name);
        // op.unit is null when no unit was given, so it is compared as an empty name.
        EXPECT_EQ(op.unit == nullptr ? std::string() : std::string(op.unit->name), c.unit);
        EXPECT_EQ(op.values, c.values);
    }
}

// Each expected text need only appear somewhere in the message, but the message must begin with
// the quoted operand and ": ".
TEST(CaseKeys, OperandErrorsNameTheOperand) {
    const std::pair<const char*, const char*> cases[] = {
        {"containment.pressure", "'containment.pressure': expected KEY=VALUES"},
        {"pressure=1", "'pressure=1': expected KEY=VALUES with KEY containment.NAME"},
        {"containment.presure=1,2", "containment.presure is not a key a study varies; did you mean 'containment.pressure'?"},
        {"release.primary.volum=3", "did you mean 'release.primary.volume'?"},
        {"release.primary.state=1", "release.primary.state holds no number; vary release.primary.quality"},
        {"release.primary.name=1", "release.primary.name holds no number"},
        {"title=1", "expected KEY=VALUES"},
        {"release..mass=1", "did you mean 'release.1.mass'?"},
        {"containment.pressure=1:2:3:kg", "kg is a mass, not a pressure; containment.pressure takes Pa, kPa, MPa, bar or psia"},
        {"containment.pressure=1,2:atm", "the unit 'atm' is not one the program knows; containment.pressure takes"},
        {"containment.humidity=50:K", "K is a temperature, not a relative humidity"},
    };
    for (const auto& [argument, said] : cases) {
        KeyOperand op;
        const std::string why = read_key_operand(argument, op);
        EXPECT_NE(why.find(said), std::string::npos) << argument << ": " << why;
        // rfind with position 0 returns 0 only when the message begins with that prefix.
        EXPECT_EQ(why.rfind(std::string("'") + argument + "': ", 0), 0u) << why;
    }
}

// Reads a key name with an empty message prefix; a failure is recorded as a test failure, but the
// partly filled name is still returned.
KeyName name_of(const char* key) {
    KeyName name;
    EXPECT_EQ(read_key_name(key, "", name), "") << key;
    return name;
}

// Each key placed in the case file: the entry it replaces (or none: added),
// its name in the CSV, and a value in the unit given (or the file's) as the
// bare number a case file would hold.
TEST(CaseKeys, PlacedInTheCaseFile) {
    // The rows below rely on the scan of CASE_TEXT finding no problems.
    const CaseScan scan = scan_case(CASE_TEXT, "keys.toml");
    ASSERT_TRUE(scan.problems.empty());
    struct Case {
        const char* key;
        const char* unit;  // given; "" for none
        const char* placed;
        bool added;
        bool replaces_state;
        // value is in the given unit, or in the file's own unit when none is given; bare is what
        // the case file would hold. For example, 0.2 in the file's MPa becomes 0.2 * 1e6, 300 K
        // becomes 300 - 273.15, and 25 % quality becomes 0.25.
        double value, bare;
    };
    // release.1.volume is placed as release.primary.volume because release 1 is the one named
    // primary, while release 2 has no name and keeps its index. Humidity and air.cp are absent
    // from the file, so they are added, and quality replaces the stated state.
    const Case cases[] = {
        {"containment.pressure", "", "containment.pressure", false, false, 0.2, 0.2 * 1e6},  // the file's MPa
        {"containment.pressure", "bar", "containment.pressure", false, false, 2.0, 2.0 * 1e5},
        {"containment.temperature", "", "containment.temperature", false, false, 30.0, 30.0},  // bare
        {"containment.temperature", "K", "containment.temperature", false, false, 300.0, 300.0 - 273.15},
        {"containment.humidity", "", "containment.humidity", true, false, 50.0, 50.0},  // bare: %
        {"air.cp", "kJ/(kg K)", "air.cp", true, false, 1.005, 1e3 * 1.005},
        {"release.1.volume", "", "release.primary.volume", false, false, 300.0, 300.0},
        {"release.primary.quality", "", "release.primary.quality", false, true, 0.25, 0.25},
        {"release.primary.quality", "%", "release.primary.quality", false, true, 25.0, 1e-2 * 25.0},
        {"release.2.mass", "t", "release.2.mass", false, false, 52.0, 1e3 * 52.0},
        {"release.2.enthalpy", "", "release.2.enthalpy", false, false, 1300.0, 1e3 * 1300.0},  // the file's kJ/kg
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.unit);
        const KeyName name = name_of(c.key);
        const Unit* unit = nullptr;
        // Matching both name and quantity resolves a name shared by several quantities, such as %,
        // to the one this key measures.
        for (const Unit& u : unit_table()) {
            if (u.name == c.unit && u.quantity == name.quantity) unit = &u;
        }
        // A row that gives a unit must find it, and a row that gives none must find none.
        ASSERT_EQ(unit == nullptr, *c.unit == '\0');
        CaseKey key;
        ASSERT_EQ(resolve_key(scan, name, unit, "", key), "");
        EXPECT_EQ(key.key, c.placed);
        // A negative entry index marks a key added to the file rather than one that replaces an
        // existing entry.
        EXPECT_EQ(key.entry < 0, c.added);
        EXPECT_EQ(key.replaces_state, c.replaces_state);
        // EXPECT_EQ on doubles requires bare to produce exactly the double that the row's
        // expression gives.
        EXPECT_EQ(key.bare(c.value), c.bare);
    }
}

// Keys naming a release the file lacks, or a value the release cannot take beside what it already
// states, are refused. Each message must start with the prefix passed in, here 'X': .
TEST(CaseKeys, KeysTheFileCannotTakeAreRefused) {
    const CaseScan scan = scan_case(CASE_TEXT, "keys.toml");
    const std::pair<const char*, const char*> cases[] = {
        {"release.tertiary.mass", "the case file has no release tertiary; its releases: primary (1), 2"},
        {"release.3.mass", "the case file has no release 3"},
        {"release.primary.temperature",
         "does not state release.primary.temperature, and the release cannot take it beside what it states"},
        {"release.2.volume", "of this release a study may vary release.2.enthalpy, release.2.mass"},
        {"release.2.quality", "does not state release.2.quality"},
    };
    for (const auto& [key, said] : cases) {
        CaseKey placed;
        // nullptr means no unit is given.
        const std::string why = resolve_key(scan, name_of(key), nullptr, "'X': ", placed);
        EXPECT_NE(why.find(said), std::string::npos) << key << ": " << why;
        EXPECT_EQ(why.rfind("'X': ", 0), 0u) << why;
    }
}

// Builds a base as a run would: the raw text, its scan, the values converted from it, and the
// property set of the stated inventory. Conversion problems fail the test, but a base is still
// returned.
CaseBase base_of(const std::string& text) {
    CaseBase base;
    base.bytes = text;
    base.scan = scan_case(text, "keys.toml");
    CaseRead read = convert_case(base.scan);
    EXPECT_TRUE(read.problems.empty());
    base.stated = read.stated;
    base.properties = base.stated.inventory.properties;
    return base;
}

// Places a key with no unit and an empty message prefix; a refusal fails the test.
CaseKey placed(const CaseBase& base, const char* key) {
    CaseKey k;
    EXPECT_EQ(resolve_key(base.scan, name_of(key), nullptr, "", k), "");
    return k;
}

// A case with values put in computes what the case file with those values
// written as bare numbers computes, to the bit; the base's values stand
// where a case puts none.
TEST(CaseKeys, CaseEqualsTheFileWrittenWithItsValues) {
    const CaseBase base = base_of(CASE_TEXT);
    const std::vector<CaseKey> keys = {placed(base, "containment.pressure"), placed(base, "release.primary.quality"),
                                       placed(base, "containment.humidity")};
    // keys[0] takes 0.15 in the file's MPa, so bare gives 150000; quality 0.125 and humidity 60
    // are already bare.
    const std::vector<double> values = {keys[0].bare(0.15), 0.125, 60.0};
    const CaseOutcome r = run_case_values(base, keys, values, base.properties);
    ASSERT_FALSE(r.refused) << r.refusal;

    std::string text = CASE_TEXT;
    // Rewrites the file by hand with the same values. The 12 characters of the quoted pressure
    // become 150000, the 26-character state line becomes the quality, and humidity, which the file
    // lacks, is added after the containment temperature.
    text.replace(text.find("\"0.1013 MPa\""), 12, "150000");
    text.replace(text.find("state = \"saturated liquid\""), 26, "quality = 0.125");
    text.replace(text.find("temperature = 80.33"), 19, "temperature = 80.33\nhumidity = 60");
    const CaseRead read = convert_case(scan_case(text, "written.toml"));
    ASSERT_TRUE(read.problems.empty()) << read.problems.front().what;
    const InitialState start = initial_state(read.stated.inventory);
    NoObserver observer;
    // The expected solution comes from the rewritten file through initial_state and search_case,
    // with no observer.
    const CaseSolution expected = search_case(observer, start.state, start.RAIR);
    // EXPECT_EQ on these doubles requires agreement to the bit, not merely closeness.
    EXPECT_EQ(r.solution.search.end, expected.search.end);
    EXPECT_EQ(r.solution.search.passes, expected.search.passes);
    EXPECT_EQ(r.solution.search.TFIN, expected.search.TFIN);
    EXPECT_EQ(r.solution.search.PTFIN, expected.search.PTFIN);
    EXPECT_EQ(r.solution.search.XQUAL, expected.search.XQUAL);
    EXPECT_TRUE(r.physical);
    EXPECT_EQ(r.solution.phase, FinalPhase::saturated);
    // A fresh scan of CASE_TEXT has as many entries as the base's scan, showing that
    // run_case_values left the base as it was.
    EXPECT_EQ(base.scan.entries.size(), scan_case(CASE_TEXT, "keys.toml").entries.size()) << "the base is untouched";
}

// Values the converter refuses make a refused case naming the key; water
// that cannot saturate the volume ends superheated.
TEST(CaseKeys, RefusedAndSuperheatedCases) {
    const CaseBase base = base_of(CASE_TEXT);
    // Each row sets humidity and mass together, and the refusal must name the key whose value the
    // converter rejects.
    const std::vector<CaseKey> keys = {placed(base, "containment.humidity"), placed(base, "release.2.mass")};
    const struct {
        double humidity, mass;
        const char* refusal;
    } cases[] = {
        {150.0, 52000.0, "containment.humidity: expected a relative humidity from 0 to 100 %"},
        {50.0, -1.0, "release.2.mass: expected a mass from 1e-6 to 1e12 kg"},
        {50.0, std::nan(""), "release.2.mass: is not finite"},
    };
    for (const auto& c : cases) {
        const CaseOutcome r = run_case_values(base, keys, std::vector<double>{c.humidity, c.mass}, base.properties);
        EXPECT_TRUE(r.refused);
        // The refusal must begin with the key, followed by the converter's reason.
        EXPECT_EQ(r.refusal.rfind(c.refusal, 0), 0u) << r.refusal;
        EXPECT_FALSE(r.physical);
    }
    // A primary volume of 1e-3 and 1 kg for release 2 in air at 0 % humidity: the test expects too
    // little water to saturate the volume, so the case ends superheated with quality 1.
    const std::vector<CaseKey> small = {placed(base, "release.primary.volume"), placed(base, "release.2.mass"),
                                        placed(base, "containment.humidity")};
    const CaseOutcome dry = run_case_values(base, small, std::vector<double>{1e-3, 1.0, 0.0}, base.properties);
    ASSERT_FALSE(dry.refused) << dry.refusal;
    EXPECT_EQ(dry.solution.phase, FinalPhase::superheated);
    EXPECT_EQ(dry.solution.search.XQUAL, 1.0);
    EXPECT_TRUE(dry.physical);
}

}  // namespace
}  // namespace vaultmix::sweep
