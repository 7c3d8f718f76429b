// The calculation record's two forms: the text's sections and its choices
// (passes listed only when asked, the split of a superheated search's
// passes, warnings), and JSON that any reader takes: strings escaped,
// numbers in their shortest round-trip form, null where not finite.
#include "report/case_record.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vaultmix {
namespace {

CaseRecord sample() {
    CaseRecord r;
    r.title = "Steam line break, \"room 2\"";
    r.version = "9.9.9";
    r.properties = "if97";
    r.date = "1970-01-01T00:00:00Z";
    r.case_file = "room.toml";
    r.sha256 = "ab";
    r.inputs = {{"containment.pressure", "1 bar", 1e5, "Pa"}};
    r.components = {{"air", 2259.2, 4.9e7, 2000.0, "98301 Pa at 30 °C"}};
    r.ending = "converged";
    r.phase = "superheated";
    r.TFIN = 119.31;
    r.PTFIN = 174486.0;
    r.XQUAL = 1.0;
    r.passes = 137;
    r.saturated_passes = 131;
    r.pass_list = {{1, 2.5, 1.5e9}, {2, 0.1, -NAN}};
    return r;
}

TEST(CaseRecord, TextHasItsSectionsAndListsPassesOnlyWhenAsked) {
    CaseRecord r = sample();
    std::string text = record_text(r);
    for (const char* part : {"vaultmix calculation record\n", "Inputs, as read", "Initial inventory", "Final state",
                             "converged in 137 passes (|F| < 1 J); 131 of them for the mixture",
                             "superheated: the water is all vapour", "119.31 °C", "Warnings\n  none\n"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find("Passes"), std::string::npos);
    r.list_passes = true;
    r.warnings = {"the liquid alone does not fit"};
    text = record_text(r);
    EXPECT_NE(text.find("Passes\n"), std::string::npos);
    EXPECT_NE(text.find("\n  1       2.5 "), std::string::npos) << text;
    EXPECT_NE(text.find("Warnings\n  the liquid alone does not fit\n"), std::string::npos);
}

TEST(CaseRecord, NoRootHasNoFinalFigures) {
    CaseRecord r = sample();
    r.ending = "no_root";
    r.phase = "";
    const std::string text = record_text(r), json = record_json(r);
    EXPECT_NE(text.find("no final state"), std::string::npos);
    EXPECT_EQ(text.find("temperature  "), std::string::npos);
    EXPECT_EQ(json.find("temperature_degC\": 119"), std::string::npos);
}

TEST(CaseRecord, JsonEscapesStringsAndWritesNumbersExactly) {
    EXPECT_EQ(json_string("a\"b\\c\nd\x01 °C"), "\"a\\\"b\\\\c\\u000ad\\u0001 °C\"");
    // Bytes that are no UTF-8 (a Latin-1 name, a cut sequence, an overlong
    // form, a surrogate) become U+FFFD, each.
    EXPECT_EQ(json_string("r\xE9sum\xE9 \xC3 \xC0\xAF \xED\xA0\x80"), "\"r\\ufffdsum\\ufffd \\ufffd \\ufffd\\ufffd \\ufffd\\ufffd\\ufffd\"");
    const std::string json = record_json(sample());
    for (const char* part : {"\"title\": \"Steam line break, \\\"room 2\\\"\"", "\"version\": \"9.9.9\"",
                             "\"value\": 1e+05", "\"temperature_degC\": 119.31", "\"passes\": 137",
                             "\"residual_J\": null", "\"phase\": \"superheated\"", "\"warnings\": []"}) {
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    }
    EXPECT_EQ(json.back(), '\n');
    EXPECT_EQ(json.front(), '{');
}

}  // namespace
}  // namespace vaultmix
