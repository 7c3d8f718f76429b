// The command line decided in process: what a run is to do, or how the
// program ends (status, and the text for each stream), the first bad
// argument being the one named. Runs that change directory are the
// end-to-end tests' (they would move this process).
#include "run/arguments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vaultmix {
namespace {

Arguments parse(std::vector<const char*> words) {
    words.insert(words.begin(), "vaultmix");
    return handle_arguments(static_cast<int>(words.size()), words.data());
}

TEST(Arguments, EndsWithItsStatusAndTextOrGoesOn) {
    const struct {
        std::vector<const char*> words;
        int status;        // -1: the run goes on
        const char* out;   // the start of standard output's text
        const char* err;   // a part of standard error's text
    } cases[] = {
        {{}, -1, "", ""},
        {{"--help"}, 0, "Usage: vaultmix [-C DIR]", ""},
        {{"--check", "-h"}, 0, "Usage: vaultmix", ""},
        {{"--version"}, 0, "vaultmix ", ""},
        {{"--propertis"}, 4, "", "unrecognized option '--propertis'; did you mean '--properties'?"},
        {{"deck.dat", "--help"}, 4, "", "unknown argument \"deck.dat\""},
        {{"--help", "deck.dat"}, 4, "", "unknown argument \"deck.dat\""},
        {{"--properties"}, 4, "", "--properties needs a value"},
        {{"--properties=if97x"}, 4, "", "--properties \"if97x\": the property set must be fits or if97"},
        {{"--check=yes"}, 4, "", "option '--check' doesn't allow an argument"},
        {{"-C"}, 4, "", "-C needs a directory"},
        {{"-C", "/nonexistent/vaultmix"}, 4, "", "-C \"/nonexistent/vaultmix\": No such file or directory"},
        {{"-C", "/nonexistent/vaultmix", "--bad"}, 4, "", "unrecognized option '--bad'"},
    };
    for (const auto& c : cases) {
        const Arguments a = parse(c.words);
        const std::string name = c.words.empty() ? "(none)" : c.words[0];
        if (c.status < 0) {
            EXPECT_FALSE(a.end.has_value()) << name;
            continue;
        }
        ASSERT_TRUE(a.end.has_value()) << name;
        EXPECT_EQ(a.end->status, c.status) << name;
        EXPECT_EQ(a.end->out.rfind(c.out, 0), 0u) << name << ": " << a.end->out;
        EXPECT_EQ(a.end->out.empty(), std::string(c.out).empty()) << name;
        EXPECT_NE(a.end->err.find(c.err), std::string::npos) << name << ": " << a.end->err;
        EXPECT_EQ(a.end->err.empty(), std::string(c.err).empty()) << name;
    }
}

TEST(Arguments, PropertySetAndCheckForARunThatGoesOn) {
    const Arguments a = parse({"--properties", "if97", "--check", "--properties=fits", "--properties=if97"});
    EXPECT_FALSE(a.end.has_value());
    EXPECT_TRUE(a.check);
    EXPECT_EQ(a.properties, PropertySet::if97);
    EXPECT_EQ(parse({}).properties, PropertySet::fits);
}

}  // namespace
}  // namespace vaultmix
