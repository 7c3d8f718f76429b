// The free-form value list end to end: other spellings of the reference
// deck read to the same report, and a malformed value ends the run with its
// diagnostic before anything is written.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "e2e/run_helpers.hpp"

namespace vaultmix::testing {
namespace {

const std::string WARNING = "\r\n\r\n Out of property validity range \r\n\r\n\r\n";

TEST(DeckSyntax, OtherSpellingsOfTheReferenceDeck) {
    TempDir reference;
    reference.write("vaultmix.dat", reference_deck());
    run_vaultmix(reference.path());
    const std::string expected = reference.read("vaultmix.out");
    ASSERT_FALSE(expected.empty());

    TempDir dir;
    dir.write("vaultmix.dat", deck("5.0D4, 101000, 3E1, 273.15", "3+2 .0013 1.25e+6"));
    const RunResult r = run_vaultmix(dir.path());
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(dir.read("vaultmix.out"), expected);

    TempDir repeat;
    repeat.write("vaultmix.dat", deck("50000.0 1.01E5 2*30.0 273.15", "1*300.0,1.3E-3,1.25E6/ comment"));
    run_vaultmix(repeat.path());
    // The repeat gives 30.0 to TCONT and TREFK, so the report matches the
    // reference up to the air energy and differs from there on; the slash
    // ends the second group before its comment.
    EXPECT_NE(repeat.read("vaultmix.out"), expected);
    EXPECT_EQ(repeat.read("vaultmix.out").substr(0, expected.find(" Initial Air Energy")),
              expected.substr(0, expected.find(" Initial Air Energy")));
}

TEST(DeckSyntax, SlashLeavesTheRestOfTheGroupAtZero) {
    TempDir dir;
    dir.write("vaultmix.dat", deck("50000.0 1.01E5 / 30.0 273.15", "300.0 1.3E-3 1.25E6"));
    const RunResult r = run_vaultmix(dir.path());
    // TCONT 0.0 lies below the range: four warnings during start-up.
    EXPECT_EQ(r.out.substr(0, 4 * WARNING.size()), WARNING + WARNING + WARNING + WARNING);
    // The air energy is measured from 0 K: TREFK stayed 0.0.
    EXPECT_NE(dir.read("vaultmix.out").find(" Initial Air Energy    =  1.2712404E+10 J "), std::string::npos);
}

TEST(DeckSyntax, MalformedValuesEndTheRunBeforeAnyRecord) {
    struct Case {
        std::string containment, primary;
        int diagnostic;
        const char* text;
    };
    const Case cases[] = {
        {"50000.0 1E5.0 30.0 273.15", "300.0 1.3E-3 1.25E6", 64, "input conversion error"},
        {"50000.0 1.01E5 30.0 273.15", "300.0 1E400 1.25E6", 64, "input conversion error"},
        {"50000.0 1.5x 30.0 273.15", "300.0 1.3E-3 1.25E6", 59, "list-directed I/O syntax error"},
        {"50000.0 1.01E5 1.2.3 273.15", "300.0 1.3E-3 1.25E6", 59, "list-directed I/O syntax error"},
        {"50000.0 1.01E5 'unit' 273.15", "300.0 1.3E-3 1.25E6", 64, "input conversion error"},
        {"50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3", 24, "end-of-file during read"},
        {"50000.0 1.01E5 'open string", "300.0 1.3E-3 1.25E6", 24, "end-of-file during read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.containment + " / " + c.primary);
        TempDir dir;
        dir.write("vaultmix.dat", deck(c.containment, c.primary));
        dir.write("vaultmix.out", "previous run\r\n");
        const RunResult r = run_vaultmix(dir.path());
        EXPECT_EQ(r.exit_status, c.diagnostic);
        EXPECT_EQ(r.out, "");
        const std::string expected_line = "vaultmix: severe (" + std::to_string(c.diagnostic) + "): " +
                                          c.text + ", unit 5, file " +
                                          std::filesystem::canonical(dir.path()).string() +
                                          "/vaultmix.dat\r\r\n";
        // After the line that locates the fault in the deck.
        const std::string err = r.err.substr(r.err.find('\n') + 1);
        EXPECT_EQ(err.substr(0, expected_line.size()), expected_line);
        EXPECT_NE(r.err.find("\r\nImage "), std::string::npos);
        EXPECT_EQ(dir.read("vaultmix.out"), "previous run\r\n");
    }
}

}  // namespace
}  // namespace vaultmix::testing
