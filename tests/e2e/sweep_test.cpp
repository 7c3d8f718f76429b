// vaultmix-sweep end to end: the real binary in scratch directories, its
// rows checked against the real vaultmix run on a deck written from each.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <grp.h>
#include <sys/file.h>
#include <sys/inotify.h>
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
#include "report/report_observer.hpp"
#include "run/channels.hpp"
#include "run/deck_reader.hpp"
#include "run/outside_warnings.hpp"
#include "run/plausibility.hpp"
#include "run/startup.hpp"
#include "sweep/case_run.hpp"
#include "sweep/figures.hpp"
#include "sweep/summary.hpp"
#include "support/matching.hpp"
#include "version.hpp"

namespace vaultmix::testing {
namespace {

using vaultmix::sweep::wilks_rank;

// The binary under test, used both as execv's path and, single-quoted, inside the shell commands
// below.
const char* const SWEEP = VAULTMIX_SWEEP_BINARY;

struct SweepRun {
    // Set from WEXITSTATUS only when the child exited; a child ended by a signal keeps -1.
    int status = -1;  // exit status, -1 when killed
    std::string out, err;
    // ru_maxrss from the child's rusage; on Linux the kernel reports it in kilobytes.
    long max_rss_kib = 0;  // peak resident memory
};

// Runs vaultmix-sweep with `args` in `dir`; `path` replaces PATH when given,
// `setup` runs in the child just before the program.
SweepRun sweep(const TempDir& dir, const std::vector<std::string>& args, const char* path = nullptr,
               const std::function<void()>& setup = {}) {
    // Output goes to files rather than pipes: the parent reads nothing until the child has exited,
    // and a pipe left unread that long would fill and block a child writing a large CSV.
    const std::string out = dir.file(".sweep.out"), err = dir.file(".sweep.err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // _exit rather than exit, so the forked copy of the test process runs no atexit handlers
        // and flushes none of its buffers; 126 and 127 tell a failed chdir from a failed exec.
        if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // PATH changes only what the sweep looks up itself, for example gnuplot; execv takes a
        // path and does not search PATH, so the binary is still found.
        if (path != nullptr) ::setenv("PATH", path, 1);
        // Runs after the redirections and chdir and just before execv, so the limits, signal
        // dispositions or closed descriptors it sets are inherited by the program.
        if (setup) setup();
        // execv takes non-const char pointers; the strings it points into stay alive in the child
        // until the exec replaces it.
        std::vector<char*> argv{const_cast<char*>(SWEEP)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(SWEEP, argv.data());
        ::_exit(127);
    }
    struct rusage usage {};
    // Waits for the child and fills usage with its resource figures, max_rss_kib among them.
    const int st = wait_for_exit(pid, usage, "vaultmix-sweep");
    SweepRun r;
    // WEXITSTATUS is only meaningful when WIFEXITED holds, so a run killed by a signal reads as
    // -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.max_rss_kib = usage.ru_maxrss;
    r.out = read_file(out);
    r.err = read_file(err);
    ::unlink(out.c_str());
    ::unlink(err.c_str());
    return r;
}

// The console bytes of the final-state layout for the four figures, to compare with the tail of
// vaultmix's console.
std::string final_block(double TFIN, double PTFIN, double PVFIN, double PAFIN) {
    MemorySink sink;
    write_layout(sink, CONSOLE_CHANNEL, FMT_FINAL_STATE, {TFIN, PTFIN, PVFIN, PAFIN});
    return sink.bytes(CONSOLE_CHANNEL);
}

// CSV row `c`, on the property set `set`, against the start-up and search
// of the run sequence on a recording sink: every figure to the bit, and the
// report lines against vaultmix's `report` byte for byte.
void check_row_against_run_sequence(const std::vector<std::string>& c, PropertySet set, const std::string& report) {
    // Columns 0 to 6 are VCONT, PCONT, TCONT, TREFK, VPS, VSPPS and UPS, the header's order.
    const DeckValues d{number(c[0]), number(c[1]), number(c[2]), number(c[3]),
                       number(c[4]), number(c[5]), number(c[6])};
    MemorySink sink;
    MixState state;
    // The property set is set before start_up so that the initial blocks and the search both use
    // the row's set.
    state.properties = set;
    const double RAIR = start_up(sink, d, state);
    ReportObserver observer(sink);
    const SearchResult r = search_equilibrium(observer, state, RAIR);
    EXPECT_EQ(sink.bytes(REPORT_CHANNEL), report);
    // Column 8 is the pass count, compared as a whole number with the search's own count.
    EXPECT_EQ(r.passes, static_cast<int>(number(c[8])));
    // A no_root row has empty figure columns, so only rows with a final state compare their
    // figures.
    if (c[7] != "no_root") {
        // EXPECT_EQ on doubles: the CSV's text must parse back to the searched value bit for bit.
        EXPECT_EQ(number(c[9]), r.TFIN);
        EXPECT_EQ(number(c[10]), r.PTFIN);
        EXPECT_EQ(number(c[11]), r.PVFIN);
        EXPECT_EQ(number(c[12]), r.PAFIN);
        EXPECT_EQ(number(c[13]), r.XQUAL);
        // Yes only for a real result: converged inside the model, from a
        // deck without slips.
        ReleaseVerdict release;
        // The physical column is "yes" only when all three hold: the search converged, check_run
        // reports no finding, and slip_mask is zero; any one failing makes it "no".
        EXPECT_EQ(c[14], c[7] == "converged" && !check_run(d, state, r).any() && slip_mask(d, release) == 0 ? "yes"
                                                                                                           : "no");
    }
}

// Every row of the CSV against vaultmix run on a deck of its seven values
// as written, with the row's property set (the exit status and console
// bytes; the default run for fits rows), and against the start-up
// and search of the run sequence on a recording sink (every figure to the
// bit). Adds the endings seen to `endings`.
void check_rows_against_vaultmix(const std::string& csv, std::set<std::string>& endings) {
    // Row 0 is the header; every following row is one case.
    const auto rows = csv_rows(csv);
    EXPECT_GE(rows.size(), 2u);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const auto& c = rows[k];
        SCOPED_TRACE("row " + std::to_string(k) + ": " + c[0] + " " + c[1] + " " + c[2] + " " + c[3] +
                     " / " + c[4] + " " + c[5] + " " + c[6]);
        // A plain study's row has 19 columns; a solve's has 21 and a case file's 15, so those
        // would stop here.
        ASSERT_EQ(c.size(), 19u);
        EXPECT_EQ(c[15], std::to_string(k - 1)) << "the case's index";
        EXPECT_EQ(c[16], std::to_string(rows.size() - 1)) << "the study's case count";
        endings.insert(c[7]);
        PropertySet set = PropertySet::fits;
        // parse_property_set turns column 18 into the set; fits stays the default until it
        // succeeds.
        ASSERT_TRUE(parse_property_set(c[18], set)) << c[18];

        TempDir dir;
        // The deck is written from the row's own strings, so vaultmix reads the same text the CSV
        // holds.
        dir.write("vaultmix.dat", deck(c[0] + " " + c[1] + " " + c[2] + " " + c[3], c[4] + " " + c[5] + " " + c[6]));
        RunOptions options;
        // Fits rows run vaultmix with no option at all, the default run; any other set is named
        // with --properties.
        if (set != PropertySet::fits) {
            options.arguments = {"--properties", c[18]};
        }
        const RunResult run = run_vaultmix(dir.path(), options);
        const std::string console = run.out;
        const int passes = static_cast<int>(number(c[8]));
        std::size_t iter_lines = 0;
        // Each pass writes one " Iter = " line on the console; searching on from at + 1 counts
        // every occurrence once.
        for (std::size_t at = console.find(" Iter = "); at != std::string::npos; at = console.find(" Iter = ", at + 1)) {
            ++iter_lines;
        }
        // The console's pass lines must number exactly the row's passes column.
        EXPECT_EQ(iter_lines, static_cast<std::size_t>(passes));
        if (c[7] == "converged") {
            // Status 3 marks a converged result outside the model.
            EXPECT_TRUE(run.exit_status == 0 || (run.exit_status == 3 && c[14] == "no")) << run.exit_status;
        } else if (c[7] == "no_root") {
            EXPECT_EQ(run.exit_status, 1);
            // No final state: the six columns from TFIN to physical are all empty.
            EXPECT_EQ(c[9] + c[10] + c[11] + c[12] + c[13] + c[14], "") << "no final state";
        } else {
            // Any other ending must be not_converged, with status 2 and the full 1000 passes.
            EXPECT_EQ(c[7], "not_converged");
            EXPECT_EQ(run.exit_status, 2);
            EXPECT_EQ(passes, 1000);
        }
        if (c[7] != "no_root") {
            // Every row with a final state, unconverged ones included, must end vaultmix's console
            // with the final-state block built from its four figures.
            const std::string block = final_block(number(c[9]), number(c[10]), number(c[11]), number(c[12]));
            ASSERT_GE(console.size(), block.size());
            EXPECT_EQ(console.substr(console.size() - block.size()), block);
        }

        // The run sequence's own path, every report line edited.
        check_row_against_run_sequence(c, set, read_file(dir.file("vaultmix.out")));
    }
}

// A containment of 50,000 m3 at 1.01E5 Pa and 30 degrees C, with 300 m3 released; the tests below
// vary it through grid operands.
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
    EXPECT_EQ(first_line(grid.err),
              "vaultmix-sweep: 6 cases: 4 converged (0 of them outside the model), 1 no_root, 1 not_converged\n");
    EXPECT_EQ(csv_rows(grid.out).size(), 1u + 6u);
    check_rows_against_vaultmix(grid.out, endings);
    // A log grid of five VPS values from 0.7 to 1300 m3, whose values print with long shortest
    // forms.
    const SweepRun log = sweep(dir, {"base.dat", "VPS=0.7:1300:5:log"});
    ASSERT_EQ(log.status, 0) << log.err;
    check_rows_against_vaultmix(log.out, endings);
    // One thread for the overfilled deck, whose rows converge outside the model.
    const SweepRun outside = sweep(dir, {"overfilled.dat", "UPS=1e5,4e5", "--threads", "1"});
    ASSERT_EQ(outside.status, 0) << outside.err;
    EXPECT_NE(outside.out.find(",converged,"), std::string::npos);
    EXPECT_NE(outside.out.find(",no,"), std::string::npos) << "a case outside the model";
    check_rows_against_vaultmix(outside.out, endings);
    // Across the three studies the row checks must have met every ending, so each branch of
    // check_rows_against_vaultmix ran at least once.
    EXPECT_EQ(endings, (std::set<std::string>{"converged", "no_root", "not_converged"}));
}

// Under IF97: the dry containment's releases across the fits' band below
// 100 degrees C and past 200 degrees C all converge, each row as vaultmix
// --properties if97 gives it; the study names its property set once.
TEST(SweepRows, EqualVaultmixUnderIf97) {
    TempDir dir;
    dir.write("dry.dat", deck("51000 101300 26.85 273.15", "84.4 1.6824E-3 1603802"));
    // 84.4 and 91.2 m3 are the ends of the band where the fits' runs stop at 100 degrees C; 5000
    // m3 lies far past it.
    const SweepRun run = sweep(dir, {"--properties", "if97", "dry.dat", "VPS=84.4,91.2,5000"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The note comes first, once; the summary follows it.
    EXPECT_TRUE(run.err.starts_with("vaultmix-sweep: note: saturated-water properties from IAPWS-IF97 "
                                    "(--properties if97), valid from 0.01 to 350 degrees C\nvaultmix-sweep: 3 cases: "))
        << run.err;
    const auto rows = csv_rows(run.out);
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k][7], "converged");
        // The last column, properties, names if97 on every row.
        EXPECT_EQ(rows[k].back(), "if97");
    }
    std::set<std::string> endings;
    check_rows_against_vaultmix(run.out, endings);
    // An unknown property set name is a usage error, status 4.
    EXPECT_EQ(sweep(dir, {"--properties", "steam", "dry.dat", "VPS=1"}).status, 4);
}

TEST(SweepRows, EqualVaultmixOnRandomDecks) {
    TempDir dir;
    dir.write("base.dat", BASE);
    // 24 draws from four distributions under a fixed seed; the truncated normal keeps VCONT
    // between 0 and 80,000 m3.
    const SweepRun mc = sweep(dir, {"--samples", "24", "--seed", "2024", "base.dat", "VPS=uniform:1:1500",
                               "TCONT=normal:30:12", "UPS=uniform:4e5:1.6e6", "VCONT=truncnormal:40000:8000:0:80000"});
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
        {{"--sampling", "lhs", "base.dat", "VPS=1"}, "'--sampling lhs': a sampling needs --samples N"},
        {{"--samples", "9", "--sampling", "cube", "base.dat", "VPS=uniform:1:2"}, "the sampling must be random or lhs"},
        {{"--samples", "9", "base.dat", "VPS=normal:100:20"},
         "'VPS=normal:100:20': normal can draw -71.4335 m3, a negative volume; write truncnormal:100:20:0:B"},
        {{"base.dat", "VPS=choice:1,2"}, "'VPS=choice:1,2': a distribution needs --samples"},
        {{"--threads", "0", "base.dat", "VPS=1"}, "'--threads 0'"},
        {{"--bogus", "base.dat", "VPS=1"}, "usage error: unrecognized option '--bogus'\nusage: "},
        // A mistyped name is named with the one it is close to.
        {{"--propertis=if97", "base.dat", "VPS=1"},
         "usage error: unrecognized option '--propertis=if97'; did you mean '--properties'?\nusage: "},
        {{"--a\x1b[31mb", "base.dat", "VPS=1"}, "usage error: unrecognized option '--a?[31mb'\nusage: "},
        {{"--summarize=yes", "x.csv"}, "usage error: option '--summarize' doesn't allow an argument\nusage: "},
        {{"base.dat", "VCON=1,2"}, "usage error: 'VCON=1,2': VCON is not a variable; did you mean 'VCONT'?\nusage: "},
        {{"--solve", "VCON", "--target", "PTFIN=2e5", "base.dat"},
         "usage error: '--solve VCON': VCON is not a variable; did you mean 'VCONT'?\nusage: "},
        {{"--solve", "VPS", "--target", "TFN=50", "base.dat"},
         "usage error: '--target TFN=50': TFN is not an output; did you mean 'TFIN'?\nusage: "},
        // Arguments are checked before the deck is read.
        {{"missing.dat", "VPS=oops"}, "'VPS=oops'"},
    };
    // Each refusal must exit 4, say "usage error: " under the sweep's name, print the usage line,
    // quote its own reason and write no rows.
    for (const auto& [args, why] : cases) {
        const SweepRun r = sweep(dir, args);
        EXPECT_EQ(r.status, 4) << why;
        EXPECT_NE(r.err.find(std::string("vaultmix-sweep: usage error: ")), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\nusage: vaultmix-sweep "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(why), std::string::npos) << "expected '" << why << "' in: " << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// The diagnostic and its status are vaultmix's, and so is the line before it
// that points at the fault, under the sweep's name.
TEST(SweepDeck, BadDeckGivesVaultmixDiagnostic) {
    // The last deck's first value is a 1 followed by DECK_VALUE_LIMIT + 16 zeros, longer than the
    // reader holds.
    const std::pair<const char*, std::string> decks[] = {
        {"empty", ""},
        {"truncated", "title\n50000.0 1.01E5 30.0\n"},
        {"syntax", deck("50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 6.9E5x")},
        {"conversion", deck("50000.0 1.01E5 30.0 273.15", "300.0 1E5.0 6.9E5")},
        {"value longer than the reader holds",
         deck("1" + std::string(DECK_VALUE_LIMIT + 16, '0') + " 1.01E5 30.0 273.15", "300.0 1.3E-3 6.9E5")},
    };
    for (const auto& [name, text] : decks) {
        TempDir dir;
        dir.write("vaultmix.dat", text);
        const RunResult reference = run_vaultmix(dir.path());
        // vaultmix's deck diagnostics all exit 9 or more; the sweep must exit with the same status
        // vaultmix gives.
        ASSERT_GE(reference.exit_status, 9) << name;
        const std::vector<std::string> reference_err = crlf_lines(reference.err);
        ASSERT_GE(reference_err.size(), 1u) << name;
        // vaultmix's first line points at the fault in vaultmix.dat; the sweep must print the same
        // line under its own name.
        ASSERT_EQ(reference_err[0].rfind("vaultmix: vaultmix.dat ", 0), 0u) << reference.err;
        const SweepRun r = sweep(dir, {"vaultmix.dat", "VPS=1,2"});
        EXPECT_EQ(r.status, reference.exit_status) << name;
        const std::string locator = "vaultmix-sweep: " + reference_err[0].substr(10) + "\n";
        EXPECT_EQ(first_line(r.err), locator) << name;
        const std::string diagnostic = r.err.substr(first_line(r.err).size());
        const std::string line = "vaultmix-sweep: severe (" + std::to_string(reference.exit_status) + "): ";
        EXPECT_EQ(diagnostic.rfind(line, 0), 0u) << name << ": " << r.err;
        // After the locator comes the severe diagnostic, which names the deck by its full path
        // after ", unit 5, file ".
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
    // Status 59 is vaultmix's for this conversion fault; the locator keeps the relative name given
    // on the command line.
    EXPECT_EQ(r.status, 59);
    EXPECT_EQ(first_line(r.err), "vaultmix-sweep: decks/base.dat line 4: \"1.0E5.0\" has a second decimal point (VSPPS)\n");
}

// A deck reached through a symbolic link to its directory is named alike by
// the run, the deck check and the sweep: by the working directory as the
// user named it ($PWD), not by the directory's own path.
TEST(SweepDeck, DeckThroughALinkNamedAsTheRunNamesIt) {
    TempDir dir;
    // A deck that stops after two values, which vaultmix ends with status 24.
    dir.write("vaultmix.dat", "title\n50000.0 1.01E5\n");
    const std::string link = dir.path() + ".link";
    // The link sits beside the scratch directory, outside it, so the Unlink guard below removes it
    // even when an assertion leaves the test early.
    ASSERT_EQ(::symlink(dir.path().c_str(), link.c_str()), 0);
    struct Unlink {
        std::string path;
        ~Unlink() { ::unlink(path.c_str()); }
    } unlink_link{link};
    const std::string named = link + "/vaultmix.dat";
    // Extracts the file name after ", unit 5, file " up to the line end; without a diagnostic it
    // returns a marked copy of stderr so the failed comparison shows it.
    const auto file_named = [](const std::string& err) {
        const std::size_t at = err.find(", unit 5, file ");
        if (at == std::string::npos) return std::string("(no diagnostic) ") + err;
        const std::size_t from = at + std::string_view(", unit 5, file ").size();
        return err.substr(from, err.find_first_of("\r\n", from) - from);
    };
    // vaultmix runs once plainly and once with --check, both from the link with PWD set to it, and
    // both must name the deck through the link.
    for (const char* args : {"", "--check"}) {
        RunOptions options;
        options.pwd = link;
        if (*args != '\0') options.arguments = {args};
        const RunResult r = run_vaultmix(link, options);
        EXPECT_EQ(r.exit_status, 24) << args;
        EXPECT_EQ(file_named(r.err), named) << args;
    }
    // The setup does in the child what a shell's cd through the link does, chdir and PWD together;
    // 125 marks a setup that failed.
    const SweepRun r = sweep(dir, {"vaultmix.dat", "VPS=1,2"}, nullptr, [&link] {
        if (::chdir(link.c_str()) != 0 || ::setenv("PWD", link.c_str(), 1) != 0) ::_exit(125);
    });
    EXPECT_EQ(r.status, 24);
    EXPECT_EQ(file_named(r.err), named);
}

TEST(SweepDeck, MissingDeckIsNotCreated) {
    TempDir dir;
    const SweepRun r = sweep(dir, {"nothing.dat", "VPS=1"});
    // Status 29 is the missing-file status, and the diagnostic names the full path that was looked
    // for.
    EXPECT_EQ(r.status, 29);
    EXPECT_NE(r.err.find("severe (29): file not found, unit 5, file " + dir.file("nothing.dat")),
              std::string::npos)
        << r.err;
    // Opening for reading must not create the deck.
    EXPECT_FALSE(dir.exists("nothing.dat"));
}

// Blanks and a title line beyond what the reader holds of a line are read
// on, as vaultmix reads them: the rows equal those of the plain deck.
TEST(SweepDeck, LongLinesReadAsThePlainDeck) {
    TempDir dir;
    const std::string values = "50000.0 1.01E5 30.0 273.15";
    dir.write("plain.dat", deck(values, "300.0 1.3E-3 1.25E6"));
    // A title longer than DECK_VALUE_LIMIT, blanks past the limit before the first group, CR LF
    // ends, and a tab then DECK_VALUE_LIMIT blanks between the second group's last two values.
    dir.write("long.dat", std::string(DECK_VALUE_LIMIT + 5, 'T') + "\n" + std::string(DECK_VALUE_LIMIT + 7, ' ') +
                              values + "\r\nP\n300.0 1.3E-3\t" + std::string(DECK_VALUE_LIMIT, ' ') + "1.25E6\r\n");
    const SweepRun plain = sweep(dir, {"plain.dat", "VPS=100,300"});
    const SweepRun long_lines = sweep(dir, {"long.dat", "VPS=100,300"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(long_lines.status, 0) << long_lines.err;
    // Every row, the study column included, must equal the plain deck's.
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
    // ftruncate makes a sparse 512 MiB file of NUL bytes with no line end, costing the disk almost
    // nothing.
    ASSERT_EQ(::ftruncate(fd, 512L << 20), 0);
    ::close(fd);
    const SweepRun r = sweep(dir, {"huge.dat", "VPS=1"});
    // The NUL line is read as the title and the deck then ends, status 24; peak memory must stay
    // under 16 MiB, a thirty-second of the file.
    EXPECT_EQ(r.status, 24) << r.err;
    EXPECT_LT(r.max_rss_kib, 16 * 1024);
}

TEST(SweepDeck, DirectoryAsDeckGivesVaultmixStatus) {
    TempDir dir;
    // A directory named vaultmix.dat; whatever status vaultmix gives it, the sweep must give the
    // same.
    ASSERT_EQ(::mkdir(dir.file("vaultmix.dat").c_str(), 0755), 0);
    const RunResult reference = run_vaultmix(dir.path());
    const SweepRun r = sweep(dir, {"vaultmix.dat", "VPS=1"});
    EXPECT_EQ(r.status, reference.exit_status);
    EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;
}

TEST(SweepStudy, PartsJoinedEqualTheWhole) {
    TempDir dir;
    dir.write("base.dat", BASE);
    // A grid of 7 × 5 = 35 cases and a Monte Carlo study of 61 draws.
    const std::vector<std::vector<std::string>> studies = {
        {"base.dat", "VPS=10:1000:7", "TCONT=10,20,30,40,50"},
        {"--samples", "61", "--seed", "5", "base.dat", "VPS=uniform:10:1000"},
    };
    for (const auto& study : studies) {
        const SweepRun whole = sweep(dir, study);
        ASSERT_EQ(whole.status, 0) << whole.err;
        // With 40 parts the 35-case grid leaves some parts empty; those must add nothing to the
        // joined text.
        for (int n : {3, 7, 40}) {
            std::string joined;
            for (int k = 1; k <= n; ++k) {
                std::vector<std::string> args = study;
                // --part goes before the study's arguments.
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
    // The one-thread run is the reference; 3000 draws make 3001 rows with the header.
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
        // Standard output and standard error, the summary included, must match byte for byte on
        // every thread count.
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
    // 59 draws is the smallest sample for which the first-order Wilks 95/95 bound is the largest
    // value, since 1 − 0.95^59 ≥ 0.95.
    const SweepRun r = sweep(dir, {"--samples", "59", "--seed", "1", "hot.dat", "VPS=uniform:100:1000"});
    ASSERT_EQ(r.status, 0) << r.err;
    double largest = 0.0;
    const auto rows = csv_rows(r.out);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k][7], "converged");
        // Tracks the largest PTFIN, column 10, over the converged rows.
        if (number(rows[k][10]) > largest) {
            largest = number(rows[k][10]);
        }
    }
    // sweep::mpa formats the Pa value in MPa the way the summary writes it.
    EXPECT_NE(r.err.find("95/95 upper bound of PTFIN " + sweep::mpa(largest) + " (the 1st largest of 59"),
              std::string::npos)
        << r.err;
    // One draw fewer and the summary refuses to give the bound.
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
    // The bound for 200 cases is the 5th largest value.
    ASSERT_EQ(wilks_rank(200), 5u);
    // The two VPS upper ends give, by the comment above, 4 and then 5 failed cases.
    for (const char* high : {"2260", "2280"}) {
        const SweepRun r = sweep(dir, {"--samples", "200", "--seed", "11", "deck.dat",
                                       std::string("VPS=uniform:100:") + high});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::pair<double, std::string>> in_model;
        const auto rows = csv_rows(r.out);
        for (std::size_t k = 1; k < rows.size(); ++k) {
            // Only converged rows marked physical count as inside the model.
            if (rows[k][7] == "converged" && rows[k][14] == "yes") {
                in_model.emplace_back(number(rows[k][10]), rows[k][10]);
            }
        }
        // Reverse iterators sort the pairs into descending order of PTFIN.
        std::sort(in_model.rbegin(), in_model.rend());
        const std::size_t failed = 200 - in_model.size();
        ASSERT_GE(failed, 4u) << high << ": the study should have failed cases";
        // With 4 failed cases ranking above every converged one, the 5th largest overall is
        // in_model[5 − 4 − 1], the largest converged value.
        if (failed < 5) {
            EXPECT_NE(r.err.find("95/95 upper bound of PTFIN " + sweep::mpa(in_model[5 - failed - 1].first) +
                                 " (the 5th largest of 200 cases, Wilks; the " + std::to_string(failed) +
                                 " without a final pressure inside the model"),
                      std::string::npos) << r.err;
        } else {
            // With 5 or more failed cases the 5th largest is itself a failed case, so no bound can
            // be given.
            EXPECT_NE(r.err.find("95/95 upper bound of PTFIN cannot be given: it is the 5th largest of 200 "
                                 "cases, and " + std::to_string(failed) + " of them"),
                      std::string::npos) << r.err;
        }
        // After the descending sort, back() is the smallest converged PTFIN, shown in MPa to five
        // significant digits.
        EXPECT_NE(r.err.find("PTFIN over the " + std::to_string(in_model.size()) +
                             " converged cases inside the model: min " +
                             sweep::significant(in_model.back().first / 1e6, 5) + " median "),
                  std::string::npos) << r.err;
    }
}

TEST(SweepStudy, TooManyCasesToSummariseFailUpFront) {
    TempDir dir;
    dir.write("base.dat", BASE);
    // A billion draws is refused before any case runs, as the summary could not hold them.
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
    // With -o the rows go to the file and standard output stays empty.
    EXPECT_EQ(r.out, "");
    const std::string csv = dir.read("study.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n') + 1),
              "VCONT,PCONT,TCONT,TREFK,VPS,VSPPS,UPS,ending,passes,TFIN,PTFIN,PVFIN,PAFIN,XQUAL,physical,case,cases,"
              "study,properties\n");
    // The header and one row, for the single VPS value.
    EXPECT_EQ(csv_rows(csv).size(), 2u);
}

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
        // The script exits 0 only when the root element's tag ends in "svg", which allows the
        // namespace ElementTree prefixes to it.
        const std::string check = "/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as E; "
                                  "r = E.parse(sys.argv[1]).getroot(); "
                                  "sys.exit(0 if r.tag.endswith(\"svg\") else 1)' " + dir.file(svg);
        EXPECT_EQ(run_shell(check, "python3 parsing the SVG"), 0) << svg;
    }
    const std::string text = dir.read("study.svg");
    for (const char* label : {"VPS (m3)", "final pressure PTFIN (MPa)", "final temperature TFIN",
                              "TCONT = 10", "TCONT = 30"}) {
        EXPECT_NE(text.find(label), std::string::npos) << label;
    }
    // The overfilled deck's picture must label its cases outside the model.
    EXPECT_NE(dir.read("outside.svg").find("outside the model"), std::string::npos);
}

TEST(SweepPlot, WithoutGnuplotTheCsvIsStillWritten) {
    TempDir dir;
    dir.write("base.dat", BASE);
    const SweepRun with = sweep(dir, {"base.dat", "VPS=10:100:4"});
    // PATH is the scratch directory, which holds no gnuplot.
    const SweepRun r = sweep(dir, {"--plot", "study.svg", "base.dat", "VPS=10:100:4"}, dir.path().c_str());
    // Status 5 for the missing plot, yet the CSV on standard output is the same as without --plot
    // and no picture file is left.
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("gnuplot not found"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, with.out);
    EXPECT_FALSE(dir.exists("study.svg"));
}

// A plot file that cannot be opened: status 5, the CSV whole and alone on
// standard output. A name starting with '|' is a file, not a command.
TEST(SweepPlot, FailedPlotHasItsOwnStatusAndNamesAreFiles) {
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    TempDir dir;
    dir.write("base.dat", BASE);
    const SweepRun with = sweep(dir, {"base.dat", "VPS=10:100:4"});
    // A plot in a directory that does not exist: status 5, and the CSV still whole on standard
    // output.
    const SweepRun r = sweep(dir, {"--plot", "no/such/dir/study.svg", "base.dat", "VPS=10:100:4"});
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.out, with.out);
    EXPECT_NE(r.err.find("vaultmix-sweep: cannot open no/such/dir/study.svg: No such file or directory"),
              std::string::npos) << r.err;
    // A name starting with '|' names a file: the run succeeds, the text after '|' creates nothing,
    // and the file of that exact name holds the picture.
    const SweepRun piped = sweep(dir, {"--plot", "|touch pwned.svg", "base.dat", "VPS=10:100:4"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_FALSE(dir.exists("pwned.svg"));
    EXPECT_NE(dir.read("|touch pwned.svg").find("<svg"), std::string::npos);
}

// A plot file that takes only part of the picture (a full device, the
// file-size limit): status 5 and a message naming the file, the CSV whole.
TEST(SweepPlot, PictureCutShortGivesStatusFive) {
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    // Writes to /dev/full fail with "No space left on device".
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full";
    TempDir dir;
    dir.write("base.dat", BASE);
    const std::vector<std::string> study = {"base.dat", "VPS=10:1000:20:log", "TCONT=10,30"};
    const SweepRun with = sweep(dir, study);
    ASSERT_EQ(with.status, 0) << with.err;
    // The CSV goes to standard output, a file under the same limit, so it must stay below 16 KiB
    // for only the picture to hit it.
    ASSERT_LT(with.out.size(), 16384u) << "the CSV must fit under the file-size limit below";
    const auto limit_file_size = [] {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
        const struct rlimit limit {16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    // full.svg is a link to /dev/full; limited.svg is an ordinary file under the file-size limit.
    ASSERT_EQ(::symlink("/dev/full", dir.file("full.svg").c_str()), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"full.svg", "writing full.svg: No space left on device"},
        {"limited.svg", "writing limited.svg: File too large"},
    };
    for (const auto& [file, why] : cases) {
        std::vector<std::string> args = study;
        args.insert(args.begin(), {"--plot", file});
        // The unary + turns the captureless lambda into a function pointer, so both arms of the
        // conditional have a type that converts to std::function.
        const SweepRun r = sweep(dir, args, nullptr, std::string(file) == "full.svg" ? nullptr : +limit_file_size);
        EXPECT_EQ(r.status, 5) << file << ": " << r.err;
        EXPECT_EQ(r.out, with.out) << file;
        EXPECT_NE(r.err.find(std::string("vaultmix-sweep: ") + why + "; the plot is not complete"), std::string::npos)
            << r.err;
    }
    // The cut-short picture holds exactly the 16384 bytes the limit allowed.
    EXPECT_EQ(dir.read("limited.svg").size(), 16384u);
}

// A reader that stops early leaves the plot unmade: status 5, saying so (a
// plot that could not even start has said so already).
TEST(SweepPlot, ReaderThatStopsEarlyLeavesNoPlotAndStatusFive) {
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    TempDir dir;
    dir.write("base.dat", BASE);
    const std::pair<const char*, const char*> cases[] = {
        {"", "vaultmix-sweep: the reader of standard output stopped early; no plot made in p.svg\n"},
        {"env PATH=/nonexistent ", "vaultmix-sweep: gnuplot not found (install gnuplot-nox); no plot made\n"},
    };
    for (const auto& [prefix, err] : cases) {
        // A million cases into head -1, which exits after the header while the sweep is still
        // writing; the sweep's status is saved by echo $? inside the subshell. The second case
        // also hides gnuplot through env.
        const std::string command = "cd '" + dir.path() + "' && ( " + prefix + "'" + SWEEP +
                                    "' --plot p.svg base.dat VPS=1:3000:1000000 2>err; echo $? >status ) | head -1 >out";
        ASSERT_EQ(run_shell(command, "vaultmix-sweep --plot into head -1"), 0);
        // Both ways the status is 5, and stderr holds exactly one line, so a plot that never
        // started does not report twice.
        EXPECT_EQ(dir.read("status"), "5\n") << dir.read("err");
        EXPECT_EQ(dir.read("err"), err);
    }
    // The early stop leaves p.svg without a picture.
    EXPECT_EQ(dir.read("p.svg"), "");
}

// The name is a file's, never expanded: '~/x.svg' is x.svg in the folder '~'.
TEST(SweepPlot, NameIsTakenAsGiven) {
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    TempDir dir, home;
    dir.write("base.dat", BASE);
    // A directory literally named "~" inside the scratch directory.
    ASSERT_EQ(::mkdir(dir.file("~").c_str(), 0755), 0);
    // Static, so the setup lambda can read the path without a capture.
    static std::string home_path;
    home_path = home.path();
    const SweepRun r = sweep(dir, {"--plot", "~/x.svg", "base.dat", "VPS=10:100:4"}, nullptr,
                             [] { ::setenv("HOME", home_path.c_str(), 1); });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(dir.read("~/x.svg").find("<svg"), std::string::npos);
    // Nothing lands in the HOME the child was given.
    EXPECT_FALSE(home.exists("x.svg"));
}

// The format follows the name; any other name is refused before anything runs.
TEST(SweepPlot, FormatFollowsTheName) {
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    TempDir dir;
    dir.write("base.dat", BASE);
    // Each format is checked by its first bytes: "<?xml" for SVG, the PNG signature and "%PDF-";
    // "P.PDF" shows the ending is matched without regard to case.
    const std::pair<const char*, std::string> cases[] = {
        {"p.svg", "<?xml"}, {"p.png", "\x89PNG\r\n"}, {"P.PDF", "%PDF-"}};
    for (const auto& [file, magic] : cases) {
        const SweepRun r = sweep(dir, {"--plot", file, "base.dat", "VPS=10:100:4"});
        EXPECT_EQ(r.status, 0) << file << ": " << r.err;
        EXPECT_EQ(dir.read(file).substr(0, magic.size()), magic) << file;
    }
    // An unknown ending and no ending at all are usage errors, and no file is created.
    for (const char* file : {"p.jpg", "plot"}) {
        const SweepRun r = sweep(dir, {"--plot", file, "base.dat", "VPS=10:100:4"});
        EXPECT_EQ(r.status, 4) << file;
        EXPECT_NE(r.err.find("usage error: '--plot " + std::string(file) + "': the plot's name must end in .svg"),
                  std::string::npos) << r.err;
        EXPECT_FALSE(dir.exists(file));
    }
}

// A slice that holds no case: the header alone (part 1) or nothing, and a
// frame that says there is nothing to draw, in bounded memory.
TEST(SweepPlot, EmptySliceGivesAnEmptyFrame) {
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    TempDir dir;
    dir.write("base.dat", BASE);
    const auto limit_memory = [] {
#if !defined(__SANITIZE_ADDRESS__)
        // A limit of 1 GiB on the address space, set only when the sanitizers are not in the
        // build.
        const struct rlimit limit {1L << 30, 1L << 30};  // a runaway fails fast instead of filling the machine
        ::setrlimit(RLIMIT_AS, &limit);
#endif
    };
    // Three cases in eight parts leave parts 1 and 2 with none: "cases 0 to 0 of 3".
    for (const char* part : {"1/8", "2/8"}) {
        const SweepRun r = sweep(dir, {"--part", part, "--plot", "p.svg", "base.dat", "VPS=1,2,3"}, nullptr,
                                 +limit_memory);
        EXPECT_EQ(r.status, 0) << part << ": " << r.err;
        // std::string(part, 1) keeps the first character, the part's number.
        EXPECT_EQ(r.err, "vaultmix-sweep: part " + std::string(part, 1) + " of 8, cases 0 to 0 of 3 (vaultmix-sweep "
                         "--summarize joins the parts)\nvaultmix-sweep: 0 cases: 0 converged (0 of them outside the "
                         "model), 0 no_root, 0 not_converged\nvaultmix-sweep: no converged case inside the model: "
                         "no spread of TFIN and PTFIN\n");
        // Part 1 prints the header alone, the first line of any plain run on the deck; part 2
        // prints nothing.
        EXPECT_EQ(r.out, std::string(part) == "1/8" ? first_line(sweep(dir, {"base.dat", "VPS=1"}).out) : "");
        EXPECT_NE(dir.read("p.svg").find("no cases to draw"), std::string::npos) << part;
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizers' runtime takes far more than the program
        // The empty frame is drawn in under 64 MiB of resident memory.
        EXPECT_LT(r.max_rss_kib, 64 * 1024);
#endif
    }
}

// The picture says what it shows: the deck's title and the property set,
// legend entries with units, and marks with their own entries for the cases
// without a converged result.
TEST(SweepPlot, LegendNamesCurvesAndFailedCases) {
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    TempDir dir;
    // A title with a quote and angle brackets, which the SVG must carry as text.
    dir.write("base.dat", "Release 'A' into <the> dry well\n50000.0 1.01E5 30.0 273.15\nP\n300.0 1.3E-3 6.9E5\n");
    // 6.8E5 never converges; 5000 m3 of the hot liquid separates no root.
    const SweepRun r = sweep(dir, {"--plot", "p.svg", "base.dat", "UPS=6.8E5,6.9E5,1.25e6", "VPS=300,5000"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = dir.read("p.svg");
    // In the SVG the '<' is written &lt;; each failed ending gets a legend entry with its count in
    // parentheses.
    for (const char* text : {"Release 'A' into &lt;the> dry well", "properties: fits", "UPS (J/kg)",
                             "PTFIN, VPS = 300 m3", "PTFIN, VPS = 5000 m3", "not converged in 1000 passes (1)",
                             "no root from 5 to 200 °C (1)"}) {
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    }
}

// The summary's median, bound and driving input reach the picture, from the
// run and from --summarize over its parts alike.
TEST(SweepPlot, MonteCarloPictureMarksTheSummarysMedianAndBound) {
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    TempDir dir;
    dir.write("base.dat", BASE);
    const std::vector<std::string> study = {"--properties", "if97", "--samples", "100", "--seed", "5", "base.dat",
                                            "TCONT=uniform:10:50",
                                            "VPS=uniform:100:2000"};
    std::vector<std::string> whole = {"--plot", "run.svg", "-o", "all.csv"};
    whole.insert(whole.end(), study.begin(), study.end());
    const SweepRun r = sweep(dir, whole);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::size_t at = r.err.find("95/95 upper bound of PTFIN ");
    ASSERT_NE(at, std::string::npos) << r.err;
    // 27 is the length of "95/95 upper bound of PTFIN ", so the substring is the bound's number up
    // to " MPa".
    const std::string bound = r.err.substr(at + 27, r.err.find(" MPa", at) - at - 27);
    // --summarize redraws the picture from the single CSV of the whole study.
    const SweepRun s = sweep(dir, {"--summarize", "--plot", "parts.svg", "all.csv"});
    ASSERT_EQ(s.status, 0) << s.err;
    for (const char* svg : {"run.svg", "parts.svg"}) {
        const std::string text = dir.read(svg);
        // The picture writes the bound as "95 %/95 %" with the same number the summary printed.
        EXPECT_NE(text.find("95 %/95 % upper bound " + bound + " MPa"), std::string::npos) << svg << ": " << bound;
        EXPECT_NE(text.find("median "), std::string::npos) << svg;
        EXPECT_NE(text.find("VPS (m3), the drawn value that drives PTFIN most"), std::string::npos) << svg;
    }
}

// --summarize --plot --deck titles the picture by the study's deck, and
// refuses a deck that is not the rows' base before it makes any picture.
TEST(SweepPlot, SummarizeTakesTheTitleOfItsDeck) {
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    TempDir dir;
    dir.write("base.dat", "Dry well <B>\n50000.0 1.01E5 30.0 273.15\nP\n300.0 1.3E-3 1.25E6\n");
    // other.dat differs from base.dat only in VCONT, 40000 against 50000 m3.
    dir.write("other.dat", "Dry well <B>\n40000.0 1.01E5 30.0 273.15\nP\n300.0 1.3E-3 1.25E6\n");
    ASSERT_EQ(sweep(dir, {"-o", "all.csv", "base.dat", "VPS=100:900:5"}).status, 0);
    const SweepRun s = sweep(dir, {"--summarize", "--plot", "p.svg", "--deck", "base.dat", "all.csv"});
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_NE(dir.read("p.svg").find("Dry well &lt;B>"), std::string::npos);
    const SweepRun wrong = sweep(dir, {"--summarize", "--plot", "q.svg", "--deck", "other.dat", "all.csv"});
    // Status 6 refuses the deck before a picture is begun, naming the first value that differs.
    EXPECT_EQ(wrong.status, 6);
    EXPECT_EQ(wrong.err, "vaultmix-sweep: '--deck other.dat' is not the study's deck: VCONT is 40000 there and "
                         "50000 in the rows\n");
    EXPECT_FALSE(dir.exists("q.svg"));
    // --deck needs both --summarize and --plot; either alone is a usage error, status 4.
    EXPECT_EQ(sweep(dir, {"--summarize", "--deck", "base.dat", "all.csv"}).status, 4);
    EXPECT_EQ(sweep(dir, {"--deck", "base.dat", "base.dat", "VPS=1,2"}).status, 4);
}

TEST(SweepOutput, VersionHelpAndAClosedPipe) {
    TempDir dir;
    dir.write("base.dat", BASE);
    const SweepRun version = sweep(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    // The version line is the program's name and vaultmix::VERSION.
    EXPECT_EQ(version.out, std::string("vaultmix-sweep ") + vaultmix::VERSION + "\n");
    EXPECT_EQ(version.err, "");
    const SweepRun help = sweep(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: vaultmix-sweep ", 0), 0u) << help.out;
    for (const char* word : {"--output FILE", "--threads N", "--samples N", "--seed S", "--part K/N", "--plot FILE",
                             "--summarize", "--version", "(default: one per processor)", "(default: 0)",
                             "FROM:TO:N:log", "normal:MEAN:SD", "Exit status", "  6   --summarize",
                             "man vaultmix-sweep"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    // A reader that stops after the header: a quiet end, status 0.
    const std::string command = "cd '" + dir.path() + "' && ( '" + SWEEP +
                                "' base.dat VPS=1:3000:1000000 2>err; echo $? >status ) | head -1 >out";
    ASSERT_EQ(run_shell(command, "vaultmix-sweep into head -1"), 0);
    EXPECT_EQ(dir.read("out"), std::string(sweep::csv_header()));
    EXPECT_EQ(dir.read("status"), "0\n");
    EXPECT_EQ(dir.read("err"), "");
}

}  // namespace
}  // namespace vaultmix::testing

namespace vaultmix::testing {
namespace {

// The footer shows the version --version prints.
TEST(SweepManual, FooterShowsTheVersion) {
    if (!on_path("groff")) {
        GTEST_SKIP() << "groff is not installed (Debian package groff-base)";
    }
    TempDir dir;
    const std::string page = std::string(VAULTMIX_SOURCE_DIR) + "/man/vaultmix-sweep.1";
    // -P-cbou passes grotty's flags for plain text, with no escape sequences, bold, overstrike or
    // underline, so the searches below see bare words.
    const std::string command = "groff -man -Tutf8 -P-cbou '" + page + "' >'" + dir.file("page") + "'";
    ASSERT_EQ(run_shell(command, "groff rendering vaultmix-sweep.1"), 0);
    const std::string text = dir.read("page");
    // The footer is the last non-empty line: the last character that is not a newline, back to the
    // newline before it.
    const std::size_t last = text.find_last_not_of("\n");
    const std::size_t start = text.rfind('\n', last) + 1;
    const std::string footer = text.substr(start, last + 1 - start);
    // The footer begins with "vaultmix ", the version and a space.
    EXPECT_EQ(footer.rfind(std::string("vaultmix ") + vaultmix::VERSION + " ", 0), 0u) << "footer: " << footer;
    EXPECT_NE(text.find(std::string("\"vaultmix-sweep ") + vaultmix::VERSION + "\""), std::string::npos)
        << "the OPTIONS text shows what --version prints";
}

TEST(SweepManual, RendersWithoutWarningsAndNamesEveryOption) {
    if (!on_path("groff")) {
        GTEST_SKIP() << "groff is not installed (Debian package groff-base)";
    }
    TempDir dir;
    const std::string page = std::string(VAULTMIX_SOURCE_DIR) + "/man/vaultmix-sweep.1";
    // -ww turns on every groff warning; the warnings file must stay empty.
    const std::string command = "groff -man -Tutf8 -ww -P-cbou '" + page + "' >'" + dir.file("page") + "' 2>'" +
                                dir.file("warnings") + "'";
    ASSERT_EQ(run_shell(command, "groff rendering vaultmix-sweep.1"), 0);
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
    // forkpty gives the child a new terminal on its standard streams; the parent reads it through
    // master.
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
        // poll waits at most what the deadline leaves; a timeout or an interrupted wait loops back
        // to the deadline check.
        if (::poll(&p, 1, deadline.left_ms()) <= 0) continue;
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;  // the study ended (it should not, with 10^12 cases)
        seen.append(buf, static_cast<std::size_t>(n));
        // The whole text seen so far is searched, since the line may arrive split across reads.
        const std::size_t at = seen.find(" of 1000000000000 cases (");
        shown = at != std::string::npos && seen.find(" left", at) != std::string::npos;
    }
    ::kill(pid, SIGTERM);
    struct rusage usage {};
    wait_for_exit(pid, usage, "vaultmix-sweep after SIGTERM");
    ::close(master);
    EXPECT_TRUE(shown) << "no progress line on the terminal (waited at most " << WAIT_BOUND_SECONDS << " s): " << seen;
    // Output begins with a carriage return, so each progress line is drawn over the last.
    EXPECT_EQ(seen.rfind("\rvaultmix-sweep: ", 0), 0u) << seen;
    // Cases done, the rate and the time left.
    EXPECT_TRUE(contains_match(seen, "\rvaultmix-sweep: [0-9]+ of 1000000000000 cases \\([0-9]+ %\\), "
                                     "[0-9]+ cases/s, [0-9]+:[0-5][0-9]:[0-5][0-9] left"))
        << seen;
}

}  // namespace
}  // namespace vaultmix::testing

namespace vaultmix::testing {
namespace {

// A Monte Carlo study with no_root cases (the largest releases) and a grid
// with no_root and not_converged ones.
const std::string HOT = deck("50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 1.25E6");
// 400 draws whose largest releases separate no root.
const std::vector<std::string> HOT_MC = {"--samples", "400", "--seed", "3", "hot.dat", "VPS=uniform:100:2300",
                                         "TCONT=normal:30:5", "UPS=uniform:1.2e6:1.3e6"};
// 30 VPS values by three TCONT values, 90 cases.
const std::vector<std::string> HOT_GRID = {"hot.dat", "VPS=100:3000:30", "TCONT=10,30,50"};

// Runs part k of n of `study` into part<k>.csv.
void run_part(const TempDir& dir, const std::vector<std::string>& study, int k, int n, const std::string& name) {
    // --part and -o go before the study's own arguments; the ASSERT returns only from this
    // function.
    std::vector<std::string> args = study;
    args.insert(args.begin(), {"--part", std::to_string(k) + "/" + std::to_string(n), "-o", name});
    const SweepRun r = sweep(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
}

std::vector<std::string> summarize_args(std::vector<std::string> files) {
    files.insert(files.begin(), "--summarize");
    return files;
}

// Releases whose fits balance jumps across 100 degrees C: the summary says
// where they lie and why they failed, and so does --summarize from parts.
// Under if97 the same releases converge.
TEST(SweepSummarize, FailedCasesAtTheFitsSwitchAreNamed) {
    TempDir dir;
    dir.write("dry.dat", deck("51000 101300 26.85 273.15", "84.4 1.6824E-3 1603802"));
    // VPS=80:95:31 steps by 0.5 m3; the 14 unconverged cases run from 84.5 to 91.0 m3: (91.0 −
    // 84.5) / 0.5 + 1 = 14.
    const std::vector<std::string> band = {"dry.dat", "VPS=80:95:31"};
    const SweepRun whole = sweep(dir, band);
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_NE(whole.err.find("vaultmix-sweep: not_converged: 14 cases, VPS 84.500 to 91.000 m3, all ended at the "
                             "fits' switch at 100 \u00b0C (--properties if97 has no switch and answers them)\n"),
              std::string::npos) << whole.err;
    for (int k = 1; k <= 2; ++k) run_part(dir, band, k, 2, "part" + std::to_string(k) + ".csv");
    // The parts are given out of order and must still give the whole run's summary.
    const SweepRun parts = sweep(dir, summarize_args({"part2.csv", "part1.csv"}));
    EXPECT_EQ(parts.status, 0) << parts.err;
    EXPECT_EQ(parts.err, whole.err);

    std::vector<std::string> if97 = band;
    if97.insert(if97.begin(), {"--properties", "if97"});
    const SweepRun reference = sweep(dir, if97);
    // Under IF97 all 31 cases converge and the summary never mentions the switch.
    EXPECT_NE(reference.err.find("31 cases: 31 converged"), std::string::npos) << reference.err;
    EXPECT_EQ(reference.err.find("fits' switch"), std::string::npos) << reference.err;
}

// The parts' files in any order, or joined, give the whole run's summary
// byte for byte.
TEST(SweepSummarize, PartsGiveTheWholeRunsSummary) {
    TempDir dir;
    dir.write("hot.dat", HOT);
    for (const auto& study : {HOT_MC, HOT_GRID}) {
        const SweepRun whole = sweep(dir, study);
        ASSERT_EQ(whole.status, 0) << whole.err;
        // Each study must have no_root cases, so the summary of failed cases is part of what is
        // compared.
        ASSERT_NE(whole.err.find("no_root: "), std::string::npos) << whole.err;
        std::string joined;
        for (int k = 1; k <= 5; ++k) {
            run_part(dir, study, k, 5, "part" + std::to_string(k) + ".csv");
            // joined is the five part files concatenated in order, a second form of the whole
            // study.
            joined += dir.read("part" + std::to_string(k) + ".csv");
        }
        dir.write("joined.csv", joined);
        for (const auto& files : {std::vector<std::string>{"part3.csv", "part5.csv", "part1.csv", "part4.csv",
                                                            "part2.csv"},
                                  std::vector<std::string>{"joined.csv"}}) {
            // Shuffled parts and the joined file must each give the whole run's stderr and nothing
            // on stdout.
            const SweepRun r = sweep(dir, summarize_args(files));
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, whole.err) << files[0] << " of " << study[1];
            EXPECT_EQ(r.out, "");
        }
    }
}

// A Latin hypercube over every distribution: its tag says so, two parts
// give the whole study's rows, --summarize on them its summary, and the
// three choices take a third of the strata each.
TEST(SweepSummarize, LatinHypercubeThroughParts) {
    TempDir dir;
    dir.write("hot.dat", HOT);
    const std::vector<std::string> study = {"--samples", "120", "--seed", "8", "--sampling", "lhs", "hot.dat",
                                            "VPS=lognormal:800:1.5", "TCONT=triangular:10:30:60",
                                            "UPS=truncnormal:1.25e6:4e4:1.2e6:1.3e6", "VCONT=choice:4e4,5e4,6e4",
                                            "PCONT=normal:1e5:5e3"};
    const SweepRun whole = sweep(dir, study);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const auto rows = csv_rows(whole.out);
    ASSERT_EQ(rows.size(), 121u);
    std::map<std::string, int> volumes;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        // The study column, 17, starts with the sampling and the varied names in the order given.
        EXPECT_EQ(rows[k][17].rfind("mc:lhs:VPS:TCONT:UPS:VCONT:PCONT:", 0), 0u) << rows[k][17];
        ++volumes[rows[k][0]];
    }
    // 120 draws over three choices give 40 of each: the hypercube puts a third of the strata on
    // each value.
    EXPECT_EQ(volumes, (std::map<std::string, int>{{"40000", 40}, {"50000", 40}, {"60000", 40}}));
    // The parts run in reverse order, yet their files concatenated in order equal the whole run.
    run_part(dir, study, 2, 2, "part2.csv");
    run_part(dir, study, 1, 2, "part1.csv");
    EXPECT_EQ(dir.read("part1.csv") + dir.read("part2.csv"), whole.out);
    const SweepRun summary = sweep(dir, summarize_args({"part2.csv", "part1.csv"}));
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(summary.err, whole.err);
    // The same draws sampled at random: another study.
    std::vector<std::string> random = study;
    // Index 5 is "lhs"; "random" makes another study, whose tag lacks lhs and whose first draw
    // differs.
    random[5] = "random";
    const auto random_rows = csv_rows(sweep(dir, random).out);
    ASSERT_EQ(random_rows.size(), 121u);
    EXPECT_EQ(random_rows[1][17].rfind("mc:VPS:TCONT:UPS:VCONT:PCONT:", 0), 0u) << random_rows[1][17];
    EXPECT_NE(random_rows[1][4], rows[1][4]);
}

// The manual's recipe: eight parts through GNU parallel, then --summarize.
TEST(SweepSummarize, EightPartsThroughGnuParallel) {
    if (!on_path("parallel")) {
        GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
    }
    TempDir dir;
    dir.write("hot.dat", HOT);
    const SweepRun whole = sweep(dir, HOT_MC);
    ASSERT_EQ(whole.status, 0) << whole.err;
    // parallel runs the sweep once for each of 1 to 8, putting the number in place of {};
    // --will-cite suppresses its citation notice.
    std::string command = "cd '" + dir.path() + "' && parallel --will-cite '" + SWEEP +
                          "' --part {}/8 -o part{}.csv";
    for (const std::string& a : HOT_MC) command += " '" + a + "'";
    command += " ::: 1 2 3 4 5 6 7 8 2>parallel.err";
    ASSERT_EQ(run_shell(command, "GNU parallel running eight parts"), 0)
        << "GNU parallel's eight parts failed: " << dir.read("parallel.err");
    const SweepRun r = sweep(dir, summarize_args({"part8.csv", "part1.csv", "part2.csv", "part3.csv", "part4.csv",
                                                  "part5.csv", "part6.csv", "part7.csv"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, whole.err);
}

// The plot drawn from the parts' files is the whole run's, byte for byte
// but for the title's first line (the CSV holds no deck title: the parts'
// plot names its files); rows out of case order cannot be plotted.
TEST(SweepSummarize, PlotFromThePartsIsTheWholeRunsPlot) {
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    TempDir dir;
    dir.write("hot.dat", HOT);
    for (const auto& study : {HOT_MC, HOT_GRID}) {
        std::vector<std::string> args = study;
        args.insert(args.begin(), {"--plot", "whole.svg"});
        const SweepRun whole = sweep(dir, args);
        ASSERT_EQ(whole.status, 0) << whole.err;
        for (int k = 1; k <= 3; ++k) run_part(dir, study, k, 3, "part" + std::to_string(k) + ".csv");
        const SweepRun r = sweep(dir, {"--summarize", "--plot", "parts.svg", "part2.csv", "part3.csv", "part1.csv"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, whole.err);
        // Removes "<text>" + title + "</text>", the title's length plus the 13 characters of the
        // two tags; a missing title gives a text that will not compare equal.
        const auto untitled = [](std::string svg, const std::string& title) {
            const std::size_t at = svg.find("<text>" + title + "</text>");
            return at == std::string::npos ? "title not found: " + title : svg.erase(at, title.size() + 13);
        };
        // The whole run's picture is titled by the deck's first line, the parts' picture by its
        // file count.
        EXPECT_EQ(untitled(dir.read("parts.svg"), "from 3 CSV files"), untitled(dir.read("whole.svg"), HOT.substr(0, HOT.find('\n'))))
            << study[1];
    }
    const std::string part = dir.read("part1.csv");
    // second and third are the offsets of the second and third data rows of part 1.
    const std::size_t second = part.find('\n', part.find('\n') + 1) + 1;
    const std::size_t third = part.find('\n', second) + 1;
    // Header, then rows 1, 0, 2...: a whole study, not in case order.
    dir.write("swapped.csv", part.substr(0, part.find('\n') + 1) + part.substr(second, third - second) +
                                 part.substr(part.find('\n') + 1, second - part.find('\n') - 1) + part.substr(third));
    const SweepRun r = sweep(dir, {"--summarize", "--plot", "swapped.svg", "swapped.csv", "part2.csv", "part3.csv"});
    // Status 5: the summary still runs, but the picture is refused for rows out of case order.
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("the rows of swapped.csv are not consecutive cases"), std::string::npos) << r.err;
}

// Files that are not one whole study are refused, naming the fault.
TEST(SweepSummarize, RefusesWhatIsNotOneWholeStudy) {
    TempDir dir;
    dir.write("hot.dat", HOT);
    const std::vector<std::string> study = {"--samples", "100", "--seed", "1", "hot.dat", "VPS=uniform:100:900"};
    // Four parts of 100 cases, 25 each: cases 0 to 24, 25 to 49, 50 to 74 and 75 to 99.
    for (int k = 1; k <= 4; ++k) run_part(dir, study, k, 4, "p" + std::to_string(k) + ".csv");
    run_part(dir, study, 3, 3, "r3.csv");  // cases 66 to 99
    std::vector<std::string> reseeded = study;
    reseeded[3] = "2";
    run_part(dir, reseeded, 2, 4, "q2.csv");
    const std::string p4 = dir.read("p4.csv");
    // p4cut.csv drops the final newline of its last row.
    dir.write("p4cut.csv", p4.substr(0, p4.size() - 1));
    // The 15-column header, without case, cases, study and properties.
    dir.write("old.csv", "VCONT,PCONT,TCONT,TREFK,VPS,VSPPS,UPS,ending,passes,TFIN,PTFIN,PVFIN,PAFIN,XQUAL,physical\n");
    dir.write("other.csv", "a,b,c\n");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"p1.csv", "p2.csv", "p4.csv"}, "vaultmix-sweep: cases 50 to 74 of the study's 100 are missing"},
        {{"p4.csv", "p2.csv", "p3.csv"}, "vaultmix-sweep: cases 0 to 24 of the study's 100 are missing"},
        {{"p1.csv", "p2.csv", "p3.csv"}, "vaultmix-sweep: cases 75 to 99 of the study's 100 are missing"},
        {{"p1.csv", "p2.csv", "p3.csv", "p4.csv", "p2.csv"}, "vaultmix-sweep: p2.csv is given twice"},
        {{"p1.csv", "p2.csv", "p3.csv", "p4.csv", "r3.csv"},
         "vaultmix-sweep: case 66 is given twice: p3.csv line 17 and r3.csv line 1"},
        {{"p1.csv", "q2.csv", "p3.csv", "p4.csv"}, "vaultmix-sweep: q2.csv line 1: a case of another study"},
        {{"p1.csv", "p2.csv", "p3.csv", "p4cut.csv"},
         "vaultmix-sweep: p4cut.csv line 25: the last row has no line end"},
        {{"old.csv", "p1.csv"}, "vaultmix-sweep: old.csv line 1: the header is not this version's"},
        {{"other.csv"}, "vaultmix-sweep: other.csv line 1: not a row of vaultmix-sweep: it has 3 columns"},
        {{"nothing.csv"}, "vaultmix-sweep: cannot open nothing.csv: No such file"},
        {{"old.csv"}, "vaultmix-sweep: old.csv line 1: the header"},
    };
    // Each refusal exits 6 with its message first on stderr and writes nothing to stdout.
    for (const auto& [files, message] : cases) {
        const SweepRun r = sweep(dir, summarize_args(files));
        EXPECT_EQ(r.status, 6) << message;
        EXPECT_EQ(r.err.rfind(message, 0), 0u) << "expected '" << message << "' in: " << r.err;
        EXPECT_EQ(r.out, "");
    }
    const SweepRun whole = sweep(dir, summarize_args({"p1.csv", "p2.csv", "p3.csv", "p4.csv"}));
    EXPECT_EQ(whole.status, 0) << whole.err;
    // --summarize with no file, with -o, or with --part is a usage error, status 4.
    for (const auto& args : {std::vector<std::string>{"--summarize"},
                             std::vector<std::string>{"--summarize", "-o", "x.csv", "p1.csv"},
                             std::vector<std::string>{"--summarize", "--part", "1/2", "p1.csv"}}) {
        const SweepRun r = sweep(dir, args);
        EXPECT_EQ(r.status, 4) << args.back();
        EXPECT_NE(r.err.find("usage error: "), std::string::npos) << r.err;
    }
}

// Spearman's correlations of the summary against scipy.stats.spearmanr on
// the study's own CSV (converged rows inside the model).
TEST(SweepSummarize, SpearmanAgreesWithScipy) {
    if (run_shell("/usr/bin/python3 -c 'import scipy.stats' >/dev/null 2>&1", "python3 importing scipy.stats") != 0) {
        GTEST_SKIP() << "no /usr/bin/python3 with scipy (Debian package python3-scipy)";
    }
    TempDir dir;
    dir.write("hot.dat", HOT);
    const SweepRun r = sweep(dir, {"--samples", "700", "--seed", "4", "-o", "mc.csv", "hot.dat",
                                   "VPS=uniform:100:2300", "TCONT=normal:30:8", "UPS=uniform:1.1e6:1.3e6",
                                   "VCONT=uniform:40000:60000"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The script keeps converged physical rows and prints each input's name and the repr of its
    // rho against PTFIN.
    dir.write("rho.py",
              "import csv, sys\n"
              "from scipy.stats import spearmanr\n"
              "rows = [r for r in csv.DictReader(open(sys.argv[1])) if r['ending'] == 'converged' and"
              " r['physical'] == 'yes']\n"
              "p = [float(r['PTFIN']) for r in rows]\n"
              "for v in ('VPS', 'TCONT', 'UPS', 'VCONT'):\n"
              "    print(v, repr(spearmanr([float(r[v]) for r in rows], p)[0]))\n");
    const std::string command = "/usr/bin/python3 '" + dir.file("rho.py") + "' '" + dir.file("mc.csv") + "' >'" +
                                dir.file("rho.txt") + "'";
    ASSERT_EQ(run_shell(command, "scipy's spearmanr on the CSV"), 0) << "scipy's spearmanr failed";
    const std::size_t at = r.err.find("Spearman's rank correlation over the ");
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
    std::istringstream scipy(dir.read("rho.txt"));
    std::vector<std::pair<double, std::size_t>> by_size;  // |rho| and where the summary shows it
    for (std::string name, value; scipy >> name >> value;) {
        const std::size_t shown = line.find(" " + name + " ");
        ASSERT_NE(shown, std::string::npos) << name << " in " << line;
        // shown is the space before the name, so the figure starts two characters after the name;
        // a leading '+' is skipped.
        const std::size_t start = shown + name.size() + 2 + (line[shown + name.size() + 2] == '+');
        const double figure = number(line.substr(start, line.find_first_of(",", start) - start));
        // A tolerance of half a unit in the fourth decimal, plus 1e-12 of slack.
        EXPECT_NEAR(figure, number(value), 0.5e-4 + 1e-12) << name << ": " << line;
        by_size.emplace_back(std::fabs(number(value)), shown);
    }
    ASSERT_EQ(by_size.size(), 4u);
    // Sorted by |rho| largest first, the summary positions must increase: the summary lists the
    // strongest correlation first.
    std::sort(by_size.rbegin(), by_size.rend());
    for (std::size_t k = 1; k < by_size.size(); ++k) {
        EXPECT_LT(by_size[k - 1].second, by_size[k].second) << "largest first: " << line;
    }
}

// --summary: the run's JSON and --summarize's over its parts (in any
// order, on any thread count) are the same bytes, for each bound setting;
// a grid's holds no bound and no correlations. A file of the same name is
// replaced whole.
TEST(SweepSummarize, SummaryFileOfTheRunAndOfItsParts) {
    TempDir dir;
    dir.write("hot.dat", HOT);
    for (int k = 1; k <= 3; ++k) run_part(dir, HOT_MC, k, 3, "part" + std::to_string(k) + ".csv");
    // Three bound settings, each of which must give its own figures.
    const std::vector<std::vector<std::string>> settings = {
        {}, {"--coverage", "0.9", "--confidence", "0.99", "--bound", "two-sided"}, {"--bound", "lower"}};
    std::set<std::string> files;
    for (const auto& extra : settings) {
        std::vector<std::string> args = {"--threads", "3", "--summary", "whole.json"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), HOT_MC.begin(), HOT_MC.end());
        // An older file longer than the new summary checks that the summary replaces it whole,
        // with no old tail left.
        dir.write("whole.json", "an older summary, longer than the new one will be ... ... ... ... ... ... ... ...");
        const SweepRun whole = sweep(dir, args);
        ASSERT_EQ(whole.status, 0) << whole.err;
        std::vector<std::string> again = {"--summarize", "--summary", "parts.json", "part3.csv", "part1.csv",
                                          "part2.csv"};
        // The setting goes right after --summarize, before the summary's own options.
        again.insert(again.begin() + 1, extra.begin(), extra.end());
        const SweepRun parts = sweep(dir, again);
        ASSERT_EQ(parts.status, 0) << parts.err;
        EXPECT_EQ(parts.err, whole.err);
        const std::string json = dir.read("whole.json");
        EXPECT_EQ(dir.read("parts.json"), json);
        EXPECT_EQ(json.find("an older summary"), std::string::npos);
        EXPECT_NE(json.find("\"tag\": \"mc:VPS:TCONT:UPS:"), std::string::npos) << json;
        EXPECT_NE(json.find("\"correlations\": {"), std::string::npos) << json;
        files.insert(json);
    }
    EXPECT_EQ(files.size(), settings.size()) << "each setting gives its own figures";
    // A grid's summary file has kind "grid" and neither a bound nor correlations.
    const SweepRun grid = sweep(dir, {"--summary", "grid.json", "hot.dat", "VPS=100:3000:30", "TCONT=10,30,50"});
    ASSERT_EQ(grid.status, 0) << grid.err;
    const std::string json = dir.read("grid.json");
    EXPECT_NE(json.find("\"kind\": \"grid\""), std::string::npos) << json;
    EXPECT_EQ(json.find("\"bound\""), std::string::npos) << json;
    EXPECT_EQ(json.find("\"correlations\""), std::string::npos) << json;
}

// --summary may not name a file the run reads or writes, nor go with a
// solve; the new options' values are checked. Nothing is written.
TEST(SweepSummarize, SummaryFileRefusals) {
    TempDir dir;
    dir.write("hot.dat", HOT);
    // Part 1 of 1 writes the whole Monte Carlo study into mc.csv.
    run_part(dir, HOT_MC, 1, 1, "mc.csv");
    const std::string mc = dir.read("mc.csv");
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--summary", "hot.dat", "--samples", "60", "hot.dat", "VPS=uniform:100:200"}, "it is the deck"},
        {{"--summary", "./out.csv", "-o", "out.csv", "--samples", "60", "hot.dat", "VPS=uniform:100:200"},
         "it is the CSV file"},
        {{"--summary", "p.svg", "--plot", "p.svg", "--samples", "60", "hot.dat", "VPS=uniform:100:200"},
         "it is the plot file"},
        {{"--summarize", "--summary", "mc.csv", "mc.csv"}, "it is a CSV file it reads"},
        {{"--summary", "s.json", "--solve", "VPS", "--target", "PTFIN=5e5", "hot.dat"}, "a solve has no study summary"},
        {{"--coverage", "1", "--samples", "60", "hot.dat", "VPS=uniform:100:200"},
         "'--coverage 1': the coverage must be a fraction strictly between 0 and 1"},
        {{"--confidence", "0", "--samples", "60", "hot.dat", "VPS=uniform:100:200"}, "'--confidence 0': the confidence"},
        {{"--bound", "both", "--samples", "60", "hot.dat", "VPS=uniform:100:200"},
         "'--bound both': the bound must be upper, lower or two-sided"},
        {{"--summary", "/dev/stdout", "--samples", "60", "hot.dat", "VPS=uniform:100:200"},
         "it is standard output"},
        {{"--summary", "/dev/stderr", "--samples", "60", "hot.dat", "VPS=uniform:100:200"},
         "it is standard error"},
        {{"--coverage", "0.9", "hot.dat", "VPS=100,200"}, "the Wilks bound's settings need --samples N"},
        {{"--summarize", "--seed", "3", "--summary", "s.json", "mc.csv"}, "'--seed' does not go with '--summarize'"},
    };
    for (const auto& c : cases) {
        const SweepRun r = sweep(dir, c.args);
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_NE(r.err.find(std::string("usage error: ") ), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // No refusal changed the deck or the read CSV, or created out.csv or s.json.
    EXPECT_EQ(dir.read("hot.dat"), HOT);
    EXPECT_EQ(dir.read("mc.csv"), mc);
    EXPECT_FALSE(dir.exists("out.csv"));
    EXPECT_FALSE(dir.exists("s.json"));
}

}  // namespace
}  // namespace vaultmix::testing


namespace vaultmix::testing {
namespace {

// The run's own status words, through a shell for its redirections.
struct ShellRun {
    int status = -1;
    std::string err;
};
// The shell applies the redirections, and the sweep's status is written to .status; the braced
// group succeeds whatever that status is, so run_shell must return 0.
ShellRun shell_sweep(const TempDir& dir, const std::string& args, const std::string& redirections) {
    const std::string command = "cd '" + dir.path() + "' && { '" + SWEEP + "' " + args + " " + redirections +
                                "; echo $? >.status; }";
    EXPECT_EQ(run_shell(command, "vaultmix-sweep with redirections"), 0) << command;
    ShellRun r;
    r.status = std::atoi(dir.read(".status").c_str());
    return r;
}

// Threads the system will not give: the study runs on those it gives (or
// on the main thread alone), says so, and an existing -o file is emptied
// only when the rows come.
TEST(SweepThreads, RunsOnTheThreadsThatCanBeHad) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves terabytes of address space, and its leak check needs a thread";
#endif
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    dir.write("base.dat", BASE);
    // The one-thread run whose CSV every limited run must reproduce.
    const SweepRun one = sweep(dir, {"--threads", "1", "base.dat", "VPS=1:3000:20000"});
    ASSERT_EQ(one.status, 0) << one.err;
    const struct {
        const char* name;
        const char* threads;
        std::function<void()> limit;
        const char* said;
    } cases[] = {
        // 1,024 stacks of 8 MiB cannot fit in 1 GB, whatever else is mapped.
        {"1 GB of address space", "1024",
         [] {
             const rlimit stack{8 << 20, 8 << 20}, space{1000000000, 1000000000};
             ::setrlimit(RLIMIT_STACK, &stack);
             ::setrlimit(RLIMIT_AS, &space);
         },
         " of 1024 threads could be started ("},
        // 32 stacks of 8 MiB cannot fit in 200 MB either; the first workers
        // must not take the memory the study needs before the last is refused.
        {"200 MB of address space", "32",
         [] {
             const rlimit stack{8 << 20, 8 << 20}, space{200000000, 200000000};
             ::setrlimit(RLIMIT_STACK, &stack);
             ::setrlimit(RLIMIT_AS, &space);
         },
         " of 32 threads could be started ("},
        {"one process for an unprivileged user", "4",
         [] {
             const rlimit r{1, 1};
             // Supplementary groups and the group id are dropped before the user id, since after
             // setuid a process no longer may change them; RLIMIT_NPROC of 1 then stops the new
             // threads.
             if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(125);
             ::setrlimit(RLIMIT_NPROC, &r);
         },
         "0 of 4 threads could be started (Resource temporarily unavailable); the study runs on the main "
         "thread alone\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Changing the user needs root; this case is last in the list.
        if (std::string(c.threads) == "4" && ::geteuid() != 0) {
            GTEST_SKIP() << "the per-user process limit is set up as root only";
        }
        // An old file, readable and writable by the changed user, that the run must replace with
        // its rows.
        dir.write("out.csv", "old\n");
        ::chmod(dir.file("out.csv").c_str(), 0666);
        const SweepRun r = sweep(dir, {"--threads", c.threads, "-o", "out.csv", "base.dat", "VPS=1:3000:20000"},
                                 nullptr, c.limit);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // EXPECT_TRUE on == keeps both 20,000-row CSVs out of a failure message.
        EXPECT_TRUE(dir.read("out.csv") == one.out) << "the CSV equals the one-thread run's";
    }
}

// Every collision of the CSV with another file of the run is refused
// (status 30) before a byte is written, and a file the refusal created goes.
TEST(SweepOutput, CollisionsRefusedBeforeAnythingIsWritten) {
    const struct {
        const char* name;
        std::string args;
        std::string redirections;
        const char* said;   // on standard error (or in out.csv when that is standard error)
        bool err_in_csv;
    } cases[] = {
        {"-o the deck", "-o base.dat base.dat VPS=1,2", "2>err", "cannot open base.dat: it is the deck\n", false},
        {"-o the plot", "-o out.svg --plot out.svg base.dat VPS=1,2", "2>err",
         "cannot open out.svg: it is the plot file\n", false},
        {"a new -o the plot", "-o new.svg --plot ./new.svg base.dat VPS=1,2", "2>err",
         "cannot open new.svg: it is the plot file\n", false},
        {"-o standard output", "-o out.csv base.dat VPS=1,2", ">>out.csv 2>err",
         "cannot open out.csv: it is standard output\n", false},
        {"-o standard error", "-o out.csv base.dat VPS=1,2", "2>>out.csv",
         "cannot open out.csv: it is standard error\n", true},
        {"standard output standard error", "base.dat VPS=1,2", ">>out.csv 2>&1",
         "cannot write standard output: it is standard error\n", true},
    };
    // Each case runs in a fresh directory with out.csv holding "old\n".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("base.dat", BASE);
        dir.write("out.csv", "old\n");
        const ShellRun r = shell_sweep(dir, c.args, c.redirections);
        // Status 30: the CSV cannot be opened as it names another of the run's files.
        EXPECT_EQ(r.status, 30);
        const std::string said = std::string("vaultmix-sweep: ") + c.said;
        // Where stderr is appended to out.csv the refusal line follows "old\n"; otherwise out.csv
        // is untouched.
        EXPECT_EQ(dir.read("out.csv"), c.err_in_csv ? "old\n" + said : "old\n");
        if (!c.err_in_csv) {
            EXPECT_EQ(dir.read("err"), said);
        }
        EXPECT_EQ(dir.read("base.dat"), BASE);
        EXPECT_FALSE(dir.exists("new.csv"));
    }
}

// A second writer of the same -o is refused at once while the first holds
// it (here the test holds the lock itself).
TEST(SweepOutput, SecondWriterRefusedAtOnce) {
    TempDir dir;
    dir.write("base.dat", BASE);
    dir.write("out.csv", "first run's rows\n");
    const int held = ::open(dir.file("out.csv").c_str(), O_WRONLY);
    ASSERT_GE(held, 0);
    // The test holds an exclusive flock; LOCK_NB makes this call fail rather than wait if someone
    // else holds it.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const SweepRun r = sweep(dir, {"-o", "out.csv", "base.dat", "VPS=1,2"});
    EXPECT_EQ(r.status, 30);
    // The sweep is refused at once with status 30, leaving the first writer's rows in place.
    EXPECT_EQ(r.err, "vaultmix-sweep: cannot open out.csv: another run is writing it\n");
    EXPECT_EQ(dir.read("out.csv"), "first run's rows\n");
    ::close(held);
    // Once the lock is released by close, the same run succeeds.
    const SweepRun after = sweep(dir, {"-o", "out.csv", "base.dat", "VPS=1,2"});
    EXPECT_EQ(after.status, 0) << after.err;
}

// With standard error closed, a message written before the rows (here
// that gnuplot is missing) goes nowhere, never into the CSV.
TEST(SweepOutput, ClosedStandardErrorNeverReachesTheCsv) {
    TempDir dir;
    dir.write("base.dat", BASE);
    const SweepRun expected = sweep(dir, {"base.dat", "VPS=10:100:4"});
    ASSERT_EQ(expected.status, 0) << expected.err;
    // Without gnuplot on PATH the plot fails before the rows; with descriptor 2 closed the next
    // file opened, here out.csv, could take that number, so the message must not land in it.
    const SweepRun closed = sweep(dir, {"-o", "out.csv", "--plot", "p.svg", "base.dat", "VPS=10:100:4"},
                                  dir.path().c_str(), [] { ::close(STDERR_FILENO); });
    EXPECT_EQ(closed.status, 5);
    EXPECT_EQ(dir.read("out.csv"), expected.out);
}

TEST(SweepOutput, HelpAndVersionThatCannotBeWrittenExit38) {
    TempDir dir;
    for (const char* option : {"--help", "--version"}) {
        // /dev/full makes the write fail; ">&-" closes standard output. Both must exit 38.
        for (const char* to : {">/dev/full", ">&-"}) {
            const ShellRun r = shell_sweep(dir, option, std::string(to) + " 2>err");
            EXPECT_EQ(r.status, 38) << option << " " << to;
            EXPECT_NE(dir.read("err").find("vaultmix-sweep: error writing standard output: "), std::string::npos)
                << option << " " << to;
        }
    }
}

// Control bytes in what the messages quote come out as '?'.
TEST(SweepArguments, ControlBytesShownAsMarks) {
    TempDir dir;
    dir.write("base.dat", BASE);
    const struct {
        std::vector<std::string> args;
        int status;
        const char* said;
    } cases[] = {
        {{"dir\x1b[2J/deck.dat", "VPS=1"}, 29, "file " },
        {{"-o", "no\x07" "dir/out.csv", "base.dat", "VPS=1"}, 30, "cannot open no?dir/out.csv: "},
        {{"base.dat", "VPS=1\r\x1b[1m"}, 4, "'VPS=1??[1m': not a number"},
        {{"--threads", "\x1b", "base.dat", "VPS=1"}, 4, "'--threads ?'"},
    };
    for (const auto& c : cases) {
        const SweepRun r = sweep(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // No byte below 0x20 except the newline may reach standard error.
        for (const char b : r.err) {
            EXPECT_FALSE(static_cast<unsigned char>(b) < 0x20 && b != '\n') << "byte " << int(b) << " in " << r.err;
        }
    }
    // The deck path in the first case is shown with '?' in place of the escape byte.
    EXPECT_NE(sweep(dir, cases[0].args).err.find("dir?[2J/deck.dat"), std::string::npos);
}

// The rows waiting for their turn are bounded in bytes: 1,024 threads take
// about the memory of two.
TEST(SweepMemory, PendingRowsBoundedWhateverTheThreads) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime takes far more memory than the program";
#endif
    TempDir dir;
    dir.write("base.dat", BASE);
    // 1000 by 1000 = a million cases on 1,024 threads, the rows thrown away in /dev/null; the peak
    // must stay under 64 MiB.
    const SweepRun r = sweep(dir, {"--threads", "1024", "-o", "/dev/null", "base.dat", "VPS=1:3000:1000",
                                   "TCONT=10:60:1000"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(r.max_rss_kib, 64 * 1024) << "peak resident memory at 1,024 threads";
}

// SIGINT and SIGTERM: one line names the cases whose rows are whole in the
// -o file, which ends on a whole row; then the run dies of the signal.
TEST(SweepInterrupt, LineNamesTheWholeRowsThenTheSignalEndsTheRun) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        dir.write("base.dat", BASE);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        // IN_MODIFY on the directory reports writes to files in it, by name.
        ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_MODIFY), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
            const int e = ::open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(e, 2);
            ::signal(SIGINT, SIG_DFL);
            ::execl(SWEEP, SWEEP, "--threads", "2", "-o", "out.csv", "base.dat", "VPS=10:1500:1000000",
                    "TCONT=10:60:1000000", nullptr);
            ::_exit(127);
        }
        // The first rows written: out.csv is modified and no longer empty
        // (it is emptied first).
        bool modified = false;
        const Deadline deadline;
        while (!modified && !deadline.passed()) {
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, deadline.left_ms()) <= 0) continue;
            char events[4096];
            const ssize_t got = ::read(watch, events, sizeof events);
            // inotify records vary in length: each is the fixed header plus len bytes of name.
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                struct stat st {};
                // The file counts as written only once it is non-empty, since the sweep empties it
                // first.
                modified = modified || (e->len > 0 && std::string(e->name) == "out.csv" &&
                                        ::stat(dir.file("out.csv").c_str(), &st) == 0 && st.st_size > 0);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        ::close(watch);
        struct rusage usage {};
        // Without rows in time the child is killed and reaped before the test fails.
        if (!modified) {
            ::kill(pid, SIGKILL);
            wait_for_exit(pid, usage, "vaultmix-sweep, killed");
            FAIL() << "gave up after " << WAIT_BOUND_SECONDS << " s waiting for the first rows in out.csv";
        }
        ::kill(pid, sig);
        const int status = wait_for_exit(pid, usage, "vaultmix-sweep after the signal");
        // The run must die of the signal itself, not exit.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        const std::string csv = dir.read("out.csv");
        ASSERT_FALSE(csv.empty());
        EXPECT_EQ(csv.back(), '\n') << "the file ends on a whole row";
        // Rows are newlines less one for the header.
        const std::size_t rows = static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')) - 1;
        // The interrupt line must count exactly the whole rows the file holds.
        EXPECT_EQ(dir.read("err"), "vaultmix-sweep: interrupted: " + std::to_string(rows) +
                                       " of 1000000000000 cases have whole rows in the output\n");
    }
}

// The plot file gets the CSV's collision rules: refused with status 30
// before a byte of either file is written when it is the deck (by any
// spelling or link), the CSV, standard output or standard error, or, with
// --summarize, one of the CSV files read.
TEST(SweepPlot, CollisionsRefusedBeforeAnythingIsWritten) {
    const struct {
        const char* name;
        const char* setup;  // shell commands run first in the directory
        std::string args;
        std::string redirections;
        const char* said;
    } cases[] = {
        {"a symbolic link to the deck", "ln -s base.dat p.svg", "--plot p.svg base.dat VPS=1,2", ">out 2>err",
         "cannot open p.svg: it is the deck\n"},
        {"a hard link to the deck", "ln base.dat p.svg", "--plot p.svg base.dat VPS=1,2", ">out 2>err",
         "cannot open p.svg: it is the deck\n"},
        {"the deck named .svg", "cp base.dat d.svg", "--plot ./d.svg d.svg VPS=1,2", ">out 2>err",
         "cannot open ./d.svg: it is the deck\n"},
        {"the deck in a Monte Carlo study", "ln -s base.dat p.svg",
         "--samples 5 --plot p.svg base.dat VPS=uniform:1:2", ">out 2>err", "cannot open p.svg: it is the deck\n"},
        {"the deck in a solve", "ln -s base.dat p.svg",
         "--solve VPS --target PTFIN=110000 --plot p.svg base.dat VCONT=40000,50000", ">out 2>err",
         "cannot open p.svg: it is the deck\n"},
        {"standard error", "ln -s /dev/stderr e.svg", "--plot e.svg -o new.csv base.dat VPS=1,2", ">out 2>err",
         "cannot open e.svg: it is standard error\n"},
        {"standard output, the CSV", "ln -s /dev/stdout o.svg", "--plot o.svg base.dat VPS=1,2", ">out 2>err",
         "cannot write standard output: it is the plot file\n"},
        {"standard output beside an -o CSV", "ln -s /dev/stdout o.svg", "--plot o.svg -o new.csv base.dat VPS=1,2",
         ">out 2>err", "cannot open o.svg: it is standard output\n"},
        {"the deck, with -o through a dangling link", "ln -s new.csv l.csv && ln base.dat h.svg",
         "-o l.csv --plot h.svg base.dat VPS=1,2", ">out 2>err", "cannot open h.svg: it is the deck\n"},
        {"an input of --summarize", "cp part.csv p1.svg", "--summarize --plot p1.svg p1.svg", ">out 2>err",
         "cannot open p1.svg: it is one of the CSV files read\n"},
        {"an input of --summarize through a link", "ln -s part.csv s.svg", "--summarize --plot s.svg part.csv",
         ">out 2>err", "cannot open s.svg: it is one of the CSV files read\n"},
    };
    // A four-case study's CSV used as the input for the --summarize cases.
    TempDir source;
    source.write("base.dat", BASE);
    const SweepRun part = sweep(source, {"base.dat", "VPS=1:10:4"});
    ASSERT_EQ(part.status, 0) << part.err;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("base.dat", BASE);
        dir.write("part.csv", part.out);
        ASSERT_EQ(run_shell("cd '" + dir.path() + "' && " + c.setup, c.setup), 0);
        // Whichever file the run reads, the deck or part.csv, must be unchanged after the refusal.
        const std::string before = read_file(dir.file(c.args.starts_with("--summarize") ? "part.csv" : "base.dat"));
        const ShellRun r = shell_sweep(dir, c.args, c.redirections);
        EXPECT_EQ(r.status, 30);
        EXPECT_EQ(dir.read("err"), std::string("vaultmix-sweep: ") + c.said);
        EXPECT_EQ(dir.read("out"), "");
        EXPECT_EQ(dir.read("base.dat"), BASE);
        EXPECT_EQ(dir.read("part.csv"), part.out);
        EXPECT_EQ(read_file(dir.file(c.args.starts_with("--summarize") ? "part.csv" : "base.dat")), before);
        EXPECT_FALSE(dir.exists("new.csv")) << "a CSV this run made goes again";
    }
    // A picture sent to /dev/null is no collision, with or without -o /dev/null, and exits 0.
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox): /dev/null not tried";
    TempDir dir;
    dir.write("base.dat", BASE);
    ASSERT_EQ(run_shell("cd '" + dir.path() + "' && ln -s /dev/null n.svg", "a link to /dev/null"), 0);
    for (const auto& args : {std::vector<std::string>{"--plot", "n.svg", "base.dat", "VPS=1,2"},
                             std::vector<std::string>{"-o", "/dev/null", "--plot", "n.svg", "base.dat", "VPS=1,2"}}) {
        const SweepRun r = sweep(dir, args);
        EXPECT_EQ(r.status, 0) << "a plot thrown away is no collision: " << r.err;
    }
}

// A study that fails before its picture begins leaves an old plot file as
// it was and removes one it made: here gnuplot cannot start under the
// limit, or the Monte Carlo summary cannot have its memory.
TEST(SweepPlot, FailedStudyLeavesThePlotFileAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves terabytes of address space";
#endif
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    TempDir dir;
    dir.write("base.dat", BASE);
    const struct {
        std::vector<std::string> args;
        long megabytes;
        int status;
    } cases[] = {
        {{"base.dat", "PCONT=1e5:2e5:10"}, 8, 5},
        {{"--samples", "1000000", "base.dat", "PCONT=uniform:1e5:2e5"}, 30, 7},
    };
    for (const auto& c : cases) {
        for (const char* plot : {"old.svg", "new.svg"}) {
            SCOPED_TRACE(std::string(plot) + " " + c.args.back());
            dir.write("old.svg", "an old picture\n");
            std::vector<std::string> args = {"-o", "out.csv", "--plot", plot};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const SweepRun r = sweep(dir, args, nullptr, [&c] {
                const rlimit space{static_cast<rlim_t>(c.megabytes) * 1000000, static_cast<rlim_t>(c.megabytes) * 1000000};
                ::setrlimit(RLIMIT_AS, &space);
            });
            EXPECT_EQ(r.status, c.status) << r.err;
            // The old picture is left as it was, and the picture this run would make is not left
            // behind.
            EXPECT_EQ(dir.read("old.svg"), "an old picture\n");
            EXPECT_FALSE(dir.exists("new.svg"));
        }
    }
}

// Limits on the address space, from below what one thread needs to more
// than every thread asked needs: each run either gives the one-thread CSV
// with status 0 or ends with status 7 and its old -o content intact; none
// aborts. A Monte Carlo study whose summary cannot have its memory fails
// before its first row.
TEST(SweepThreads, AddressSpaceLimitsNeverAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves terabytes of address space";
#endif
    TempDir dir;
    dir.write("base.dat", BASE);
    const std::vector<std::string> study = {"base.dat", "VPS=1:3000:300", "TCONT=10:60:100"};
    std::vector<std::string> args = {"--threads", "1"};
    args.insert(args.end(), study.begin(), study.end());
    const SweepRun one = sweep(dir, args);
    ASSERT_EQ(one.status, 0) << one.err;
    int ran = 0, refused = 0;
    // 9 limits by 5 thread counts by 3 rounds, 135 runs of a 300 by 100 grid.
    for (const long megabytes : {4L, 15L, 20L, 30L, 40L, 50L, 65L, 100L, 200L}) {
        for (const char* threads : {"1", "3", "8", "16", "64"}) {
            for (int round = 0; round < 3; ++round) {
                SCOPED_TRACE(std::to_string(megabytes) + " MB, " + threads + " threads, round " +
                             std::to_string(round));
                dir.write("out.csv", "old\n");
                std::vector<std::string> a = {"--threads", threads, "-o", "out.csv"};
                a.insert(a.end(), study.begin(), study.end());
                const SweepRun r = sweep(dir, a, nullptr, [megabytes] {
                    const rlimit space{static_cast<rlim_t>(megabytes) * 1000000, static_cast<rlim_t>(megabytes) * 1000000};
                    ::setrlimit(RLIMIT_AS, &space);
                });
                if (r.status == 0) {
                    ++ran;
                    EXPECT_TRUE(dir.read("out.csv") == one.out) << "the CSV equals the one-thread run's";
                } else {
                    ++refused;
                    // Any status but 0 must be 7; an abort or a signal gives another and stops the
                    // test here.
                    ASSERT_EQ(r.status, 7) << r.err;
                    EXPECT_NE(r.err.find("out of memory"), std::string::npos) << r.err;
                    EXPECT_EQ(dir.read("out.csv"), "old\n");
                }
            }
        }
    }
    // At least one limit must leave room for the whole study.
    EXPECT_GT(ran, 0);
    dir.write("out.csv", "old\n");
    const SweepRun mc = sweep(dir, {"--samples", "1000000", "-o", "out.csv", "base.dat", "VPS=uniform:1:3000"},
                              nullptr, [] {
                                  const rlimit space{30000000, 30000000};
                                  ::setrlimit(RLIMIT_AS, &space);
                              });
    // A million draws under 30 MB fail before the first row, and out.csv keeps "old\n".
    EXPECT_EQ(mc.status, 7) << mc.err;
    EXPECT_EQ(mc.err, "vaultmix-sweep: out of memory after 0 of 1000000 cases (a limit on the address space?); "
                      "out.csv is left as it was\n");
    EXPECT_EQ(dir.read("out.csv"), "old\n");
    // --summarize of a study too large for the limit.
    for (int k = 1; k <= 2; ++k) {
        // Two parts of 200,000 draws, 100,000 rows each, written without a limit.
        const SweepRun part = sweep(dir, {"--samples", "200000", "--part", std::to_string(k) + "/2", "-o",
                                          "mc" + std::to_string(k) + ".csv", "base.dat", "VPS=uniform:1:3000"});
        ASSERT_EQ(part.status, 0) << part.err;
    }
    const SweepRun joined = sweep(dir, {"--summarize", "mc1.csv", "mc2.csv"}, nullptr, [] {
        const rlimit space{10000000, 10000000};
        ::setrlimit(RLIMIT_AS, &space);
    });
    // Reading both parts under 10 MB fails with status 7 and no summary.
    EXPECT_EQ(joined.status, 7) << joined.err;
    EXPECT_EQ(joined.err, "vaultmix-sweep: out of memory reading the CSV files (a limit on the address space?); "
                          "no summary made\n");
}

// The file-size limit (ulimit -f) fails the write instead of killing the
// study: 38 for the CSV, cut back to its last whole row, and no plot; 5 for
// the plot.
TEST(SweepOutput, FileSizeLimitFailsTheWrite) {
    TempDir dir;
    dir.write("base.dat", BASE);
    // Returns a setup that sets RLIMIT_FSIZE to bytes; SIGXFSZ is left at its default, which ends
    // a process, so status 38 shows the sweep handles the failed write itself.
    const auto limit = [](rlim_t bytes) {
        return [bytes] {
            const rlimit size{bytes, bytes};
            ::setrlimit(RLIMIT_FSIZE, &size);
        };
    };
    const SweepRun r = sweep(dir, {"-o", "f.csv", "base.dat", "VPS=1:3000:3000"}, nullptr, limit(20000));
    ASSERT_EQ(r.status, 38) << "killed by SIGXFSZ? " << r.err;
    const std::string csv = dir.read("f.csv");
    const auto rows = csv_rows(csv);
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv.back(), '\n') << "the CSV ends on a whole row";
    for (const auto& row : rows) EXPECT_EQ(row.size(), 19u);
    // The message names the file and counts the whole rows it keeps.
    EXPECT_EQ(r.err, "vaultmix-sweep: error writing f.csv: File too large; f.csv is cut back to its last whole row: "
                     "it holds the header and " + std::to_string(rows.size() - 1) + " rows\n");
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox): the plot not tried";
    // Under 4000 bytes the three-line CSV fits but the picture does not: status 5.
    const SweepRun p = sweep(dir, {"-o", "g.csv", "--plot", "g.svg", "base.dat", "VPS=1,2"}, nullptr, limit(4000));
    EXPECT_EQ(p.status, 5) << p.err;
    EXPECT_NE(p.err.find("writing g.svg: File too large"), std::string::npos) << p.err;
    EXPECT_EQ(csv_rows(dir.read("g.csv")).size(), 3u);
    // A CSV that fails leaves no plot behind: the file this study made goes.
    const SweepRun both = sweep(dir, {"-o", "h.csv", "--plot", "h.svg", "base.dat", "VPS=1:3000:3000"}, nullptr,
                                limit(20000));
    EXPECT_EQ(both.status, 38) << both.err;
    EXPECT_EQ(both.err.find("vaultmix-sweep: error writing h.csv: File too large"), 0u) << both.err;
    EXPECT_FALSE(dir.exists("h.svg"));
}

// --summarize's only output is its summary: a standard error that cannot
// take it is a failed write.
TEST(SweepSummarize, SummaryThatCannotBeWrittenExits38) {
    TempDir dir;
    dir.write("base.dat", BASE);
    dir.write("part.csv", sweep(dir, {"base.dat", "VPS=1:10:4"}).out);
    // --summarize writes only to standard error, so /dev/full there is a failed write, status 38;
    // 2>err succeeds.
    EXPECT_EQ(shell_sweep(dir, "--summarize part.csv", "2>/dev/full").status, 38);
    EXPECT_EQ(shell_sweep(dir, "--summarize part.csv", "2>err").status, 0);
}

// Rows whose columns contradict one another are refused, naming the file
// and line, rather than folded into the summary.
TEST(SweepSummarize, RefusesRowsThatContradictThemselves) {
    TempDir dir;
    dir.write("base.dat", BASE);
    const SweepRun study = sweep(dir, {"base.dat", "VPS=1:10:4"});
    ASSERT_EQ(study.status, 0) << study.err;
    // A four-case study whose first data row is converged and physical.
    const auto rows = csv_rows(study.out);
    ASSERT_EQ(rows[1][7], "converged");
    ASSERT_EQ(rows[1][14], "yes");
    const struct {
        std::size_t column;
        const char* value;
        const char* said;
    } cases[] = {
        {7, "no_root", "its ending is no_root, yet it has a final state"},
        {8, "abc", "its passes column is not a whole number from 0 to 1000"},
        {8, "", "its passes column is not a whole number from 0 to 1000"},
        {8, "1001", "its passes column is not a whole number from 0 to 1000"},
        {8, "0", "its search has a final state, yet it made no pass"},
        {7, "not_converged", "it is physical, yet its search did not converge"},
        {10, "inf", "it is physical, yet its figures are not a converged state inside the model"},
        {10, "nan", "it is physical, yet its figures are not a converged state inside the model"},
        {10, "-5", "it is physical, yet its figures are not a converged state inside the model"},
        {9, "-inf", "it is physical, yet its figures are not a converged state inside the model"},
        {9, "-300", "it is physical, yet its figures are not a converged state inside the model"},
        {9, "5000", "it is physical, yet its figures are not a converged state inside the model"},
        {11, "abc", "it is physical, yet its figures are not a converged state inside the model"},
        {13, "1.5", "it is physical, yet its figures are not a converged state inside the model"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "=" + c.value);
        std::string text = study.out.substr(0, study.out.find('\n') + 1);
        for (std::size_t k = 1; k < rows.size(); ++k) {
            std::vector<std::string> row = rows[k];
            if (k == 2) row[c.column] = c.value;
            // The row is joined with plain commas, without quoting.
            for (std::size_t j = 0; j < row.size(); ++j) text += (j == 0 ? "" : ",") + row[j];
            text += "\n";
        }
        dir.write("bad.csv", text);
        const SweepRun r = sweep(dir, {"--summarize", "bad.csv"});
        EXPECT_EQ(r.status, 6);
        EXPECT_EQ(r.err, std::string("vaultmix-sweep: bad.csv line 3: not a row of vaultmix-sweep: ") + c.said + "\n");
    }
}

// Whatever the two programs quote from outside (names, arguments, the
// study text of a CSV) comes out with control bytes shown as '?', on every
// message path.
TEST(SweepArguments, EscapeSequencesNeverReachTheTerminal) {
    const std::string esc = "\x1b[2J";
    TempDir dir;
    dir.write("base.dat", BASE);
    const SweepRun part = sweep(dir, {"base.dat", "VPS=1:10:4"});
    ASSERT_EQ(part.status, 0) << part.err;
    dir.write("p" + esc + ".csv", part.out);
    std::string other = part.out;
    // Renames the study tag's "grid" after the comma, four characters, to "g" and the escape, so
    // other.csv is another study.
    for (std::size_t at = other.find(",grid:"); at != std::string::npos; at = other.find(",grid:", at + 1)) {
        other.replace(at + 1, 4, "g" + esc);
    }
    dir.write("other.csv", other);
    dir.write("bad" + esc + ".csv", "a,b\n");
    // Each message must quote the outside text with every control byte shown as '?'.
    const std::pair<std::vector<std::string>, const char*> sweeps[] = {
        {{"--summarize", "none" + esc + ".csv"}, "cannot open none?[2J.csv"},
        {{"--summarize", "p" + esc + ".csv", "p" + esc + ".csv"}, "p?[2J.csv is given twice"},
        {{"--summarize", "bad" + esc + ".csv"}, "bad?[2J.csv line 1: not a row"},
        {{"--summarize", "p" + esc + ".csv", "other.csv"}, "a case of another study (g?[2J"},
        {{"--plot", "l" + esc + ".svg", "base.dat", "VPS=1"}, "the file name holds a control character"},
        {{"dir" + esc + "/deck.dat", "VPS=1"}, "dir?[2J/deck.dat"},
        {{"-o", "no" + esc + "/out.csv", "base.dat", "VPS=1"}, "cannot open no?[2J/out.csv"},
        {{"base.dat", "VPS=1" + esc}, "'VPS=1?[2J'"},
        {{"--threads", esc, "base.dat", "VPS=1"}, "'--threads ?[2J'"},
        {{"--what" + esc}, "--what?[2J"},
        {{"--summarize", "c1\xc2\x9b" "31m.csv"}, "cannot open c1?31m.csv"},
    };
    // Refuses any byte below 0x20 but CR and LF, DEL, and a C1 control in UTF-8: 0xC2 followed by
    // a byte from 0x80 to 0x9F.
    const auto clean = [](const std::string& text) {
        for (std::size_t k = 0; k < text.size(); ++k) {
            const auto b = static_cast<unsigned char>(text[k]);
            const bool line_end = b == '\n' || b == '\r';  // vaultmix ends its lines in CR LF, some in CR CR LF
            const bool c1 = b == 0xC2 && k + 1 < text.size() && (static_cast<unsigned char>(text[k + 1]) & 0xE0) == 0x80;
            if ((b < 0x20 && !line_end) || b == 0x7F || c1) return false;
        }
        return true;
    };
    for (const auto& [args, said] : sweeps) {
        const SweepRun r = sweep(dir, args);
        SCOPED_TRACE(r.err);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(said), std::string::npos) << said;
        EXPECT_TRUE(clean(r.err));
    }
    // vaultmix: its options, a -C directory, and a working directory's name
    // in the diagnostic of a missing deck.
    ASSERT_EQ(::mkdir(dir.file("w" + esc).c_str(), 0755), 0);
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {dir.path(), {"--properties=" + esc}},
        {dir.path(), {"--properties", esc}},
        {dir.path(), {"-C", "none" + esc}},
        {dir.path(), {"--what" + esc}},
        {dir.file("w" + esc), {}},
    };
    for (const auto& [where, arguments] : runs) {
        RunOptions options;
        options.arguments = arguments;
        const RunResult r = run_vaultmix(where, options);
        SCOPED_TRACE(r.err);
        EXPECT_NE(r.exit_status, 0);
        // The name is shown, with '?' for the escape byte.
        EXPECT_NE((r.err + r.out).find("?[2J"), std::string::npos) << "the name is shown";
        EXPECT_TRUE(clean(r.err));
        EXPECT_TRUE(clean(r.out));
    }
}

// Cases from decks with a slip (here kelvin for degrees C, bar for Pa) are
// not physical, however they end, and the summary counts them by their
// slip, not as outside the model; --summarize says the same from the parts.
TEST(SweepStudy, SlipsAreCountedAndNeverPhysical) {
    TempDir dir;
    dir.write("base.dat", BASE);
    // Three TCONT by two PCONT values, six cases; only TCONT 20 with PCONT 101300 has no slip.
    const std::vector<std::string> study = {"base.dat", "TCONT=20,303.15,313.15", "PCONT=1.013,101300"};
    const SweepRun whole = sweep(dir, study);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const auto rows = csv_rows(whole.out);
    ASSERT_EQ(rows.size(), 7u);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        // A row has a slip unless it is TCONT 20 with PCONT 101300.
        const bool slip = rows[k][2] != "20" || rows[k][1] != "101300";
        if (slip) {
            EXPECT_NE(rows[k][14], "yes") << whole.out;
        }
    }
    // The one that converged did so inside the model's ranges: it is not
    // counted as outside the model.
    EXPECT_EQ(whole.err.rfind("vaultmix-sweep: 6 cases: 1 converged (0 of them outside the model, 1 with a slip in "
                              "the deck), 4 no_root, 1 not_converged\n", 0), 0u) << whole.err;
    EXPECT_NE(whole.err.find("vaultmix-sweep: TCONT from 233.15 to 473.15 °C, likely in kelvin (write 30 for "
                             "303.15 K): 4 cases, TCONT 303.15 to 313.15 °C, PCONT 1.0130 to 101300 Pa\n"),
              std::string::npos) << whole.err;
    EXPECT_NE(whole.err.find("vaultmix-sweep: PCONT below 1000 Pa or the vapour pressure, likely in bar, MPa, kPa "
                             "or hPa (write 101300 for 1.013 bar): 3 cases, TCONT 20.00 to 313.15 °C, PCONT 1.0130 Pa\n"),
              std::string::npos) << whole.err;
    // The two parts' --summarize must give the same slip counts and lines.
    for (int k = 1; k <= 2; ++k) run_part(dir, study, k, 2, "s" + std::to_string(k) + ".csv");
    const SweepRun joined = sweep(dir, summarize_args({"s2.csv", "s1.csv"}));
    ASSERT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(joined.err, whole.err);
}

}  // namespace
}  // namespace vaultmix::testing

namespace vaultmix::testing {
namespace {

// A case file with its pressure and volume in units: the grid's values
// without a unit are in the file's MPa.
const std::string CASE_FILE = R"(title = "studied case"
[containment]
volume = "50970 m3"
pressure = "0.1013 MPa"
temperature = "26.85 degC"
[[release]]
name = "primary"
volume = "354 m3"
pressure = "15.5 MPa"
state = "saturated liquid"
)";

// The columns after the varied keys, 13 of them, in every case-file study's header.
const char* const CASE_OUTPUTS =
    "ending,passes,TFIN [°C],PTFIN [Pa],PVFIN [Pa],PAFIN [Pa],XQUAL,physical,phase,case,cases,study,properties\n";

// The figure `key` of the final state in vaultmix's JSON record.
double final_figure(const std::string& json, const std::string& key) {
    // The search starts at the "final" object, so an earlier key of the same name is not taken.
    const std::size_t at = json.find("\"" + key + "\": ", json.find("\"final\": {"));
    EXPECT_NE(at, std::string::npos) << key;
    // key.size() + 4 steps past the two quotes, the colon and the space to the number; a missing
    // key reads as 0.0 after the failure is recorded.
    return at == std::string::npos ? 0.0 : std::strtod(json.c_str() + at + key.size() + 4, nullptr);
}

// The case file with the containment pressure and the release's volume as
// bare numbers (the row's SI values, as written).
std::string case_with(const std::string& pressure, const std::string& volume) {
    std::string text = CASE_FILE;
    // Replaces the quoted "0.1013 MPa", 12 characters with its quotes, and the quoted "354 m3", 8
    // characters, with the row's bare numbers.
    text.replace(text.find("\"0.1013 MPa\""), 12, pressure);
    text.replace(text.find("\"354 m3\""), 8, volume);
    return text;
}

// Each row equals vaultmix's record of the case file written with the
// row's values, to the bit.
void check_case_rows_against_vaultmix(const std::vector<std::vector<std::string>>& rows) {
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const auto& c = rows[k];
        SCOPED_TRACE("row " + std::to_string(k) + ": " + c[0] + " Pa, " + c[1] + " m3");
        TempDir dir;
        dir.write("case.toml", case_with(c[0], c[1]));
        RunOptions options;
        // vaultmix writes its record of the case to case.json.
        options.arguments = {"--json", "case.json", "case.toml"};
        const RunResult run = run_vaultmix(dir.path(), options);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        const std::string json = dir.read("case.json");
        EXPECT_EQ(c[2], "converged");
        EXPECT_NE(json.find("\"passes\": " + c[3] + ","), std::string::npos) << c[3];
        // Each figure is compared bit for bit with the JSON record.
        EXPECT_EQ(number(c[4]), final_figure(json, "temperature_degC"));
        EXPECT_EQ(number(c[5]), final_figure(json, "total_pressure_Pa"));
        EXPECT_EQ(number(c[6]), final_figure(json, "vapour_pressure_Pa"));
        EXPECT_EQ(number(c[7]), final_figure(json, "air_pressure_Pa"));
        EXPECT_EQ(number(c[8]), final_figure(json, "quality"));
        EXPECT_EQ(c[9], "yes");
        EXPECT_NE(json.find("\"phase\": \"" + c[10] + "\""), std::string::npos) << c[10];
        EXPECT_EQ(c[11], std::to_string(k - 1));
        EXPECT_EQ(c.back(), "if97") << "the case file's default property set";
    }
}

// A grid over two keys, one in the file's unit and one in a unit given:
// the columns name the keys with their SI units, the values are SI, and
// each row is what vaultmix computes for the case file written with it. A
// deck's study beside it keeps the deck's header.
TEST(SweepCaseFile, GridOverKeysWithUnitsEqualsVaultmix) {
    TempDir dir;
    dir.write("case.toml", CASE_FILE);
    // 0.1 to 0.3 in the file's MPa and 3e5 or 354e3 L: three pressures by two volumes, six cases.
    const SweepRun grid = sweep(dir, {"case.toml", "containment.pressure=0.1:0.3:3", "release.primary.volume=3e5,354e3:L"});
    ASSERT_EQ(grid.status, 0) << grid.err;
    const auto rows = csv_rows(grid.out);
    ASSERT_EQ(rows.size(), 1u + 6u);
    EXPECT_EQ(first_line(grid.out),
              std::string("containment.pressure [Pa],release.primary.volume [m3],") + CASE_OUTPUTS);
    // The first operand varies fastest: row 2 is 0.2 MPa with 300 m3, and row 4 is 0.1 MPa with
    // 354 m3.
    EXPECT_EQ(number(rows[2][0]), 1e6 * 0.2) << "MPa, as the file writes the pressure";
    EXPECT_EQ(number(rows[4][1]), 1e-3 * 354e3) << "the unit given";
    EXPECT_EQ(rows[1][12], "6") << "the study's case count";
    EXPECT_EQ(rows[1][13].rfind("case-grid:containment.pressure*3:release.primary.volume*2:", 0), 0u) << rows[1][13];
    // A case-file study's summary also counts refused cases.
    EXPECT_EQ(first_line(grid.err),
              "vaultmix-sweep: 6 cases: 6 converged (0 of them outside the model), 0 no_root, 0 not_converged, 0 refused\n");
    check_case_rows_against_vaultmix(rows);

    dir.write("base.dat", BASE);
    const SweepRun deck_study = sweep(dir, {"base.dat", "VPS=300,400"});
    ASSERT_EQ(deck_study.status, 0) << deck_study.err;
    EXPECT_EQ(first_line(deck_study.out), sweep::csv_header());
    EXPECT_EQ(first_line(deck_study.out),
              "VCONT,PCONT,TCONT,TREFK,VPS,VSPPS,UPS,ending,passes,TFIN,PTFIN,PVFIN,PAFIN,XQUAL,physical,case,cases,"
              "study,properties\n");
}

// A Monte Carlo study over two keys whose temperature draws fall below
// where the properties hold (physical, so drawn): those cases are refused
// rows, counted and named in the summary; the rows are the same on any
// thread count and in parts; --summarize refuses the CSV.
TEST(SweepCaseFile, MonteCarloOverTwoKeysWithRefusedCases) {
    TempDir dir;
    dir.write("case.toml", CASE_FILE);
    // Temperatures drawn from −20 to 40 degrees C; volumes from a normal of 354 m3 with an SD of
    // 20 m3.
    const std::vector<std::string> study = {"--samples", "80", "--seed", "11", "case.toml",
                                            "containment.temperature=uniform:-20:40", "release.primary.volume=normal:354:20:m3"};
    std::vector<std::string> one = study;
    one.insert(one.begin(), {"--threads", "1"});
    const SweepRun mc = sweep(dir, one);
    ASSERT_EQ(mc.status, 0) << mc.err;
    const auto rows = csv_rows(mc.out);
    ASSERT_EQ(rows.size(), 1u + 80u);
    EXPECT_EQ(first_line(mc.out), std::string("containment.temperature [degC],release.primary.volume [m3],") + CASE_OUTPUTS);
    std::size_t refused = 0, first = 0;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const auto& c = rows[k];
        // 2 key columns plus 13 output columns.
        ASSERT_EQ(c.size(), 15u);
        // Physical, but below where the if97 properties hold.
        const bool below = number(c[0]) < 0.01;
        EXPECT_EQ(c[2], below ? "refused" : "converged") << c[0];
        if (below) {
            EXPECT_EQ(c[4] + c[5] + c[6] + c[7] + c[8] + c[10], "") << "no final state";
            EXPECT_EQ(c[9], "no");
            // first keeps the zero-based index of the first refused case.
            if (refused++ == 0) first = k - 1;
        } else {
            EXPECT_EQ(c[9], "yes");
            EXPECT_EQ(c[10], "saturated");
        }
    }
    ASSERT_GT(refused, 0u);
    // Some refused, but fewer than half of the 80.
    ASSERT_LT(refused, 40u);
    EXPECT_EQ(first_line(mc.err), "vaultmix-sweep: 80 cases: " + std::to_string(80 - refused) +
                                      " converged (0 of them outside the model), 0 no_root, 0 not_converged, " +
                                      std::to_string(refused) + " refused\n");
    EXPECT_NE(mc.err.find("vaultmix-sweep: refused: " + std::to_string(refused) + " cases, containment.temperature "),
              std::string::npos) << mc.err;
    EXPECT_NE(mc.err.find("vaultmix-sweep: case " + std::to_string(first) +
                          ", the first refused: containment.temperature: expected a temperature from 0.01 to 350 degC, "
                          "where the if97 properties hold\n"),
              std::string::npos) << mc.err;
    EXPECT_NE(mc.err.find("Spearman's rank correlation over the " + std::to_string(80 - refused) +
                          " converged cases inside the model: release.primary.volume +"),
              std::string::npos) << mc.err;

    std::vector<std::string> three = study;
    three.insert(three.begin(), {"--threads", "3"});
    // Three threads and two parts must give the same rows.
    EXPECT_EQ(sweep(dir, three).out, mc.out);
    for (int k = 1; k <= 2; ++k) run_part(dir, study, k, 2, "part" + std::to_string(k) + ".csv");
    EXPECT_EQ(dir.read("part1.csv") + dir.read("part2.csv"), mc.out);
    dir.write("whole.csv", mc.out);
    const SweepRun summary = sweep(dir, summarize_args({"whole.csv"}));
    // --summarize refuses the whole case-file CSV with status 6, and part 2 without its header
    // too.
    EXPECT_EQ(summary.status, 6);
    EXPECT_EQ(summary.err.rfind("vaultmix-sweep: whole.csv line 1: a CSV of a study over a case file's keys", 0), 0u)
        << summary.err;
    EXPECT_EQ(sweep(dir, summarize_args({"part2.csv"})).status, 6) << "a part without the header";
}

// Operands the case file cannot take are usage errors naming them, found
// before anything is written; a case file that is itself wrong fails as
// vaultmix fails on it.
TEST(SweepCaseFile, BadOperandsAndBadCaseFiles) {
    TempDir dir;
    dir.write("case.toml", CASE_FILE);
    const std::pair<std::vector<std::string>, const char*> usage[] = {
        {{"case.toml", "containment.presure=1,2"},
         "'containment.presure=1,2': containment.presure is not a key a study varies; did you mean "
         "'containment.pressure'?"},
        {{"case.toml", "containment.pressure=1:2:3:kg"},
         "'containment.pressure=1:2:3:kg': kg is a mass, not a pressure; containment.pressure takes Pa, kPa, MPa, "
         "bar or psia"},
        {{"case.toml", "release.primary.mass=1,2"}, "the case file does not state release.primary.mass"},
        {{"case.toml", "release.secondary.volume=1"}, "the case file has no release secondary; its releases: primary"},
        {{"case.toml", "release.1.volume=1", "release.primary.volume=2"}, "release.primary.volume is varied twice"},
        {{"--plot", "p.svg", "case.toml", "release.1.volume=1"}, "a case file's study draws no plot"},
        {{"--solve", "release.primary.volume", "--target", "PTFIN=5e5", "case.toml", "release.1.volume=1,2"},
         "the solved key release.primary.volume cannot be varied too"},
        {{"missing.toml", "containment.pressur=1"}, "did you mean 'containment.pressure'?"},
        // Finite in their own unit, beyond the doubles once in kg.
        {{"case.toml", "containment.pressure=1e300,1.7e308:MPa"}, "its values leave the doubles in Pa"},
        {{"--samples", "3", "case.toml", "containment.pressure=uniform:1:1.7e308:MPa"}, "could leave the doubles"},
        // Draws beyond the physical limits, in the unit given.
        {{"--samples", "3", "case.toml", "containment.humidity=uniform:70:110"},
         "uniform can draw 110 %, a humidity outside 0 to 100 %; keep its values inside 0 to 100 %"},
        {{"--samples", "3", "case.toml", "containment.temperature=normal:100:30:K"},
         "normal can draw -157.15 K, a temperature at or below absolute zero; write truncnormal:100:30:0:B"},
        {{"case.toml", "release.primary.volume=triangular:1:2:3"}, "a distribution needs --samples N"},
    };
    for (const auto& [args, said] : usage) {
        std::vector<std::string> with_output = args;
        // -o goes first, so each refusal also shows no out.csv was created.
        with_output.insert(with_output.begin(), {"-o", "out.csv"});
        const SweepRun r = sweep(dir, with_output);
        EXPECT_EQ(r.status, 4) << said;
        EXPECT_EQ(r.err.rfind("vaultmix-sweep: usage error: ", 0), 0u) << r.err;
        EXPECT_NE(first_line(r.err).find(said), std::string::npos) << r.err;
        EXPECT_FALSE(dir.exists("out.csv")) << said;
    }
    // A volume in kg and an unclosed table header, with vaultmix's statuses 64 and 59.
    const std::pair<std::string, int> files[] = {
        {"[containment]\nvolume = \"5 kg\"\npressure = 1e5\ntemperature = 20\n[[release]]\nmass = 1\nenthalpy = 1e5\n", 64},
        {"[containment\n", 59},
    };
    for (const auto& [text, status] : files) {
        dir.write("bad.toml", text);
        RunOptions options;
        options.arguments = {"bad.toml"};
        const RunResult run = run_vaultmix(dir.path(), options);
        ASSERT_EQ(run.exit_status, status) << run.err;
        const SweepRun r = sweep(dir, {"-o", "out.csv", "bad.toml", "containment.pressure=1,2"});
        EXPECT_EQ(r.status, status);
        const std::string line = first_line(run.err);
        EXPECT_NE(line.find("bad.toml:"), std::string::npos) << line;
        // The sweep's first line is vaultmix's under the sweep's name.
        EXPECT_EQ(first_line(r.err), "vaultmix-sweep: " + line.substr(std::string("vaultmix: ").size()));
        EXPECT_FALSE(dir.exists("out.csv"));
    }
}

// --solve over a key: the solved row is the case file's run with the
// solved value, its final pressure on the target.
TEST(SweepCaseFile, SolveForAKey) {
    TempDir dir;
    dir.write("case.toml", CASE_FILE);
    const SweepRun r = sweep(dir, {"--solve", "release.primary.volume", "--target", "PTFIN=5e5", "case.toml",
                                   "containment.pressure=0.1,0.12"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A case-file solve's header: target and solution come before properties, 17 columns.
    EXPECT_EQ(first_line(r.out), "containment.pressure [Pa],release.primary.volume [m3],ending,passes,TFIN [°C],"
                                 "PTFIN [Pa],PVFIN [Pa],PAFIN [Pa],XQUAL,physical,phase,case,cases,study,target,"
                                 "solution,properties\n");
    const auto rows = csv_rows(r.out);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        // Column 14 is the target and 15 the solution; PTFIN lies within 1e-9 of 5e5 Pa.
        EXPECT_EQ(rows[k][14], "PTFIN=5e+05");
        EXPECT_EQ(rows[k][15], "exact");
        EXPECT_NEAR(number(rows[k][5]), 5e5, 5e5 * 1e-9);
    }
    // The higher containment pressure solves to the smaller release volume.
    EXPECT_GT(number(rows[1][1]), number(rows[2][1])) << "more air, less water for the same pressure";
    // The shared check reads the case index and properties from the end columns, so the solve's
    // two extra columns do not disturb it.
    check_case_rows_against_vaultmix(rows);
    EXPECT_NE(r.err.find("vaultmix-sweep: 2 cases solved for release.primary.volume at PTFIN=5e+05: 2 exact, 0 "
                         "unconverged, 0 none;"),
              std::string::npos) << r.err;
}

}  // namespace
}  // namespace vaultmix::testing
