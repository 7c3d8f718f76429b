// The name a mistyped word was likely meant to be: each case gives a word,
// the names it is matched against and the one it is close to, if any.
#include "run/suggest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vaultmix {
namespace {

const std::vector<std::string_view> RUN_OPTIONS = {"--help", "-h", "--version", "--properties", "--check", "-C"};
const std::vector<std::string_view> SWEEP_OPTIONS = {
    "-o",     "--output", "--threads", "--samples", "--seed",      "--part", "--plot",    "--properties",
    "--solve", "--target", "--within",  "--summarize", "-h", "--help", "--version"};
const std::vector<std::string_view> VARIABLES = {"VCONT", "PCONT", "TCONT", "TREFK", "VPS", "VSPPS", "UPS"};
const std::vector<std::string_view> OUTPUTS = {"TFIN", "PTFIN", "PVFIN", "PAFIN"};

struct Case {
    std::string word;
    const std::vector<std::string_view>* names;
    const char* close;  // nullptr: close to none
};

TEST(Suggest, ClosestNameOrNone) {
    const Case cases[] = {
        // One edit of each kind; a swap of neighbours is one edit, not two.
        {"--propertis", &RUN_OPTIONS, "--properties"},
        {"--chekc", &RUN_OPTIONS, "--check"},
        {"--verrsion", &RUN_OPTIONS, "--version"},
        {"VCINT", &VARIABLES, "VCONT"},
        {"VCNOT", &VARIABLES, "VCONT"},
        {"TFN", &OUTPUTS, "TFIN"},
        {"--outptu", &SWEEP_OPTIONS, "--output"},
        // Letters compare without regard to case.
        {"vcont", &VARIABLES, "VCONT"},
        {"-c", &RUN_OPTIONS, "-C"},
        {"--HELP", &SWEEP_OPTIONS, "--help"},
        // A word that begins one name only is that name, however far from it;
        // one that begins several is matched by distance.
        {"--prop", &SWEEP_OPTIONS, "--properties"},
        {"VCON", &VARIABLES, "VCONT"},
        {"--su", &SWEEP_OPTIONS, "--summarize"},
        {"VS", &VARIABLES, "VSPPS"},
        {"--s", &SWEEP_OPTIONS, nullptr},
        {"T", &VARIABLES, nullptr},
        {"--plot", &SWEEP_OPTIONS, "--plot"},
        // The strictly nearest name, or none when two are equally near.
        {"--plat", &SWEEP_OPTIONS, "--plot"},
        {"XCONT", &VARIABLES, nullptr},
        {"PFIN", &OUTPUTS, nullptr},
        // At most two edits, and at most one for every three letters.
        {"VCONTXX", &VARIABLES, "VCONT"},
        {"VCONTXXX", &VARIABLES, nullptr},
        {"UPX", &VARIABLES, "UPS"},
        {"VXX", &VARIABLES, nullptr},
        {"-x", &RUN_OPTIONS, nullptr},
        {"--x", &RUN_OPTIONS, nullptr},
        {"--verbose", &RUN_OPTIONS, nullptr},
        {"VOLUME", &VARIABLES, nullptr},
        {"", &VARIABLES, nullptr},
        {std::string(100000, 'V'), &VARIABLES, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.substr(0, 20));
        const auto found = closest(c.word, *c.names);
        if (c.close == nullptr) {
            EXPECT_FALSE(found.has_value()) << *found;
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, c.close);
        // The view is the candidate itself, not a copy that dies with the call.
        EXPECT_NE(std::find_if(c.names->begin(), c.names->end(),
                               [&](std::string_view n) { return n.data() == found->data(); }),
                  c.names->end());
    }
}

TEST(Suggest, DidYouMeanQuotesTheCloseNameOnly) {
    EXPECT_EQ(did_you_mean("--propertis", RUN_OPTIONS), "did you mean '--properties'?");
    EXPECT_EQ(did_you_mean("--verbose", RUN_OPTIONS), "");
}

}  // namespace
}  // namespace vaultmix
