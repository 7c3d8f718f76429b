// The command line: accepted forms and the argument each error names.
#include <gtest/gtest.h>

#include <vector>

#include "sweep/options.hpp"

namespace vaultmix::sweep {
namespace {

bool parse(std::vector<const char*> args, Options& o, std::string& error) {
    args.insert(args.begin(), "vaultmix-sweep");
    return parse_options(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(Options, AcceptedForms) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"-o", "x.csv", "--threads=3", "--part", "2/5", "--samples", "100", "--seed=9",
                       "--plot", "p.svg", "deck.dat", "VPS=uniform:1:2", "TCONT=normal:3:1"},
                      o, error))
        << error;
    EXPECT_EQ(o.output, "x.csv");
    EXPECT_EQ(o.threads, 3u);
    EXPECT_EQ(o.part, 2u);
    EXPECT_EQ(o.parts, 5u);
    EXPECT_EQ(o.samples, 100u);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.plot, "p.svg");
    EXPECT_EQ(o.deck, "deck.dat");
    EXPECT_EQ(o.assignments, (std::vector<std::string>{"VPS=uniform:1:2", "TCONT=normal:3:1"}));
    Options version;
    ASSERT_TRUE(parse({"--version", "--bogus"}, version, error));
    EXPECT_TRUE(version.version);
    Options dash;
    ASSERT_TRUE(parse({"--", "-deck", "VPS=1"}, dash, error));
    EXPECT_EQ(dash.deck, "-deck");
}

TEST(Options, ErrorsNameTheArgument) {
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{}, "missing DECK"},
        {{"deck.dat"}, "missing VAR=VALUES after the deck 'deck.dat'"},
        {{"--frobnicate", "d", "VPS=1"}, "unknown option '--frobnicate'"},
        {{"d", "VPS=1", "--threads"}, "option '--threads' needs a value"},
        {{"--threads", "0", "d", "VPS=1"}, "'--threads 0'"},
        {{"--threads", "two", "d", "VPS=1"}, "'--threads two'"},
        {{"--samples", "-5", "d", "VPS=1"}, "'--samples -5'"},
        {{"--seed", "1.5", "d", "VPS=1"}, "'--seed 1.5'"},
        {{"--part", "3/2", "d", "VPS=1"}, "'--part 3/2'"},
        {{"--part", "0/2", "d", "VPS=1"}, "'--part 0/2'"},
        {{"--part=1of2", "d", "VPS=1"}, "'--part 1of2'"},
        {{"-o", "", "d", "VPS=1"}, "empty file name"},
        {{"--seed", "5", "d", "VPS=1"}, "'--seed 5': a seed needs --samples N"},
        {{"--plot", "a.svg\nsystem('x')", "d", "VPS=1"}, "'--plot': the file name holds a control character"},
        {{"--plot=a\033[31m.svg", "d", "VPS=1"}, "control character"},
    };
    for (const auto& [args, why] : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(parse(args, o, error)) << why;
        EXPECT_NE(error.find(why), std::string::npos) << "expected '" << why << "' in: " << error;
    }
}

}  // namespace
}  // namespace vaultmix::sweep
