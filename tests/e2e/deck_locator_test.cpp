// Deck errors point at the fault: one line before the severe diagnostic
// with the deck's line, the offending text and the value being read, or
// where the deck ended; the diagnostic and the old report stay as they were.
#include <gtest/gtest.h>
#include <string>

#include "e2e/run_helpers.hpp"

namespace vaultmix::testing {
namespace {

const std::string TITLE = "Containment: volume, pressure, temperature, reference temperature\n";

// One deck and the start of the standard error a run on it must write.
struct Case {
    const char* name;
    std::string deck;  // written as vaultmix.dat
    // Number of the severe diagnostic; the run's exit status must equal it, and it is built into
    // the second line's expected prefix.
    int diagnostic;
    std::string locator;  // the first line of standard error, without its CR LF
};

TEST(DeckLocator, PointsAtTheFaultBeforeTheDiagnostic) {
    // A 61-byte value "x" plus sixty 7s; the locator shows only its first 37 bytes ("x" and 36
    // sevens) followed by "...".
    const std::string long_text(60, '7');
    const Case cases[] = {
        {"bad number", deck("50000.0 1.01E5 30.0 273.15", "300.0 1.0E5.0 1.25E6"), 59,
         "vaultmix: vaultmix.dat line 4: \"1.0E5.0\" has a second decimal point (VSPPS)"},
        {"characters after the exponent", deck("50000.0 1.01E5 30.0 273.15", "300.0 1E5.0 1.25E6"), 64,
         "vaultmix: vaultmix.dat line 4: \"1E5.0\" has text after its exponent (VSPPS)"},
        {"syntax", deck("50000.0 1.5x 30.0 273.15", "300.0 1.3E-3 1.25E6"), 59,
         "vaultmix: vaultmix.dat line 2: \"1.5x\" holds the character 'x' (PCONT)"},
        {"group over lines", TITLE + "50000.0\n\n1.01E5 3O.0 273.15\n", 59,
         "vaultmix: vaultmix.dat line 4: \"3O.0\" holds the character 'O' (TCONT)"},
        {"stray character", deck("50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 1.25E6;"), 59,
         "vaultmix: vaultmix.dat line 4: \"1.25E6;\" holds the character ';' (UPS)"},
        {"too large", deck("1E400 1.01E5 30.0 273.15", "300.0 1.3E-3 1.25E6"), 64,
         "vaultmix: vaultmix.dat line 2: \"1E400\" is too large for a number (VCONT)"},
        {"quoted string", deck("50000.0 1.01E5 30.0 'K'", "300.0 1.3E-3 1.25E6"), 64,
         "vaultmix: vaultmix.dat line 2: \"'K'\" is a quoted string, not a number (TREFK)"},
        {"repeat count", deck("50000.0 1.01E5 30.0 273.15", "2.5*1.0 1.25E6"), 64,
         "vaultmix: vaultmix.dat line 4: \"2.5*1.0\" has a repeat count that is not a whole number (VPS)"},
        {"long text shortened", deck("50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 x" + long_text), 59,
         "vaultmix: vaultmix.dat line 4: \"x" + long_text.substr(0, 36) + "...\" holds the character 'x' (UPS)"},
        // Every other reason a number fails, in the words of its line.
        {"second exponent letter", deck("1E5E2 1.01E5 30.0 273.15", "300.0 1.3E-3 1.25E6"), 59,
         "vaultmix: vaultmix.dat line 2: \"1E5E2\" has a second exponent letter (VCONT)"},
        {"two signs", deck("50000.0 1.01E5 30.0 273.15", "300.0 1E+-5 1.25E6"), 59,
         "vaultmix: vaultmix.dat line 4: \"1E+-5\" has two signs in a row (VSPPS)"},
        {"letter first", deck("50000.0 E5 30.0 273.15", "300.0 1.3E-3 1.25E6"), 59,
         "vaultmix: vaultmix.dat line 2: \"E5\" has an exponent letter before any digit (PCONT)"},
        {"point before sign exponent", deck("50000.0 1.01E5 .-5 273.15", "300.0 1.3E-3 1.25E6"), 59,
         "vaultmix: vaultmix.dat line 2: \".-5\" has no digit before its exponent (TCONT)"},
        {"no digit", deck("50000.0 1.01E5 30.0 -.", "300.0 1.3E-3 1.25E6"), 59,
         "vaultmix: vaultmix.dat line 2: \"-.\" has no digit (TREFK)"},
        {"sign alone", deck("50000.0 1.01E5 30.0 273.15", "+ 1.3E-3 1.25E6"), 59,
         "vaultmix: vaultmix.dat line 4: \"+\" has a sign without digits (VPS)"},
        {"exponent sign alone", deck("50000.0 1.01E5 30.0 273.15", "300.0 1.3E- 1.25E6"), 59,
         "vaultmix: vaultmix.dat line 4: \"1.3E-\" has an exponent without digits (VSPPS)"},
        {"no repeat count", deck("50000.0 1.01E5 *30.0 273.15", "300.0 1.3E-3 1.25E6"), 59,
         "vaultmix: vaultmix.dat line 2: \"*30.0\" has no repeat count before its asterisk (TCONT)"},
        {"repeat count with a stray character", deck("50000.0 1.01E5 30.0 273.15", "2x*1.0 1.25E6"), 59,
         "vaultmix: vaultmix.dat line 4: \"2x*1.0\" holds the character 'x' (VPS)"},
        {"repeated value with a second point", deck("2*1.0.0 30.0 273.15", "300.0 1.3E-3 1.25E6"), 59,
         "vaultmix: vaultmix.dat line 2: \"2*1.0.0\" has a second decimal point (VCONT)"},
        {"logical word with a parenthesis", deck("50000.0 1.01E5 30.0 T(1)", "300.0 1.3E-3 1.25E6"), 59,
         "vaultmix: vaultmix.dat line 2: \"T(1)\" holds the character '(' (TREFK)"},
        {"missing value", deck("50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3"), 24,
         "vaultmix: vaultmix.dat ends after line 4, where UPS was expected"},
        {"missing group", TITLE + "50000.0 1.01E5 30.0 273.15\nPrimary system\n", 24,
         "vaultmix: vaultmix.dat ends after line 3, where VPS was expected"},
        {"missing title", TITLE + "50000.0 1.01E5 30.0 273.15\n", 24,
         "vaultmix: vaultmix.dat ends after line 2, where a title line was expected"},
        {"open string", TITLE + "50000.0 1.01E5 'thirty\n", 24,
         "vaultmix: vaultmix.dat ends after line 2 inside a quoted string, where TCONT was expected"},
        {"empty deck", "", 24, "vaultmix: vaultmix.dat is empty, where a title line was expected"},
        // Control bytes of the deck reach neither the line nor the terminal.
        {"escape and NUL", deck("50000.0 1.01E5 30.0 273.15", std::string("300.0 1.3E-3 \x1b[31m") + '\0' + "zz\x7f"),
         59, "vaultmix: vaultmix.dat line 4: \"?[31m?zz?\" holds the character '?' (UPS)"},
        {"CR without LF at the end", TITLE + "50000.0 1.01E5 30.0 273.15\nP\n300.0 1.3E-3 1.25E6\r", 59,
         "vaultmix: vaultmix.dat line 4: \"1.25E6?\" holds the character '?' (UPS)"},
    };
    // Each case runs in its own fresh directory, so no deck or report carries over from one case
    // to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("vaultmix.dat", c.deck);
        // A report from an earlier run whose CR LF bytes are compared exactly afterwards, so any
        // rewrite, truncation or change of line ends fails the case.
        dir.write("vaultmix.out", "previous run\r\n");
        const RunResult r = run_vaultmix(dir.path());
        EXPECT_EQ(r.exit_status, c.diagnostic);
        // The fault must stop the run before anything reaches standard output.
        EXPECT_EQ(r.out, "");
        // crlf_lines splits standard error at CR LF. The expected shape is the locator, then the
        // severe diagnostic, then a line that begins with "Image".
        const auto lines = crlf_lines(r.err);
        // ASSERT, not EXPECT, because the checks below index lines[2]; on a shorter error they
        // would read past the end.
        ASSERT_GE(lines.size(), 3u) << r.err;
        EXPECT_EQ(lines[0], c.locator);
        // For diagnostic 59 this is "vaultmix: severe (59): ". Only this prefix is compared, not
        // the diagnostic's text.
        const std::string severe = "vaultmix: severe (" + std::to_string(c.diagnostic) + "): ";
        EXPECT_EQ(lines[1].substr(0, severe.size()), severe);
        EXPECT_EQ(lines[2].substr(0, 5), "Image");
        EXPECT_EQ(dir.read("vaultmix.out"), "previous run\r\n");
    }
}

// No deck is written here. The run is expected to create vaultmix.dat empty and then fail with
// end-of-file, status 24.
TEST(DeckLocator, AMissingDeckIsCreatedEmptyAndSaysSo) {
    TempDir dir;
    const RunResult r = run_vaultmix(dir.path());
    EXPECT_EQ(r.exit_status, 24);
    const auto lines = crlf_lines(r.err);
    ASSERT_GE(lines.size(), 2u) << r.err;
    // The 64 bytes are exactly the whole sentence, so anything the line holds after it is not
    // checked.
    EXPECT_EQ(lines[0].substr(0, 64),
              "vaultmix: vaultmix.dat did not exist; this run created it empty.");
    // 28 bytes reach just into "end-of-file", enough to tell diagnostic 24's text from others
    // without fixing its full wording.
    EXPECT_EQ(lines[1].substr(0, 28), "vaultmix: severe (24): end-o");
    EXPECT_TRUE(dir.exists("vaultmix.dat"));
    // The second run below depends on this file being present and empty.
    EXPECT_EQ(dir.read("vaultmix.dat"), "");

    // The second run finds the empty deck it left.
    EXPECT_EQ(crlf_lines(run_vaultmix(dir.path()).err)[0],
              "vaultmix: vaultmix.dat is empty, where a title line was expected");
}

}  // namespace
}  // namespace vaultmix::testing
