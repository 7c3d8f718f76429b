// vaultmix-sweep end to end: the real binary in scratch directories, its
// rows checked against the real vaultmix run on a deck written from each.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <set>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/run_helpers.hpp"
#include "model/mixstate.hpp"
#include "model/outside_model.hpp"
#include "model/search.hpp"
#include "report/layouts.hpp"
#include "report/memory_sink.hpp"
#include "report/write_layout.hpp"
#include "run/channels.hpp"
#include "run/outside_warnings.hpp"
#include "run/startup.hpp"
#include "sweep/summary.hpp"
#include "version.hpp"

namespace vaultmix::testing {
namespace {

using vaultmix::sweep::wilks_rank;

const char* const SWEEP = VAULTMIX_SWEEP_BINARY;

struct SweepRun {
    int status = -1;  // exit status, -1 when killed
    std::string out, err;
    long max_rss_kib = 0;  // peak resident memory
};

// Runs vaultmix-sweep with `args` in `dir`; `path` replaces PATH when given.
SweepRun sweep(const TempDir& dir, const std::vector<std::string>& args, const char* path = nullptr) {
    const std::string out = dir.file(".sweep.out"), err = dir.file(".sweep.err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(e, 2);
        if (path != nullptr) ::setenv("PATH", path, 1);
        std::vector<char*> argv{const_cast<char*>(SWEEP)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(SWEEP, argv.data());
        ::_exit(127);
    }
    struct rusage usage {};
    const int st = wait_for_exit(pid, usage, "vaultmix-sweep");
    SweepRun r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.max_rss_kib = usage.ru_maxrss;
    r.out = read_file(out);
    r.err = read_file(err);
    ::unlink(out.c_str());
    ::unlink(err.c_str());
    return r;
}

std::vector<std::vector<std::string>> csv_rows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(csv);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = line.find(',', start);
            cells.push_back(line.substr(start, comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

double number(const std::string& s) {
    double x = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), x);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == s.data() + s.size()) << "'" << s << "'";
    return x;
}

std::string final_block(double TFIN, double PTFIN, double PVFIN, double PAFIN) {
    MemorySink sink;
    write_layout(sink, CONSOLE_CHANNEL, FMT_FINAL_STATE, {TFIN, PTFIN, PVFIN, PAFIN});
    return sink.bytes(CONSOLE_CHANNEL);
}

// Every row of the CSV against vaultmix run on a deck of its seven values
// as written, with the row's property set (the exit status and console
// bytes; the default run for fits rows), and against the start-up
// and search of the run sequence on a recording sink (every figure to the
// bit). Adds the endings seen to `endings`.
void check_rows_against_vaultmix(const std::string& csv, std::set<std::string>& endings) {
    const auto rows = csv_rows(csv);
    EXPECT_GE(rows.size(), 2u);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const auto& c = rows[k];
        SCOPED_TRACE("row " + std::to_string(k) + ": " + c[0] + " " + c[1] + " " + c[2] + " " + c[3] +
                     " / " + c[4] + " " + c[5] + " " + c[6]);
        ASSERT_EQ(c.size(), 16u);
        endings.insert(c[7]);
        PropertySet set = PropertySet::fits;
        ASSERT_TRUE(parse_property_set(c[15], set)) << c[15];

        TempDir dir;
        dir.write("vaultmix.dat", deck(c[0] + " " + c[1] + " " + c[2] + " " + c[3], c[4] + " " + c[5] + " " + c[6]));
        RunOptions options;
        if (set != PropertySet::fits) {
            options.arguments = {"--properties", c[15]};
        }
        const RunResult run = run_vaultmix(dir.path(), options);
        const std::string console = run.out;
        const int passes = static_cast<int>(number(c[8]));
        std::size_t iter_lines = 0;
        for (std::size_t at = console.find(" Iter = "); at != std::string::npos; at = console.find(" Iter = ", at + 1)) {
            ++iter_lines;
        }
        EXPECT_EQ(iter_lines, static_cast<std::size_t>(passes));
        if (c[7] == "converged") {
            // Status 3 marks a converged result outside the model.
            EXPECT_TRUE(run.exit_status == 0 || (run.exit_status == 3 && c[14] == "no")) << run.exit_status;
        } else if (c[7] == "no_root") {
            EXPECT_EQ(run.exit_status, 1);
            EXPECT_EQ(c[9] + c[10] + c[11] + c[12] + c[13] + c[14], "") << "no final state";
        } else {
            EXPECT_EQ(c[7], "not_converged");
            EXPECT_EQ(run.exit_status, 2);
            EXPECT_EQ(passes, 1000);
        }
        if (c[7] != "no_root") {
            const std::string block = final_block(number(c[9]), number(c[10]), number(c[11]), number(c[12]));
            ASSERT_GE(console.size(), block.size());
            EXPECT_EQ(console.substr(console.size() - block.size()), block);
        }

        // The run sequence's own path, every report line edited.
        const DeckValues d{number(c[0]), number(c[1]), number(c[2]), number(c[3]),
                           number(c[4]), number(c[5]), number(c[6])};
        MemorySink sink;
        MixState state;
        state.properties = set;
        const double RAIR = start_up(sink, d, state);
        const SearchResult r = search_equilibrium(sink, state, RAIR);
        EXPECT_EQ(sink.bytes(REPORT_CHANNEL), read_file(dir.file("vaultmix.out")));
        EXPECT_EQ(r.passes, passes);
        if (c[7] != "no_root") {
            EXPECT_EQ(number(c[9]), r.TFIN);
            EXPECT_EQ(number(c[10]), r.PTFIN);
            EXPECT_EQ(number(c[11]), r.PVFIN);
            EXPECT_EQ(number(c[12]), r.PAFIN);
            EXPECT_EQ(number(c[13]), state.XQUAL);
            EXPECT_EQ(c[14], check_run(d, state, r).any() ? "no" : "yes");
        }
    }
}

const std::string BASE = deck("50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 6.9E5");
// A deck whose liquid does not fit in the volume: converged, outside the model.
const std::string OVERFILLED = deck("10. 101300. 30. 273.15", "1000. 0.0009 4.0E5");

TEST(SweepRows, EqualVaultmixOnGridDecks) {
    TempDir dir;
    dir.write("base.dat", BASE);
    dir.write("overfilled.dat", OVERFILLED);
    std::set<std::string> endings;
    // 6.8E5 on the base deck never converges; 5000 m3 of the hot liquid
    // separates no root; the log grid gives long shortest forms.
    const SweepRun grid = sweep(dir, {"base.dat", "UPS=6.8E5,6.9E5,1.25e6", "VPS=300,5000"});
    ASSERT_EQ(grid.status, 0) << grid.err;
    EXPECT_EQ(grid.err, "");
    EXPECT_EQ(csv_rows(grid.out).size(), 1u + 6u);
    check_rows_against_vaultmix(grid.out, endings);
    const SweepRun log = sweep(dir, {"base.dat", "VPS=0.7:1300:5:log"});
    ASSERT_EQ(log.status, 0) << log.err;
    check_rows_against_vaultmix(log.out, endings);
    const SweepRun outside = sweep(dir, {"overfilled.dat", "UPS=1e5,4e5", "--threads", "1"});
    ASSERT_EQ(outside.status, 0) << outside.err;
    EXPECT_NE(outside.out.find(",no,fits\n"), std::string::npos) << "a case outside the model";
    check_rows_against_vaultmix(outside.out, endings);
    EXPECT_EQ(endings, (std::set<std::string>{"converged", "no_root", "not_converged"}));
}

// Under IF97: the dry containment's releases across the fits' band below
// 100 degrees C and past 200 degrees C all converge, each row as vaultmix
// --properties if97 gives it; the study names its property set once.
TEST(SweepRows, EqualVaultmixUnderIf97) {
    TempDir dir;
    dir.write("dry.dat", deck("51000 101300 26.85 273.15", "84.4 1.6824E-3 1603802"));
    const SweepRun run = sweep(dir, {"--properties", "if97", "dry.dat", "VPS=84.4,91.2,5000"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "vaultmix-sweep: note: saturated-water properties from IAPWS-IF97 (--properties if97), "
                       "valid from 0.01 to 350 degrees C\n");
    const auto rows = csv_rows(run.out);
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k][7], "converged");
        EXPECT_EQ(rows[k].back(), "if97");
    }
    std::set<std::string> endings;
    check_rows_against_vaultmix(run.out, endings);
    EXPECT_EQ(sweep(dir, {"--properties", "steam", "dry.dat", "VPS=1"}).status, 4);
}

TEST(SweepRows, EqualVaultmixOnRandomDecks) {
    TempDir dir;
    dir.write("base.dat", BASE);
    const SweepRun mc = sweep(dir, {"--samples", "24", "--seed", "2024", "base.dat", "VPS=uniform:1:1500",
                               "TCONT=normal:30:12", "UPS=uniform:4e5:1.6e6", "VCONT=normal:40000:8000"});
    ASSERT_EQ(mc.status, 0) << mc.err;
    std::set<std::string> endings;
    check_rows_against_vaultmix(mc.out, endings);
}

TEST(SweepArguments, UsageErrorsExitFourNamingTheArgument) {
    TempDir dir;
    dir.write("base.dat", BASE);
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, "missing DECK"},
        {{"base.dat"}, "missing VAR=VALUES"},
        {{"base.dat", "VOLUME=1:2:3"}, "'VOLUME=1:2:3'"},
        {{"base.dat", "VPS"}, "'VPS'"},
        {{"base.dat", "VPS=1:2:x"}, "'VPS=1:2:x': N is not a count"},
        {{"base.dat", "VPS=1,2", "VPS=3"}, "VPS is varied twice"},
        {{"base.dat", "VPS=1", "UPS=2", "TCONT=3"}, "'TCONT=3': a grid study varies one or two"},
        {{"base.dat", "VPS=uniform:1:2"}, "needs --samples"},
        {{"base.dat", "VPS=1:2:1"}, "'VPS=1:2:1': N is 1 but FROM and TO differ"},
        {{"base.dat", "VPS=+-1"}, "'VPS=+-1': not a number"},
        {{"--seed", "5", "base.dat", "VPS=1"}, "'--seed 5': a seed needs --samples"},
        {{"--plot", "x.svg'\nsystem('touch pwned')\n#", "base.dat", "VPS=1"}, "control character"},
        {{"--samples", "10", "base.dat", "VPS=1:2:3"}, "'VPS=1:2:3': expected uniform:A:B"},
        {{"--threads", "0", "base.dat", "VPS=1"}, "'--threads 0'"},
        {{"--bogus", "base.dat", "VPS=1"}, "'--bogus'"},
        // Arguments are checked before the deck is read.
        {{"missing.dat", "VPS=oops"}, "'VPS=oops'"},
    };
    for (const auto& [args, why] : cases) {
        const SweepRun r = sweep(dir, args);
        EXPECT_EQ(r.status, 4) << why;
        EXPECT_NE(r.err.find(std::string("vaultmix-sweep: usage error: ")), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(why), std::string::npos) << "expected '" << why << "' in: " << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// The diagnostic and its status are vaultmix's, and so is the line before it
// that points at the fault, under the sweep's name.
TEST(SweepDeck, BadDeckGivesVaultmixDiagnostic) {
    const std::pair<const char*, std::string> decks[] = {
        {"empty", ""},
        {"truncated", "title\n50000.0 1.01E5 30.0\n"},
        {"syntax", deck("50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 6.9E5x")},
        {"conversion", deck("50000.0 1.01E5 30.0 273.15", "300.0 1E5.0 6.9E5")},
        {"value longer than the reader holds",
         deck("1" + std::string(DECK_LINE_LIMIT + 16, '0') + " 1.01E5 30.0 273.15", "300.0 1.3E-3 6.9E5")},
    };
    for (const auto& [name, text] : decks) {
        TempDir dir;
        dir.write("vaultmix.dat", text);
        const RunResult reference = run_vaultmix(dir.path());
        ASSERT_GE(reference.exit_status, 9) << name;
        const std::vector<std::string> reference_err = crlf_lines(reference.err);
        ASSERT_GE(reference_err.size(), 1u) << name;
        ASSERT_EQ(reference_err[0].rfind("vaultmix: vaultmix.dat ", 0), 0u) << reference.err;
        const SweepRun r = sweep(dir, {"vaultmix.dat", "VPS=1,2"});
        EXPECT_EQ(r.status, reference.exit_status) << name;
        const std::string locator = "vaultmix-sweep: " + reference_err[0].substr(10) + "\n";
        EXPECT_EQ(first_line(r.err), locator) << name;
        const std::string diagnostic = r.err.substr(first_line(r.err).size());
        const std::string line = "vaultmix-sweep: severe (" + std::to_string(reference.exit_status) + "): ";
        EXPECT_EQ(diagnostic.rfind(line, 0), 0u) << name << ": " << r.err;
        EXPECT_NE(diagnostic.find(", unit 5, file " + dir.file("vaultmix.dat")), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << name;
    }
}

// The locator names the deck as the command line gave it.
TEST(SweepDeck, LocatorNamesTheDeckAsGiven) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("decks").c_str(), 0755), 0);
    dir.write("decks/base.dat", deck("50000.0 1.01E5 30.0 273.15", "300.0 1.0E5.0 1.25E6"));
    const SweepRun r = sweep(dir, {"decks/base.dat", "VPS=1"});
    EXPECT_EQ(r.status, 59);
    EXPECT_EQ(first_line(r.err), "vaultmix-sweep: decks/base.dat line 4: \"1.0E5.0\" is not a number (VSPPS)\n");
}

TEST(SweepDeck, MissingDeckIsNotCreated) {
    TempDir dir;
    const SweepRun r = sweep(dir, {"nothing.dat", "VPS=1"});
    EXPECT_EQ(r.status, 29);
    EXPECT_NE(r.err.find("severe (29): file not found, unit 5, file " + dir.file("nothing.dat")),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(dir.exists("nothing.dat"));
}

// Blanks and a title line beyond what the reader holds of a line are read
// on, as vaultmix reads them: the rows equal those of the plain deck.
TEST(SweepDeck, LongLinesReadAsThePlainDeck) {
    TempDir dir;
    const std::string values = "50000.0 1.01E5 30.0 273.15";
    dir.write("plain.dat", deck(values, "300.0 1.3E-3 1.25E6"));
    dir.write("long.dat", std::string(DECK_LINE_LIMIT + 5, 'T') + "\n" + std::string(DECK_LINE_LIMIT + 7, ' ') +
                              values + "\r\nP\n300.0 1.3E-3\t" + std::string(DECK_LINE_LIMIT, ' ') + "1.25E6\r\n");
    const SweepRun plain = sweep(dir, {"plain.dat", "VPS=100,300"});
    const SweepRun long_lines = sweep(dir, {"long.dat", "VPS=100,300"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(long_lines.status, 0) << long_lines.err;
    EXPECT_EQ(long_lines.out, plain.out);
}

// A deck of 512 MiB without a line end (sparse: NUL bytes) is read in
// bounded memory: its first line is the title, then the deck ends.
TEST(SweepDeck, HugeDeckWithoutLineEndsReadInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime takes far more memory than the program";
#endif
    TempDir dir;
    const int fd = ::open(dir.file("huge.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 512L << 20), 0);
    ::close(fd);
    const SweepRun r = sweep(dir, {"huge.dat", "VPS=1"});
    EXPECT_EQ(r.status, 24) << r.err;
    EXPECT_LT(r.max_rss_kib, 16 * 1024);
}

TEST(SweepDeck, DirectoryAsDeckGivesVaultmixStatus) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("vaultmix.dat").c_str(), 0755), 0);
    const RunResult reference = run_vaultmix(dir.path());
    const SweepRun r = sweep(dir, {"vaultmix.dat", "VPS=1"});
    EXPECT_EQ(r.status, reference.exit_status);
    EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;
}

TEST(SweepStudy, PartsJoinedEqualTheWhole) {
    TempDir dir;
    dir.write("base.dat", BASE);
    const std::vector<std::vector<std::string>> studies = {
        {"base.dat", "VPS=10:1000:7", "TCONT=10,20,30,40,50"},
        {"--samples", "61", "--seed", "5", "base.dat", "VPS=uniform:10:1000"},
    };
    for (const auto& study : studies) {
        const SweepRun whole = sweep(dir, study);
        ASSERT_EQ(whole.status, 0) << whole.err;
        for (int n : {3, 7, 40}) {
            std::string joined;
            for (int k = 1; k <= n; ++k) {
                std::vector<std::string> args = study;
                args.insert(args.begin(), {"--part", std::to_string(k) + "/" + std::to_string(n)});
                const SweepRun part = sweep(dir, args);
                ASSERT_EQ(part.status, 0) << part.err;
                joined += part.out;
            }
            EXPECT_EQ(joined, whole.out) << n << " parts of " << study.back();
        }
    }
}

TEST(SweepStudy, MonteCarloSameForEveryThreadCount) {
    TempDir dir;
    dir.write("base.dat", BASE);
    const std::vector<std::string> study = {"--samples", "3000", "--seed", "77", "base.dat",
                                            "VPS=uniform:10:1500", "TCONT=normal:30:8"};
    std::vector<std::string> one = study;
    one.insert(one.begin(), {"--threads", "1"});
    const SweepRun first = sweep(dir, one);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(csv_rows(first.out).size(), 3001u);
    EXPECT_NE(first.err.find("95/95 upper bound of PTFIN"), std::string::npos) << first.err;
    for (const char* threads : {"2", "5", "16"}) {
        std::vector<std::string> args = study;
        args.insert(args.begin(), {"--threads", threads});
        const SweepRun r = sweep(dir, args);
        EXPECT_EQ(r.out, first.out) << threads << " threads";
        EXPECT_EQ(r.err, first.err) << threads << " threads";
    }
    std::vector<std::string> reseeded = one;
    reseeded[4] = "78";
    EXPECT_NE(sweep(dir, reseeded).out, first.out);
}

TEST(SweepStudy, SummaryBoundIsTheLargestOfFiftyNine) {
    TempDir dir;
    dir.write("hot.dat", deck("50000.0 1.01E5 30.0 273.15", "300.0 1.6824E-3 1.6E6"));
    const SweepRun r = sweep(dir, {"--samples", "59", "--seed", "1", "hot.dat", "VPS=uniform:100:1000"});
    ASSERT_EQ(r.status, 0) << r.err;
    double largest = 0.0;
    std::string largest_text;
    const auto rows = csv_rows(r.out);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k][7], "converged");
        if (number(rows[k][10]) > largest) {
            largest = number(rows[k][10]);
            largest_text = rows[k][10];
        }
    }
    EXPECT_NE(r.err.find("95/95 upper bound of PTFIN " + largest_text + " Pa (the 1st largest of 59"),
              std::string::npos)
        << r.err;
    const SweepRun few = sweep(dir, {"--samples", "58", "hot.dat", "VPS=uniform:100:1000"});
    EXPECT_NE(few.err.find("cannot be given: 58 cases"), std::string::npos) << few.err;
}

// Cases without a final pressure inside the model rank above every converged
// value: the bound is the (r - failed)-th largest converged value, or none
// when the rank falls on a failed case. The hot release separates no root
// for the largest volumes (4 and 5 of 200 cases; Wilks' rank for 200 is 5).
TEST(SweepStudy, SummaryBoundCountsFailedCasesAsLargest) {
    TempDir dir;
    dir.write("deck.dat", deck("50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 1.25E6"));
    ASSERT_EQ(wilks_rank(200), 5u);
    for (const char* high : {"2260", "2280"}) {
        const SweepRun r = sweep(dir, {"--samples", "200", "--seed", "11", "deck.dat",
                                       std::string("VPS=uniform:100:") + high});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::pair<double, std::string>> in_model;
        const auto rows = csv_rows(r.out);
        for (std::size_t k = 1; k < rows.size(); ++k) {
            if (rows[k][7] == "converged" && rows[k][14] == "yes") {
                in_model.emplace_back(number(rows[k][10]), rows[k][10]);
            }
        }
        std::sort(in_model.rbegin(), in_model.rend());
        const std::size_t failed = 200 - in_model.size();
        ASSERT_GE(failed, 4u) << high << ": the study should have failed cases";
        if (failed < 5) {
            EXPECT_NE(r.err.find("95/95 upper bound of PTFIN " + in_model[5 - failed - 1].second +
                                 " Pa (the 5th largest of 200 cases, Wilks; the " + std::to_string(failed) +
                                 " without a final pressure inside the model"),
                      std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find("95/95 upper bound of PTFIN cannot be given: it is the 5th largest of 200 "
                                 "cases, and " + std::to_string(failed) + " of them"),
                      std::string::npos) << r.err;
        }
        EXPECT_NE(r.err.find("PTFIN over the " + std::to_string(in_model.size()) +
                             " converged cases inside the model: min " + in_model.back().second),
                  std::string::npos) << r.err;
    }
}

TEST(SweepStudy, TooManyCasesToSummariseFailUpFront) {
    TempDir dir;
    dir.write("base.dat", BASE);
    const SweepRun r = sweep(dir, {"--samples", "1000000000", "base.dat", "VPS=uniform:1:2"});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("usage error: '--samples 1000000000': the summary keeps"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // A slice small enough to summarise runs.
    const SweepRun part = sweep(dir, {"--samples", "1000000000", "--part", "1/100000", "base.dat",
                                      "VPS=uniform:1:2"});
    EXPECT_EQ(part.status, 0) << part.err;
    EXPECT_EQ(csv_rows(part.out).size(), 1u + 10000u);
}

TEST(SweepOutput, FileOptionAndHeader) {
    TempDir dir;
    dir.write("base.dat", BASE);
    const SweepRun r = sweep(dir, {"-o", "study.csv", "base.dat", "VPS=300"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string csv = dir.read("study.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n') + 1),
              "VCONT,PCONT,TCONT,TREFK,VPS,VSPPS,UPS,ending,passes,TFIN,PTFIN,PVFIN,PAFIN,XQUAL,physical,properties\n");
    EXPECT_EQ(csv_rows(csv).size(), 2u);
}

bool has_gnuplot() { return std::system("command -v gnuplot >/dev/null 2>&1") == 0; }

TEST(SweepPlot, SvgMadeAndWellFormed) {
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3 to parse the SVG";
    TempDir dir;
    dir.write("base.dat", BASE);
    dir.write("overfilled.dat", OVERFILLED);
    const SweepRun r = sweep(dir, {"--plot", "study.svg", "base.dat", "VPS=1:3000:30:log", "TCONT=10,30"});
    ASSERT_EQ(r.status, 0) << r.err;
    const SweepRun o = sweep(dir, {"--plot", "outside.svg", "overfilled.dat", "UPS=1e5:8e5:8"});
    ASSERT_EQ(o.status, 0) << o.err;
    for (const char* svg : {"study.svg", "outside.svg"}) {
        const std::string check = "/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as E; "
                                  "r = E.parse(sys.argv[1]).getroot(); "
                                  "sys.exit(0 if r.tag.endswith(\"svg\") else 1)' " + dir.file(svg);
        EXPECT_EQ(std::system(check.c_str()), 0) << svg;
    }
    const std::string text = dir.read("study.svg");
    for (const char* label : {"VPS (m3)", "final pressure PTFIN (MPa)", "final temperature TFIN",
                              "TCONT = 10", "TCONT = 30", "outside the model"}) {
        EXPECT_NE(text.find(label), std::string::npos) << label;
    }
}

TEST(SweepPlot, WithoutGnuplotTheCsvIsStillWritten) {
    TempDir dir;
    dir.write("base.dat", BASE);
    const SweepRun with = sweep(dir, {"base.dat", "VPS=10:100:4"});
    const SweepRun r = sweep(dir, {"--plot", "study.svg", "base.dat", "VPS=10:100:4"}, dir.path().c_str());
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("gnuplot not found"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, with.out);
    EXPECT_FALSE(dir.exists("study.svg"));
}

// A plot file that cannot be written: status 5, the CSV whole and alone on
// standard output. A name starting with '|' is a file, not a command.
TEST(SweepPlot, FailedPlotHasItsOwnStatusAndNamesAreFiles) {
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    TempDir dir;
    dir.write("base.dat", BASE);
    const SweepRun with = sweep(dir, {"base.dat", "VPS=10:100:4"});
    const SweepRun r = sweep(dir, {"--plot", "no/such/dir/study.svg", "base.dat", "VPS=10:100:4"});
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.out, with.out);
    EXPECT_NE(r.err.find("vaultmix-sweep: gnuplot failed"), std::string::npos) << r.err;
    const SweepRun piped = sweep(dir, {"--plot", "|touch pwned", "base.dat", "VPS=10:100:4"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_FALSE(dir.exists("pwned"));
    EXPECT_NE(dir.read("|touch pwned").find("<svg"), std::string::npos);
}

TEST(SweepOutput, VersionHelpAndAClosedPipe) {
    TempDir dir;
    dir.write("base.dat", BASE);
    const SweepRun version = sweep(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("vaultmix-sweep ") + vaultmix::VERSION + "\n");
    EXPECT_EQ(version.err, "");
    const SweepRun help = sweep(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: vaultmix-sweep ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    // A reader that stops after the header: a quiet end, status 0.
    const std::string command = "cd '" + dir.path() + "' && ( '" + SWEEP +
                                "' base.dat VPS=1:3000:1000000 2>err; echo $? >status ) | head -1 >out";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(dir.read("out"), "VCONT,PCONT,TCONT,TREFK,VPS,VSPPS,UPS,ending,passes,TFIN,PTFIN,PVFIN,PAFIN,XQUAL,physical,properties\n");
    EXPECT_EQ(dir.read("status"), "0\n");
    EXPECT_EQ(dir.read("err"), "");
}

}  // namespace
}  // namespace vaultmix::testing

namespace vaultmix::testing {
namespace {

// The footer shows the version --version prints.
TEST(SweepManual, FooterShowsTheVersion) {
    if (std::system("command -v groff >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "groff is not installed (Debian package groff-base)";
    }
    TempDir dir;
    const std::string page = std::string(VAULTMIX_SOURCE_DIR) + "/man/vaultmix-sweep.1";
    const std::string command = "groff -man -Tutf8 -P-cbou '" + page + "' >'" + dir.file("page") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string text = dir.read("page");
    const std::size_t last = text.find_last_not_of("\n");
    const std::size_t start = text.rfind('\n', last) + 1;
    const std::string footer = text.substr(start, last + 1 - start);
    EXPECT_EQ(footer.rfind(std::string("vaultmix ") + vaultmix::VERSION + " ", 0), 0u) << "footer: " << footer;
    EXPECT_NE(text.find(std::string("\"vaultmix-sweep ") + vaultmix::VERSION + "\""), std::string::npos)
        << "the OPTIONS text shows what --version prints";
}

TEST(SweepManual, RendersWithoutWarningsAndNamesEveryOption) {
    if (std::system("command -v groff >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "groff is not installed (Debian package groff-base)";
    }
    TempDir dir;
    const std::string page = std::string(VAULTMIX_SOURCE_DIR) + "/man/vaultmix-sweep.1";
    const std::string command = "groff -man -Tutf8 -ww -P-cbou '" + page + "' >'" + dir.file("page") + "' 2>'" +
                                dir.file("warnings") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(dir.read("warnings"), "");
    const std::string text = dir.read("page");
    for (const char* word : {"SYNOPSIS", "EXIT STATUS", "--threads", "--samples", "--seed", "--part",
                             "--plot", "--output", "--properties", "uniform:", "normal:", ":log", "Wilks",
                             "--solve", "--target", "--within"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace vaultmix::testing


namespace vaultmix::testing {
namespace {

// A long study on a terminal shows its progress line; the test reads the
// terminal until the line appears, then stops the study.
TEST(SweepProgress, ShownOnATerminalForALongStudy) {
    TempDir dir;
    dir.write("base.dat", BASE);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0) << "no pseudo-terminal";
    if (pid == 0) {
        // Standard output away from the terminal; standard error stays on it.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
        ::execl(SWEEP, SWEEP, "base.dat", "VPS=10:1500:1000000", "TCONT=10:60:1000000", nullptr);
        ::_exit(127);
    }
    std::string seen;
    bool shown = false;
    char buf[4096];
    const Deadline deadline;
    while (!shown && !deadline.passed()) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, deadline.left_ms()) <= 0) continue;
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;  // the study ended (it should not, with 10^12 cases)
        seen.append(buf, static_cast<std::size_t>(n));
        shown = seen.find(" of 1000000000000 cases (") != std::string::npos;
    }
    ::kill(pid, SIGTERM);
    struct rusage usage {};
    wait_for_exit(pid, usage, "vaultmix-sweep after SIGTERM");
    ::close(master);
    EXPECT_TRUE(shown) << "no progress line on the terminal (waited at most " << WAIT_BOUND_SECONDS << " s): " << seen;
    EXPECT_EQ(seen.rfind("\rvaultmix-sweep: ", 0), 0u) << seen;
}

}  // namespace
}  // namespace vaultmix::testing
