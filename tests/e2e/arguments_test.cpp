// The command line: --help, -h and --version print and stop, anything else
// is a usage error; none of them opens, creates or changes a file.
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "e2e/run_helpers.hpp"
#include "version.hpp"

namespace vaultmix::testing {
namespace {

std::set<std::string> listing(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out_has;  // "" when standard output must be empty
    std::string err_has;  // "" when standard error must be empty
};

TEST(Arguments, PrintOrRefuseWithoutTouchingAFile) {
    const std::string version = std::string("vaultmix ") + VERSION + "\n";
    const Case cases[] = {
        {{"--help"}, 0, "vaultmix.dat", ""},
        {{"-h"}, 0, "man vaultmix", ""},
        {{"--version"}, 0, version, ""},
        {{"mydeck.dat"}, 4, "", "unknown argument \"mydeck.dat\": vaultmix takes no arguments; "
                                "it reads vaultmix.dat in the working directory"},
        {{"--verbose"}, 4, "", "\"--verbose\""},
        {{"--version", "extra"}, 4, "", "\"extra\""},
        {{"--check", "--version"}, 0, version, ""},
        {{"--check", "extra"}, 4, "", "\"extra\""},
        {{""}, 4, "", "unknown argument \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
        TempDir empty;
        TempDir held;
        held.write("vaultmix.dat", reference_deck());
        held.write("vaultmix.out", "previous run\r\n");
        for (const TempDir* dir : {&empty, &held}) {
            const std::set<std::string> before = listing(*dir);
            RunOptions options;
            options.arguments = c.arguments;
            const RunResult r = run_vaultmix(dir->path(), options);
            EXPECT_EQ(r.exit_status, c.status);
            if (c.out_has.empty()) {
                EXPECT_EQ(r.out, "");
            } else {
                EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
            }
            if (c.err_has.empty()) {
                EXPECT_EQ(r.err, "");
            } else {
                EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
                // One line, ended as every line of standard error is.
                EXPECT_EQ(r.err.find("\r\n"), r.err.size() - 2) << r.err;
            }
            EXPECT_EQ(listing(*dir), before);
        }
        EXPECT_EQ(held.read("vaultmix.dat"), reference_deck());
        EXPECT_EQ(held.read("vaultmix.out"), "previous run\r\n");
    }
}

TEST(Arguments, VersionIsTheWholeLineAndHelpNamesTheDeckValues) {
    TempDir dir;
    RunOptions options;
    options.arguments = {"--version"};
    EXPECT_EQ(run_vaultmix(dir.path(), options).out, std::string("vaultmix ") + VERSION + "\n");

    options.arguments = {"--help"};
    const std::string help = run_vaultmix(dir.path(), options).out;
    for (const char* word : {"VCONT", "PCONT", "TCONT", "TREFK", "VPS", "VSPPS", "UPS",
                             "vaultmix.out", "--version", "--check", " 3 ", " 4 "}) {
        EXPECT_NE(help.find(word), std::string::npos) << "usage text lacks " << word;
    }
}

}  // namespace
}  // namespace vaultmix::testing
