// vaultmix --check end to end: it prints what the deck says and ends with 0
// or 3, or with the deck's own diagnostic, and it creates, changes and
// locks nothing in the directory.
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/run_helpers.hpp"

namespace vaultmix::testing {
namespace {

// Every entry of the directory with its bytes and its modification and
// change times.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        files[name] = read_file(entry.path().string()) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
                      std::to_string(st.st_mtim.tv_nsec) + "|" + std::to_string(st.st_ctim.tv_nsec);
    }
    return files;
}

RunResult check(const TempDir& dir) {
    RunOptions options;
    options.arguments = {"--check"};
    return run_vaultmix(dir.path(), options);
}

struct Case {
    const char* name;
    std::string deck;  // "" for no deck at all
    int status;
    std::string out_has;  // a line standard output holds
};

TEST(Check, PrintsAndEndsWithoutTouchingAFile) {
    const Case cases[] = {
        {"plausible", deck("50000.0 1.01E5 30.0 273.15", "300.0 0.0016824 1603802"), 0,
         "  saturated liquid at 15.518 MPa and 344.81 °C (saturation pressure 15.504 MPa)\n"},
        {"implausible: cold water's volume, hot water's energy",
         deck("50000.0 1.01E5 30.0 273.15", "300.0 0.001 1603802"), 3,
         "  no water state: no liquid up to 100 MPa and the critical temperature (373.946 °C), liquid-vapour "
         "mixture from 0.01 to 350 °C or steam up to 100 MPa and 800 °C has this volume and energy\n"},
        {"steam: a note", deck("50000.0 1.01E5 30.0 273.15", "300.0 0.23273893329992676 2710483.2319337367"), 0,
         "  superheated steam at 1 MPa and 250 °C (70.11 K above the saturation temperature)\n"},
        {"implausible: decimal comma", deck("50000.0 1.01E5 30.0 273.15", "300.0 0,0016 1603802"), 3,
         "  VSPPS  = 0                       m3/kg  specific volume of the primary-system liquid\n"},
        {"implausible: bar", deck("50000.0 1.013 30.0 273.15", "300.0 1.3E-3 1.25E6"), 3,
         "  air                        MAIR   = -2434.7973 kg\n"},
        {"no deck", "", 29, ""},
        {"a deck that ends early", "title\n50000.0 1.01E5 30.0 273.15\n", 24, ""},
        {"a value that breaks the syntax", deck("50000.0 1.01E5 30.0 273.15", "300.0 1.5x 1.25E6"), 59, ""},
        {"a value that cannot be converted", deck("50000.0 1.01E5 30.0 273.15", "300.0 1E5.0 1.25E6"), 64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (!c.deck.empty()) dir.write("vaultmix.dat", c.deck);
        dir.write("vaultmix.out", "previous run\r\n");
        const auto before = snapshot(dir);
        const RunResult r = check(dir);
        EXPECT_EQ(r.exit_status, c.status);
        EXPECT_EQ(snapshot(dir), before);
        if (c.status == 0 || c.status == 3) {
            EXPECT_EQ(r.err, "");
            EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(c.status == 0 ? "Implausible\n  nothing\n" : "Implausible\n  - "),
                      std::string::npos) << r.out;
            continue;
        }
        EXPECT_EQ(r.out, "");
        if (c.deck.empty()) {  // where a run would create it empty
            EXPECT_EQ(first_line(r.err).rfind("vaultmix: severe (29): file not found, unit 5, file /", 0), 0u)
                << r.err;
            continue;
        }
        // The deck's fault is told as a run tells it: locator and diagnostic.
        const RunResult run = run_vaultmix(dir.path());
        EXPECT_EQ(run.exit_status, c.status);
        EXPECT_EQ(first_line(r.err), first_line(run.err));
        EXPECT_EQ(first_line(without_locator(r.err)), first_line(without_locator(run.err)));
    }
}

// The two title lines head the text as the deck holds them: the second
// after a group spread over two lines, a CR before the LF no part of a
// title, other control bytes shown as '?', a long line cut to
// TITLE_SHOWN bytes (160) and marked.
TEST(Check, ShowsBothTitleLinesAsRead) {
    TempDir dir;
    dir.write("vaultmix.dat", "First\tone " + std::string(300, 'x') + "\r\n50000.0 1.01E5\n30.0 273.15\r\n" +
                                  "Second \x1B title\r\n300.0 1.3E-3 1.25E6\r\n");
    const RunResult r = check(dir);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    const std::string expected =
        "Deck titles\n  First?one " + std::string(150, 'x') + "...\n  Second ? title\n\nDeck values\n";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
}

// The inventory is the one a run on the same property set writes.
TEST(Check, InventoryIsTheRunsOnItsPropertySet) {
    const struct {
        const char* set;
        const char* check_line;
        const char* report_line;
    } cases[] = {
        {"fits", "  vapour in the containment  MVAP0  = 1529.1788 kg\n", " Initial Vapour Mass      =  1.5291788E+03 kg"},
        {"if97", "  vapour in the containment  MVAP0  = 1520.6078 kg\n", " Initial Vapour Mass      =  1.5206078E+03 kg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        TempDir dir;
        dir.write("vaultmix.dat", reference_deck());
        RunOptions options;
        options.arguments = {"--check", "--properties", c.set};
        const RunResult r = run_vaultmix(dir.path(), options);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_NE(r.out.find(c.check_line), std::string::npos) << r.out;
        options.arguments = {"--properties", c.set};
        ASSERT_EQ(run_vaultmix(dir.path(), options).exit_status, 0);
        EXPECT_NE(dir.read("vaultmix.out").find(c.report_line), std::string::npos) << dir.read("vaultmix.out");
    }
}

// A run holds its deck locked; the check reads it all the same.
TEST(Check, TakesNoLock) {
    TempDir dir;
    dir.write("vaultmix.dat", reference_deck());
    const int fd = ::open(dir.file("vaultmix.dat").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const RunResult r = check(dir);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(run_vaultmix(dir.path()).exit_status, 30);  // a run is refused meanwhile
    ::close(fd);
}

}  // namespace
}  // namespace vaultmix::testing
