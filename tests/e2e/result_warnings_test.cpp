// Results the model cannot stand behind, end to end: the report and the
// console keep exactly the bytes the model writes, standard error gets one
// line per failed condition naming the deck values, and the status tells.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "e2e/run_helpers.hpp"
#include "model/search.hpp"
#include "report/memory_sink.hpp"
#include "report/report_observer.hpp"
#include "run/memory_deck.hpp"
#include "run/startup.hpp"

namespace vaultmix::testing {
namespace {

// Report and console bytes of the model alone, without the run around it.
MemorySink model_bytes(const std::string& deck_text) {
    // The deck is read and start_up run on the same text the binary gets, so the comparison below
    // measures only what the run adds around the model.
    MemoryDeck input(deck_text);
    DeckValues values;
    read_deck(input, values);
    MemorySink sink;
    MixState state;
    // start_up writes its own bytes into the sink and fills state; the search then starts from
    // that state with the value start_up returned, so the two calls must come in this order.
    const double RAIR = start_up(sink, values, state);
    ReportObserver observer(sink);
    search_equilibrium(observer, state, RAIR);
    // The sink comes back holding both channels, the report and the console, which expect_run
    // reads separately.
    return sink;
}

// One deck and everything the run of it must show: its exit status and the start of each line on
// standard error.
struct Case {
    const char* name;
    std::string containment, primary;
    // Across these cases, 1 comes with error 201, 2 with error 202, 3 with warnings alone and 0
    // with an empty standard error.
    int status;
    std::vector<std::string> lines;  // each line of standard error holds its words, in order
};

// Used whole as the expected start of a line, so it must match the message's first words exactly.
const std::string NO_ROOT = "vaultmix: error (201): the temperature range does not separate a root";

// Runs the case's deck: its status, its report and console bytes those of
// the model, and standard error's lines starting as the case says.
void expect_run(const Case& c) {
    // Every failure below is labelled with the case's name, since all cases of a test run in one
    // loop.
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The same text goes to the binary and to model_bytes, so any byte difference comes from the
    // run and not from the input.
    const std::string text = deck(c.containment, c.primary);
    dir.write("vaultmix.dat", text);
    const RunResult r = run_vaultmix(dir.path());
    EXPECT_EQ(r.exit_status, c.status);

    const MemorySink model = model_bytes(text);
    // first_difference gives "" when the two are equal; otherwise its message names the first
    // differing line and both line counts.
    EXPECT_EQ(first_difference(dir.read("vaultmix.out"), model.bytes(REPORT_CHANNEL)), "");
    EXPECT_EQ(first_difference(r.out, model.bytes(CONSOLE_CHANNEL)), "");

    // Standard error is split only at CR LF, so its lines must end in CR LF for the count to
    // match; lines ending in a bare LF would run together into one.
    const std::vector<std::string> got = crlf_lines(r.err);
    // The count is checked first, and ASSERT stops the case, so the loop below never indexes past
    // either vector; the whole of standard error is printed for context.
    ASSERT_EQ(got.size(), c.lines.size()) << r.err;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Each expected string is a prefix: "vaultmix: warning: the air mass MAIR" matches the
        // full warning that goes on to name PCONT and the vapour pressure.
        EXPECT_EQ(got[i].substr(0, c.lines[i].size()), c.lines[i]);
    }
}

// Each case holds the full list of lines its deck must produce, in the order standard error
// carries them.
TEST(ResultWarnings, ImpossibleDecksWarnAndKeepTheirBytes) {
    const Case cases[] = {
        {"pressure in bar", "50000.0 1.013 30.0 273.15", "300.0 1.3E-3 1.25E6", 3,
         {"vaultmix: warning: the air mass MAIR = -2434.8 kg is negative: the total pressure "
          "PCONT = 1.013 Pa is below the vapour pressure 4238.7 Pa at TCONT = 30 degrees C; "
          "PCONT must be in Pa",
          "vaultmix: warning: PCONT = 1.013 Pa is below the vapour pressure"}},
        {"temperature in kelvin", "50000.0 1.01E5 303.15 273.15", "300.0 1.3E-3 1.25E6", 1,
         {NO_ROOT, "vaultmix: hint: the inventory holds less energy",
          "vaultmix: warning: the air mass MAIR",
          "vaultmix: warning: TCONT = 303.15 degrees C is hotter than any containment: likely a temperature in kelvin"}},
        {"cold water's volume, hot water's energy", "10 1.01E5 30.0 273.15", "1000 0.001 7E5", 3,
         {"vaultmix: warning: the final vapour quality XQUAL = -0.00037307 is below 0",
          "vaultmix: warning: VSPPS = 0.001 m3/kg and UPS = 7e+05 J/kg describe no water"}},
        {"more energy than at 200 degrees C", "1000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 1.25E6", 1,
         {NO_ROOT, "vaultmix: hint: the inventory holds more energy (UTOT = 2.8856e+11 J) than its "
                   "air and water as a mixture at 200 degrees C (2.1052e+11 J)"}},
        {"less energy than at 5 degrees C", "50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 0", 1,
         {NO_ROOT, "vaultmix: hint: the inventory holds less energy",
          "vaultmix: warning: UPS = 0 J/kg is not positive", "vaultmix: warning: VSPPS = 0.0013 m3/kg and UPS = 0 J/kg describe no water"}},
        {"thousands separators", "50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 1,603,802", 1,
         {NO_ROOT, "vaultmix: hint: the inventory holds less energy",
          "vaultmix: warning: UPS = 1 J/kg is less than liquid water holds at 0.5 degrees C: likely a thousands separator",
          "vaultmix: warning: VSPPS = 0.0013 m3/kg and UPS = 1 J/kg describe no water"}},
        {"no release: vapour to rounding", "50000.0 1.01E5 30.0 273.15", "0 1.3E-3 1.25E6", 0, {}},
        {"tiny specific volume", "50000.0 1.01E5 30.0 273.15", "300.0 1E-300 1.25E6", 2,
         {"vaultmix: error (202): equilibrium search did not converge in 1000 passes",
          "vaultmix: warning: the initial inventory is outside the model: UTOT = inf J is not "
          "finite; the cause is VSPPS = 1e-300 m3/kg: the liquid's specific volume must be positive",
          "vaultmix: warning: VSPPS = 1e-300 m3/kg and UPS = 1250000 J/kg describe no water"}},
        {"absolute zero", "50000.0 1.01E5 -273.15 273.15", "300.0 1.3E-3 1.25E6", 1,
         {NO_ROOT, "vaultmix: warning: the initial inventory is outside the model: MAIR = inf kg and "
                   "UTOT = -inf J are not finite; the cause is TCONT = -273.15 degrees C: "}},
        {"converged without a containment", "0 1.01E5 30.0 273.15", "300.0 1.3E-3 4E5", 3,
         {"vaultmix: warning: the initial inventory is outside the model: VCONT = 0 m3 is not "
          "positive; the cause is VCONT = 0 m3: ",
          "vaultmix: warning: VCONT = 0 m3 is not positive: the containment needs a free volume; a zero often comes "
          "from a decimal comma"}},
    };
    // Each case gets its own scratch directory inside expect_run, so no case sees another's files.
    for (const Case& c : cases) expect_run(c);
}

// A deck with a slip (a unit, a separator, a release that is no water)
// warns of it, naming the value and what it likely is, and a converged run
// ends with 3 instead of 0; its report and console bytes stay the model's.
// What may be intended (a flashing release, a cold one) stays silent and 0.
TEST(ResultWarnings, SlipsAreNamedAndNeverAnsweredWithZero) {
    // The containment line shared by most cases; only the unit slips in PCONT and TREFK replace
    // it.
    const std::string hall = "60000.0 1.013E5 35.0 273.15";
    // The last four cases are decks that must stay silent and end with 0, which guards against
    // warnings that fire too widely.
    const Case cases[] = {
        {"UPS in kJ/kg", hall, "250.0 1.4189E-3 1371.6", 3,
         {"vaultmix: warning: UPS = 1371.6 J/kg is less than liquid water holds at 0.5 degrees C: likely an "
          "energy in kJ/kg (1371600 J/kg)"}},
        {"UPS with thousands separators", hall, "250.0 1.4189E-3 1,371,600", 3,
         {"vaultmix: warning: UPS = 1 J/kg is less than liquid water holds at 0.5 degrees C: likely a thousands "
          "separator", "vaultmix: warning: VSPPS = 0.0014189 m3/kg and UPS = 1 J/kg describe no water"}},
        {"cold water's volume, hot water's energy", hall, "250.0 1.0E-3 1.3716E6", 3,
         {"vaultmix: warning: VSPPS = 0.001 m3/kg and UPS = 1371600 J/kg describe no water: the volume of colder "
          "water with the energy of hotter water"}},
        {"PCONT in MPa", "60000.0 0.1013 35.0 273.15", "250.0 1.4189E-3 1.3716E6", 3,
         {"vaultmix: warning: the air mass MAIR", "vaultmix: warning: PCONT = 0.1013 Pa is below the vapour "
          "pressure"}},
        {"VSPPS in L/kg", hall, "250.0 1.4189 1.3716E6", 3,
         {"vaultmix: warning: VSPPS = 1.4189 m3/kg is a thousand times a liquid's: likely in L/kg"}},
        {"TREFK in degrees C", "60000.0 1.013E5 35.0 0.0", "250.0 1.4189E-3 1.3716E6", 3,
         {"vaultmix: warning: TREFK = 0 K is below 150 K: likely a temperature in degrees C"}},
        {"a right deck", hall, "250.0 1.4189E-3 1.3716E6", 0, {}},
        {"saturated liquid at 350 degrees C, from the steam tables", hall, "250.0 0.0017338 1.6398E+6", 0, {}},
        {"a flashing release: intended, silent", hall, "250.0 0.01 1.3716E6", 0, {}},
        {"a cold release: intended, silent", hall, "250.0 1.0E-3 8.4E4", 0, {}},
    };
    // Cases run in order; a failure in one is reported under its name and the others still run.
    for (const Case& c : cases) expect_run(c);
}

// Every warning names the deck values behind it with their values and units.
TEST(ResultWarnings, WarningsNameTheDeckValues) {
    // Unlike Case, these words are looked for anywhere in standard error, whatever the line or
    // order, and no status or bytes are checked.
    struct Named {
        std::string containment, primary;
        std::vector<std::string> words;
    };
    const Named cases[] = {
        {"50000.0 1.01E5 303.15 273.15", "300.0 1.3E-3 1.25E6",
         {"TCONT = 303.15 degrees C (a temperature in kelvin?)", "PCONT = 101000 Pa",
          "TCONT in degrees C, not in kelvin"}},
        {"10 1.01E5 30.0 273.15", "1000 0.001 7E5",
         {"VSPPS = 0.001 m3/kg", "UPS = 7e+05 J/kg", "VCONT + VPS = 1010 m3", "steam tables"}},
        {"1000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 1.25E6",
         {"UPS = 1250000 J/kg is too high", "VPS = 300 m3", "VCONT = 1000 m3"}},
        {"50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 1,603,802",
         {"UPS = 1 J/kg is too low", "thousands separators"}},
    };
    for (const Named& c : cases) {
        // The primary line labels failures, since two of these decks share a containment line.
        SCOPED_TRACE(c.primary);
        TempDir dir;
        dir.write("vaultmix.dat", deck(c.containment, c.primary));
        const RunResult r = run_vaultmix(dir.path());
        for (const std::string& w : c.words) {
            // On a miss, the whole of standard error is printed, so the failure shows what was
            // written instead.
            EXPECT_NE(r.err.find(w), std::string::npos) << "no \"" << w << "\" in " << r.err;
        }
    }
}

}  // namespace
}  // namespace vaultmix::testing
