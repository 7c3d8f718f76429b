// The tests' matching helpers: a whole match is not a search, a search
// reports where its first match starts, replacement and the list of matches
// cover every match, not the first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/matching.hpp"

namespace vaultmix::testing {
namespace {

TEST(Matching, WholeTextAgainstAnywhere) {
    struct Case {
        const char* text;
        const char* pattern;
        bool whole;
        bool anywhere;
        std::size_t first;
    };
    const Case cases[] = {
        {"PSAT 12", "[A-Z]+ [0-9]+", true, true, 0},
        {"x PSAT 12", "[A-Z]+ [0-9]+", false, true, 2},
        {"PSAT 12\n", "[A-Z]+ [0-9]+", false, true, 0},
        {"psat", "[A-Z]+", false, false, std::string::npos},
        {"a  12  b", " (?= {0,9}[0-9]{1,10}  )[ 0-9]{3}", false, true, 1},
        {"", "x?", true, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matches(c.text, c.pattern), c.whole) << c.text << " / " << c.pattern;
        EXPECT_EQ(contains_match(c.text, c.pattern), c.anywhere) << c.text << " / " << c.pattern;
        EXPECT_EQ(find_match(c.text, c.pattern), c.first) << c.text << " / " << c.pattern;
    }
}

TEST(Matching, EveryMatchReplacedAndListed) {
    EXPECT_EQ(replace_all("a \n\t b\n\nc", "[ \t\n]+", " "), "a b c");
    EXPECT_EQ(replace_all("%d of %d", "%d", "n"), "n of n");
    EXPECT_EQ(replace_all("ab", "b", "[$&]"), "a[b]");
    EXPECT_EQ(replace_all("none", "x", "y"), "none");
    EXPECT_EQ(all_matches("m3, k9-x", "[A-Za-z0-9]+"), (std::vector<std::string>{"m3", "k9", "x"}));
    EXPECT_TRUE(all_matches("--", "[a-z]+").empty());
}

// The text is a view: a match never runs past its end into what follows.
TEST(Matching, ViewEndsTheText) {
    const std::string_view text = std::string_view("abc123").substr(0, 3);
    EXPECT_TRUE(matches(text, "[a-z]+"));
    EXPECT_FALSE(contains_match(text, "[0-9]"));
}

}  // namespace
}  // namespace vaultmix::testing
