// The command line: --help, -h and --version print and stop, anything else
// is a usage error; none of them opens, creates or changes a file.
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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
        {{"mydeck.dat"}, 4, "", "unknown argument \"mydeck.dat\": vaultmix takes no arguments but a case file "
                                "(NAME.toml); it reads vaultmix.dat in the working directory"},
        // An unknown option is named as GNU tools name it, with the option it
        // is close to, if any; "-" and "--" are no options.
        {{"--verbose"}, 4, "", "vaultmix: unrecognized option '--verbose': vaultmix takes no arguments "
                               "but a case file (NAME.toml); it reads vaultmix.dat in the working directory"},
        {{"--propertis", "if97"}, 4, "", "vaultmix: unrecognized option '--propertis'; did you mean '--properties'? "
                                         "vaultmix takes no arguments but a case file (NAME.toml); it reads vaultmix.dat"},
        {{"--prop=if97"}, 4, "", "vaultmix: unrecognized option '--prop=if97'; did you mean '--properties'? "},
        {{"-c"}, 4, "", "vaultmix: unrecognized option '-c'; did you mean '-C'? "},
        {{"--chekc"}, 4, "", "vaultmix: unrecognized option '--chekc'; did you mean '--check'? "},
        {{"--a\x1b[31mb"}, 4, "", "vaultmix: unrecognized option '--a?[31mb': vaultmix takes no arguments"},
        {{"--check=yes"}, 4, "", "vaultmix: option '--check' doesn't allow an argument (see vaultmix --help)"},
        {{"--version=2"}, 4, "", "vaultmix: option '--version' doesn't allow an argument"},
        {{"-"}, 4, "", "vaultmix: unknown argument \"-\": vaultmix takes no arguments"},
        {{"--"}, 4, "", "vaultmix: unknown argument \"--\": vaultmix takes no arguments"},
        {{"--version", "extra"}, 4, "", "\"extra\""},
        {{"--check", "--version"}, 0, version, ""},
        {{"--check", "extra"}, 4, "", "\"extra\""},
        {{""}, 4, "", "unknown argument \"\""},
        {{"a\x1b[31mb\r"}, 4, "", "unknown argument \"a?[31mb?\": vaultmix takes no arguments"},
        {{"-C"}, 4, "", "vaultmix: -C needs a directory"},
        {{"-C", "no-such-dir"}, 4, "", "vaultmix: -C \"no-such-dir\": No such file or directory"},
        {{"-C", "new\nline"}, 4, "", "vaultmix: -C \"new?line\": No such file or directory"},
        {{"-C", ".", "extra"}, 4, "", "unknown argument \"extra\""},
        {{"-C", "no-such-dir", "--version"}, 0, version, ""},
        // An unknown property set is named once, quoted, whichever spelling gave it.
        {{"--properties=if97x"}, 4, "", "vaultmix: --properties \"if97x\": the property set must be fits or if97"},
        {{"--properties", "if97x"}, 4, "", "vaultmix: --properties \"if97x\": the property set must be fits or if97"},
        {{"--properties=a\tb"}, 4, "", "vaultmix: --properties \"a?b\": the property set"},
        {{"--properties="}, 4, "", "vaultmix: --properties \"\": the property set must be fits or if97"},
        {{"--properties"}, 4, "", "vaultmix: --properties needs a value: the property set must be fits or if97"},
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

// -C DIR runs in DIR exactly as a run started there, each DIR taken from
// the one before; the working directory itself is left alone.
TEST(Arguments, DirectoryOptionRunsThere) {
    TempDir here;
    TempDir plain;
    plain.write("vaultmix.dat", reference_deck());
    const RunResult expected = run_vaultmix(plain.path());
    ASSERT_EQ(expected.exit_status, 0) << expected.err;
    ASSERT_EQ(::mkdir(here.file("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(here.file("a/b").c_str(), 0755), 0);
    here.write("a/b/vaultmix.dat", reference_deck());
    const std::vector<std::string> forms[] = {{"-C", "a/b"}, {"-C", "a", "-C", "b"}, {"-C", here.file("a/b")}};
    for (const auto& arguments : forms) {
        SCOPED_TRACE(arguments.back());
        RunOptions options;
        options.arguments = arguments;
        ::unlink(here.file("a/b/vaultmix.out").c_str());
        const RunResult r = run_vaultmix(here.path(), options);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, expected.out);
        EXPECT_EQ(here.read("a/b/vaultmix.out"), plain.read("vaultmix.out"));
        EXPECT_EQ(listing(here), std::set<std::string>{"a"});
    }
    // Diagnostics name the files in DIR.
    TempDir empty_case;
    ASSERT_EQ(::mkdir(empty_case.file("c").c_str(), 0755), 0);
    RunOptions options;
    options.arguments = {"-C", "c"};
    const RunResult missing = run_vaultmix(empty_case.path(), options);
    EXPECT_EQ(missing.exit_status, 24);
    EXPECT_NE(missing.err.find("unit 5, file " + real_path(empty_case.file("c")) + "/vaultmix.dat"),
              std::string::npos) << missing.err;
}

TEST(Arguments, VersionIsTheWholeLineAndHelpNamesTheDeckValues) {
    TempDir dir;
    RunOptions options;
    options.arguments = {"--version"};
    EXPECT_EQ(run_vaultmix(dir.path(), options).out, std::string("vaultmix ") + VERSION + "\n");

    options.arguments = {"--help"};
    const std::string help = run_vaultmix(dir.path(), options).out;
    for (const char* word : {"VCONT", "PCONT", "TCONT", "TREFK", "VPS", "VSPPS", "UPS",
                             "vaultmix.out", "--version", "--check", "--properties", "-C DIR", " 3 ", " 4 "}) {
        EXPECT_NE(help.find(word), std::string::npos) << "usage text lacks " << word;
    }
}

}  // namespace
}  // namespace vaultmix::testing
