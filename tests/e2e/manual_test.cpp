// The manual page: it renders without a single warning, has its sections,
// and states every diagnostic text exactly as the program writes it.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/run_helpers.hpp"
#include "run/diagnostics.hpp"
#include "run/platform.hpp"
#include "support/matching.hpp"
#include "version.hpp"

namespace {

using vaultmix::testing::TempDir;
using vaultmix::testing::contains_match;
using vaultmix::testing::find_match;
using vaultmix::testing::replace_all;

const std::string SOURCE_DIR = VAULTMIX_SOURCE_DIR;
const std::string PAGE = SOURCE_DIR + "/man/vaultmix.1";
const std::string SWEEP_PAGE = SOURCE_DIR + "/man/vaultmix-sweep.1";

bool have_groff() { return vaultmix::testing::on_path("groff"); }

struct Rendered {
    int status = -1;  // exit status of groff, -1 when a signal ended it
    std::string out;
    std::string err;
};

Rendered groff(const std::string& options, const TempDir& dir, const std::string& page = PAGE) {
    const std::string command = "groff -man -Tutf8 " + options + " '" + page + "' >'" +
                                dir.file("out") + "' 2>'" + dir.file("err") + "'";
    Rendered r;
    r.status = vaultmix::testing::run_shell(command, "groff rendering " + page);
    r.out = dir.read("out");
    r.err = dir.read("err");
    return r;
}

// Plain rendered text (no SGR, no overstriking) with the typographic hyphen
// and minus sign of the UTF-8 device turned back into '-'.
std::string plain_text(const Rendered& r) {
    std::string text = r.out;
    for (const char* dash : {"\xE2\x80\x90", "\xE2\x88\x92"}) {
        for (std::size_t p; (p = text.find(dash)) != std::string::npos;) {
            text.replace(p, 3, "-");
        }
    }
    return text;
}

// Every run of white space, line ends included, as one blank.
std::string flatten(const std::string& text) {
    return replace_all(text, "[ \t\n]+", " ");
}

// The text between the heading `from` and the next heading (a line that
// starts in column 1).
std::string section(const std::string& text, const std::string& from) {
    const std::size_t begin = text.find("\n" + from + "\n");
    if (begin == std::string::npos) {
        return {};
    }
    const std::size_t body = begin + from.size() + 2;
    const std::string rest = text.substr(body);
    return rest.substr(0, find_match(rest, "\n[A-Z]"));
}

// Each run of ASCII letters and digits in `text`: the words, split at
// blanks, punctuation and every other character.
std::set<std::string> words(const std::string& text) {
    const std::vector<std::string> found = vaultmix::testing::all_matches(text, "[A-Za-z0-9]+");
    return {found.begin(), found.end()};
}

// The words of a page's source as its writer typed them: comments and the
// names of requests and macros dropped, a font or vertical-motion escape
// (\fB, \u) joining what it stands between (m\u3\d is m3), every other
// escape (\-, \(de, \ ), blank or quote parting words. Arguments that a
// macro such as .BR sets side by side stay apart here.
std::set<std::string> source_words(const std::string& page) {
    std::ifstream in(page);
    std::string source;
    const char* const joining = R"(\\(f(\[[^\]]*\]|\(..|.)|[ud&%c]))";
    const char* const parting = R"(\\(\(..|\[[^\]]*\]|.))";
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find("\\\""));
        if (line.starts_with(".") || line.starts_with("'")) {
            line.erase(0, line.find(' '));
        }
        source += replace_all(replace_all(line, joining, ""), parting, " ") + "\n";
    }
    return words(source);
}

// The program's diagnostic texts, "%d" and "%s" written as the page writes
// them: "n" and "name".
std::vector<std::pair<int, std::string>> message_table() {
    std::vector<std::pair<int, std::string>> table;
    for (const vaultmix::Diagnostic& d : vaultmix::diagnostic_table()) {
        std::string text = replace_all(d.text, "%d", "n");
        table.emplace_back(d.number, replace_all(text, "%s", "name"));
    }
    return table;
}

// Every test of the page needs groff; the page's plain text rendered once per test.
class ManualPage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_groff()) {
            GTEST_SKIP() << "groff is not installed (Debian package groff-base)";
        }
    }
    // The page as plain text; fails the test when groff fails.
    std::string rendered(const char* options = "-P-cbou") {
        const Rendered r = groff(options, dir_);
        EXPECT_EQ(r.status, 0) << r.err;
        return plain_text(r);
    }
    TempDir dir_;
};

TEST_F(ManualPage, RendersWithoutWarnings) {
    const Rendered r = groff("-ww -z", dir_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << "groff warnings for " << PAGE;
}

TEST_F(ManualPage, HasEverySection) {
    const std::string text = rendered();
    ASSERT_FALSE(HasFailure());
    for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "DECK VALUE SYNTAX",
                                "OUTPUT", "EXIT STATUS", "DIAGNOSTICS", "EXAMPLES", "OPTIONS",
                                "BUGS", "SEE ALSO"}) {
        EXPECT_NE(text.find("\n" + std::string(heading) + "\n"), std::string::npos)
            << "no section " << heading;
    }
}

// The footer and the OPTIONS text show the version --version prints.
TEST_F(ManualPage, ShowsTheProgramsVersion) {
    const std::string text = rendered();
    ASSERT_FALSE(HasFailure());
    const std::string version = std::string("vaultmix ") + vaultmix::VERSION;
    const std::size_t last = text.find_last_not_of("\n");
    const std::string footer = text.substr(text.rfind('\n', last) + 1, last - text.rfind('\n', last));
    EXPECT_EQ(footer.rfind(version, 0), 0u) << "footer: " << footer;
    EXPECT_NE(flatten(section(text, "OPTIONS")).find("\"" + version + "\""), std::string::npos);
}

TEST_F(ManualPage, StatesEveryDiagnosticAndItsExitStatus) {
    const auto table = message_table();
    // Lines too long to break, so that every text stands whole.
    const std::string text = rendered("-P-cbou -rLL=2000n");
    ASSERT_FALSE(HasFailure());
    const std::string diagnostics = flatten(section(text, "DIAGNOSTICS"));
    const std::string exit_status = flatten(section(text, "EXIT STATUS"));
    ASSERT_FALSE(diagnostics.empty());
    ASSERT_FALSE(exit_status.empty());

    for (const auto& [number, message] : table) {
        const std::string entry = " " + std::to_string(number) + " " + message;
        EXPECT_NE(diagnostics.find(entry), std::string::npos)
            << "DIAGNOSTICS lacks \"" << entry.substr(1) << "\"";
        // Severe diagnostics end the run with their number as status; the
        // search errors 201 and 202 are named where statuses 1 and 2 are.
        const std::string status =
            number < 200 ? std::to_string(number) : "error " + std::to_string(number);
        EXPECT_TRUE(contains_match(exit_status, "(^|[^0-9])" + status + "([^0-9]|$)"))
            << "EXIT STATUS does not name " << status;
    }

    // The interrupt lines, built whole for the signal handler.
    const std::string_view prefix = "vaultmix: error (200): ";
    for (const vaultmix::InterruptLine& i : vaultmix::INTERRUPT_LINES) {
        ASSERT_EQ(i.line.substr(0, prefix.size()), prefix);
        const std::string_view event = i.line.substr(prefix.size(), i.line.find('\r') - prefix.size());
        EXPECT_NE(diagnostics.find(event), std::string::npos) << "DIAGNOSTICS lacks \"" << event << "\"";
    }

    // The tag word and the shape of a whole line.
    EXPECT_NE(diagnostics.find("vaultmix: severe (24): end-of-file during read, unit 5, file /"),
              std::string::npos);
}

// Every word the reader sees is a word of the source: a macro that sets its
// arguments side by side (.BR ? ), says that ...) runs words together into
// one that no source line holds. Rendered without hyphenation, so that each
// word stands whole on its line.
TEST_F(ManualPage, EveryRenderedWordIsASourceWord) {
    for (const std::string& page : {PAGE, SWEEP_PAGE}) {
        SCOPED_TRACE(page);
        const Rendered r = groff("-P-cbou -rHY=0", dir_, page);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::set<std::string> written = source_words(page);
        ASSERT_GT(written.size(), 500u) << "the source was not read";
        std::string run_together;
        for (const std::string& word : words(r.out)) {
            if (!written.contains(word)) {
                run_together += " " + word;
            }
        }
        EXPECT_EQ(run_together, "") << "rendered words that no source line holds";
    }
}

}  // namespace
