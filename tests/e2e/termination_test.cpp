// How runs end: opening failures and their diagnostics, the report-file cut,
// read-only files, failed writes, locks, interrupts and the exit statuses.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "e2e/run_helpers.hpp"
#include "support/matching.hpp"

namespace vaultmix::testing {
namespace {


// The column header of the traceback that follows a severe diagnostic on standard error; it must
// come right after the diagnostic's own line, CR LF included.
const std::string TRACEBACK_HEADER =
    "Image              PC        Routine            Line        Source             \r\n";

// Runs with the privileges of an unprivileged user: directly when this is
// not root, through setpriv when it is.
bool unprivileged(RunOptions& options) {
    // A caller that is not root already meets the file permissions the tests set, so the options
    // are left as given.
    if (::geteuid() != 0) {
        return true;
    }
    // As root, a mode of 0444 would not stop the run from writing, so without the helper the
    // caller must skip the test.
    if (!can_run_unprivileged()) {
        return false;
    }
    // This replaces any prefix set before; the run then starts through the helper with an
    // unprivileged identity.
    options.prefix = unprivileged_prefix();
    return true;
}

TEST(Termination, MissingDeckIsCreatedAndEndsWithEndOfFile) {
    // The pattern below needs a numeric source line in the traceback row, which only a build with
    // line information prints.
    if (!VAULTMIX_LINE_INFO) {
        GTEST_SKIP() << "built without debug information: the traceback shows no source lines";
    }
    TempDir dir;
    // Written before the run so that the end shows the failed deck read leaves the old report as
    // it was, byte for byte.
    dir.write("vaultmix.out", "old report\r\nkept\r\n");
    const RunResult r = run_vaultmix(dir.path());
    EXPECT_EQ(r.exit_status, 24);
    EXPECT_EQ(r.out, "");
    const std::string err = without_locator(r.err);
    EXPECT_EQ(first_line(err), "vaultmix: severe (24): end-of-file during read, unit 5, file " +
                                   real_path(dir.path()) + "/vaultmix.dat\r\r\n");
    // Everything after the first diagnostic line; the traceback header has to start there and not
    // further down.
    const std::string after_first = err.substr(first_line(err).size());
    EXPECT_EQ(after_first.substr(0, TRACEBACK_HEADER.size()), TRACEBACK_HEADER);
    // Module 17, address 8, routine 17, line right-aligned in 10.
    EXPECT_TRUE(contains_match(
        r.err, "\r\nvaultmix {9}  [0-9A-F]{8}  VAULTMIX {9}  (?= {0,9}[0-9]{1,10}  )[ 0-9]{10}"
               "  startup\\.cpp\r\n"))
        << r.err;
    // The run creates the missing deck empty, and reading the title from it hits end of file:
    // status 24.
    EXPECT_TRUE(dir.exists("vaultmix.dat"));
    EXPECT_EQ(dir.read("vaultmix.dat"), "");
    EXPECT_EQ(dir.read("vaultmix.out"), "old report\r\nkept\r\n");
}

TEST(Termination, OldReportIsCutToTheNewRecords) {
    TempDir fresh;
    fresh.write("vaultmix.dat", reference_deck());
    run_vaultmix(fresh.path());
    // The expected report comes from a directory that had no report before the run.
    const std::string expected = fresh.read("vaultmix.out");

    TempDir dir;
    dir.write("vaultmix.dat", reference_deck());
    // 200000 bytes is far more than a whole report, so any tail of the old content left after the
    // new records would show in the comparison.
    dir.write("vaultmix.out", std::string(200000, 'x'));
    const RunResult r = run_vaultmix(dir.path());
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("vaultmix.out"), expected);
}

TEST(Termination, ReadOnlyReportFailsAtTheFirstRecord) {
    RunOptions options;
    if (!unprivileged(options)) {
        GTEST_SKIP() << "running as root without setpriv: cannot make a file read-only for the run";
    }
    TempDir dir;
    dir.write("vaultmix.dat", reference_deck());
    dir.write("vaultmix.out", "old\r\n");
    ::chmod(dir.file("vaultmix.out").c_str(), 0444);
    ::chmod(dir.file("vaultmix.dat").c_str(), 0444);
    // Status 47 with an empty console means the failed write to the report comes before anything
    // is written to the console.
    const RunResult r = run_vaultmix(dir.path(), options);
    EXPECT_EQ(r.exit_status, 47);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(first_line(r.err), "vaultmix: severe (47): write to READONLY file, unit 6, file " +
                                     real_path(dir.path()) + "/vaultmix.out\r\r\n");
    EXPECT_EQ(dir.read("vaultmix.out"), "old\r\n");
}

TEST(Termination, TracebackNamesTheCorrelationThatWrote) {
    if (!VAULTMIX_LINE_INFO) {
        GTEST_SKIP() << "built without debug information: the traceback shows no source lines";
    }
    RunOptions options;
    if (!unprivileged(options)) {
        GTEST_SKIP() << "running as root without setpriv: cannot make a file read-only for the run";
    }
    TempDir dir;
    // The third containment value is 2.0 here, where the reference deck has 30.0.
    dir.write("vaultmix.dat", deck("50000.0 1.01E5 2.0 273.15", "300.0 1.3E-3 1.25E6"));
    dir.write("vaultmix.out", "");
    ::chmod(dir.file("vaultmix.out").c_str(), 0444);
    const RunResult r = run_vaultmix(dir.path(), options);
    EXPECT_EQ(r.exit_status, 47);
    // The first record is PSAT's range warning: its row comes before the
    // run sequence's.
    EXPECT_TRUE(contains_match(r.err, "  PSAT +[0-9]+  correlations\\.cpp\r\nvaultmix +[0-9A-F]{8}  VAULTMIX "))
        << r.err;
}

TEST(Termination, ReadOnlyDeckIsReadNormally) {
    RunOptions options;
    if (!unprivileged(options)) {
        GTEST_SKIP() << "running as root without setpriv: cannot make a file read-only for the run";
    }
    TempDir dir;
    dir.write("vaultmix.dat", reference_deck());
    ::chmod(dir.file("vaultmix.dat").c_str(), 0444);
    ::chmod(dir.path().c_str(), 0777);
    const RunResult r = run_vaultmix(dir.path(), options);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    // 66 lines is the full report of the reference deck, the same count the small-stack test
    // expects.
    EXPECT_EQ(crlf_lines(dir.read("vaultmix.out")).size(), 66u);
}

TEST(Termination, DirectoryWhereNothingCanBeCreated) {
    RunOptions options;
    if (!unprivileged(options)) {
        GTEST_SKIP() << "running as root without setpriv: cannot deny creating files";
    }
    TempDir dir;
    ::chmod(dir.path().c_str(), 0555);
    const RunResult r = run_vaultmix(dir.path(), options);
    EXPECT_EQ(r.exit_status, 9);
    EXPECT_EQ(first_line(r.err), "vaultmix: severe (9): permission to access file denied, unit 5, file " +
                                     real_path(dir.path()) + "/vaultmix.dat\r\r\n");
    EXPECT_FALSE(dir.exists("vaultmix.dat"));
    EXPECT_FALSE(dir.exists("vaultmix.out"));
}

TEST(Termination, ReportThatIsADirectory) {
    TempDir dir;
    dir.write("vaultmix.dat", reference_deck());
    std::filesystem::create_directory(dir.file("vaultmix.out"));
    const RunResult r = run_vaultmix(dir.path());
    EXPECT_EQ(r.exit_status, 30);
    // The errno text line is taken up to its first LF by hand; the severe (30) line is then
    // checked in what remains.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "vaultmix: " + std::string(std::strerror(EISDIR)) + "\r\r\n");
    const std::string second = r.err.substr(r.err.find('\n') + 1);
    EXPECT_EQ(first_line(second), "vaultmix: severe (30): open failure, unit 6, file " +
                                      real_path(dir.path()) + "/vaultmix.out\r\r\n");
}

TEST(Termination, FullDeviceFailsTheWrite) {
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "/dev/full is not available here";
    }
    TempDir dir;
    dir.write("vaultmix.dat", reference_deck());
    // The run's open follows the link, so each write to the report fails with ENOSPC.
    std::filesystem::create_symlink("/dev/full", dir.file("vaultmix.out"));
    const RunResult r = run_vaultmix(dir.path());
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_EQ(first_line(r.err), "vaultmix: " + std::string(std::strerror(ENOSPC)) + "\r\r\n");
    EXPECT_NE(r.err.find("vaultmix: severe (38): error during write, unit 6, file " +
                         real_path(dir.path()) + "/vaultmix.out\r\r\n"),
              std::string::npos);
}

TEST(Termination, ClosedStandardOutputFailsTheConsoleWrite) {
    TempDir dir;
    dir.write("vaultmix.dat", reference_deck());
    RunOptions options;
    // Writes to standard output fail with EPIPE; the run is expected to exit with status 38, not
    // to be ended by a signal.
    options.stdout_closed_pipe = true;
    const RunResult r = run_vaultmix(dir.path(), options);
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_EQ(first_line(r.err), "vaultmix: " + std::string(std::strerror(EPIPE)) + "\r\r\n");
    EXPECT_NE(r.err.find("vaultmix: severe (38): error during write, unit -1, file CONOUT$\r\r\n"),
              std::string::npos);
    // The record that failed on the console is already in the report.
    const std::vector<std::string> lines = crlf_lines(dir.read("vaultmix.out"));
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[29].substr(0, 14), "  Iter =     1");
}

TEST(Termination, SecondRunWhileTheFilesAreHeld) {
    TempDir dir;
    dir.write("vaultmix.dat", reference_deck());
    dir.write("vaultmix.out", "held\r\n");
    // Another run holds the report file.
    const int fd = ::open(dir.file("vaultmix.out").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // The exclusive lock held here makes the run's own non-blocking lock of the report fail with
    // EWOULDBLOCK.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const RunResult r = run_vaultmix(dir.path());
    ::close(fd);
    EXPECT_EQ(r.exit_status, 30);
    EXPECT_EQ(first_line(r.err), "vaultmix: " + std::string(std::strerror(EWOULDBLOCK)) + "\r\r\n");
    EXPECT_NE(r.err.find("vaultmix: severe (30): open failure, unit 6, file "), std::string::npos);
    EXPECT_EQ(dir.read("vaultmix.out"), "held\r\n");
}

TEST(Termination, SecondRunInTheSameDirectoryIsRefused) {
    TempDir dir;
    // The first run writes 1000 passes into a small pipe nobody reads, so it
    // holds both files until it is killed; its first console line shows
    // that it has them.
    dir.write("vaultmix.dat", deck("50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 6.8E5"));
    RunOptions options;
    options.stdout_pipe_size = 4096;
    Running holder(dir.path(), options);
    // The first console line shows that the holder has both files open; from then on it is blocked
    // on the full pipe.
    ASSERT_TRUE(holder.wait_for_output());
    const RunResult second = run_vaultmix(dir.path());
    // SIGKILL cannot be caught, so the holder writes nothing more after the second run has been
    // checked.
    holder.signal(SIGKILL);
    const RunResult first = holder.finish();
    EXPECT_EQ(first.signal, SIGKILL);
    EXPECT_EQ(second.exit_status, 30);
    EXPECT_EQ(first_line(second.err), "vaultmix: " + std::string(std::strerror(EWOULDBLOCK)) + "\r\r\n");
    // Unit 5 shows the second run was refused at the deck, before it got as far as the report.
    EXPECT_NE(second.err.find("vaultmix: severe (30): open failure, unit 5, file "), std::string::npos);
    // The report holds the first run's records only, none of the second's.
    const std::vector<std::string> lines = crlf_lines(dir.read("vaultmix.out"));
    ASSERT_GT(lines.size(), 29u);
    EXPECT_EQ(lines[0].substr(0, 26), " Initial Vapour Pressure  ");
    // The title line occurs once: the second run added no records of its own.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[0]), 1);
}

TEST(Termination, FileSizeLimitFailsTheWrite) {
    TempDir dir;
    dir.write("vaultmix.dat", reference_deck());
    RunOptions options;
    options.file_size_limit = 1000;  // the report stops growing in the initial blocks
    const RunResult r = run_vaultmix(dir.path(), options);
    // No signal ended the run; the write past the limit fails with EFBIG instead and gives status
    // 38.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_EQ(first_line(r.err), "vaultmix: " + std::string(std::strerror(EFBIG)) + "\r\r\n");
    EXPECT_NE(r.err.find("vaultmix: severe (38): error during write, unit 6, file "), std::string::npos);
}

TEST(Termination, DeckFromAPipeIsReadToItsEnd) {
    TempDir reference;
    reference.write("vaultmix.dat", reference_deck());
    run_vaultmix(reference.path());

    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("vaultmix.dat").c_str(), 0644), 0);
    std::string text = reference_deck();
    // Without its last line end, the final value line has to be taken at end of file.
    text.pop_back();  // the last line without its line end
    std::thread writer([&] {
        // Opening the FIFO for writing blocks until the run opens it for reading, which is why
        // this happens on its own thread.
        std::ofstream fifo(dir.file("vaultmix.dat"), std::ios::binary);
        fifo << text;
    });
    const RunResult r = run_vaultmix(dir.path());
    // A writer still waiting in its open for a reader (a run that never
    // opened the deck) is let go, so that the join cannot hang.
    const int release = ::open(dir.file("vaultmix.dat").c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (release >= 0) {
        ::close(release);
    }
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(dir.read("vaultmix.out"), reference.read("vaultmix.out"));
}

TEST(Termination, ClosedStandardOutputIsNeverTheDeck) {
    TempDir dir;
    dir.write("vaultmix.dat", reference_deck());
    RunOptions options;
    // With descriptor 1 closed, the lowest free descriptor is 1, so the run's open of the deck may
    // get it; console writes must still never land in the deck.
    options.stdout_closed = true;
    const RunResult r = run_vaultmix(dir.path(), options);
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_NE(r.err.find("vaultmix: severe (38): error during write, unit -1, file CONOUT$\r\r\n"),
              std::string::npos);
    EXPECT_EQ(dir.read("vaultmix.dat"), reference_deck());
    // 30 lines, as in the closed-pipe case: the report reaches the record whose console write
    // failed.
    EXPECT_EQ(crlf_lines(dir.read("vaultmix.out")).size(), 30u);
}

TEST(Termination, FileNamesKeepALinkedWorkingDirectory) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("real"));
    std::filesystem::create_directory_symlink(dir.file("real"), dir.file("link"));
    const std::string link = real_path(dir.path()) + "/link";
    RunOptions options;
    // PWD names the link, which leads to the working directory itself, so file names in
    // diagnostics are built from the link's path.
    options.pwd = link;
    const RunResult r = run_vaultmix(link, options);
    EXPECT_EQ(first_line(without_locator(r.err)),
              "vaultmix: severe (24): end-of-file during read, unit 5, file " + link + "/vaultmix.dat\r\r\n");
    // A PWD that names another directory is not believed.
    options.pwd = real_path(dir.path());
    const RunResult other = run_vaultmix(link, options);
    EXPECT_EQ(first_line(without_locator(other.err)), "vaultmix: severe (24): end-of-file during read, unit 5, file " +
                                         real_path(dir.path()) + "/real/vaultmix.dat\r\r\n");
}

// A file's name in a diagnostic is the one it was opened by: a directory
// moved while the run reads its deck does not rename it.
TEST(Termination, FileNamesAreMadeAtTheOpen) {
    TempDir dir;
    const std::string before = real_path(dir.path()) + "/run";
    std::filesystem::create_directory(before);
    ASSERT_EQ(::mkfifo((before + "/vaultmix.dat").c_str(), 0644), 0);
    std::thread writer([&] {
        // The open returns once the run holds the deck open for reading.
        std::ofstream fifo(before + "/vaultmix.dat", std::ios::binary);
        // The rename happens while the run has the deck open and before any text arrives, so it is
        // in the middle of reading.
        std::filesystem::rename(before, real_path(dir.path()) + "/moved");
        // A title with no values after it makes the read end at end of file: status 24.
        fifo << "a title only\n";
    });
    RunOptions options;
    options.pwd = before;
    const RunResult r = run_vaultmix(before, options);
    // Lets the writer's open go on if the run never opened the deck, so the join cannot hang.
    const int release = ::open((before + "/vaultmix.dat").c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (release >= 0) {
        ::close(release);
    }
    EXPECT_EQ(r.exit_status, 24);
    // The name is still the one from before the move, though the directory now lives under moved.
    EXPECT_EQ(first_line(without_locator(r.err)),
              "vaultmix: severe (24): end-of-file during read, unit 5, file " + before + "/vaultmix.dat\r\r\n");
}

TEST(Termination, DeletedWorkingDirectory) {
    TempDir dir;
    const std::string gone = dir.file("gone");
    std::filesystem::create_directory(gone);
    RunOptions options;
    // The directory is removed before the run starts, so no absolute name can be built and the
    // diagnostic shows the bare file name.
    options.remove_working_dir = true;
    const RunResult r = run_vaultmix(gone, options);
    EXPECT_EQ(r.exit_status, 29);
    EXPECT_EQ(first_line(r.err), "vaultmix: severe (29): file not found, unit 5, file vaultmix.dat\r\r\n");
}

TEST(Termination, ConsoleInterruptsEndTheRunBySignal) {
    struct Case {
        int signal;
        const char* event;
    };
    // Each signal has its own event name in the diagnostic the run writes before it ends.
    const Case cases[] = {{SIGINT, "control-C"}, {SIGQUIT, "control-BREAK"}, {SIGHUP, "window-CLOSE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        TempDir dir;
        // 1000 passes: far more console output than the small pipe holds, so
        // the run is still searching when the signal comes; it comes once
        // the first console line shows that the handlers are in place.
        dir.write("vaultmix.dat", deck("50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 6.8E5"));
        RunOptions options;
        options.stdout_pipe_size = 4096;
        Running run(dir.path(), options);
        ASSERT_TRUE(run.wait_for_output());
        run.signal(c.signal);
        const RunResult r = run.finish();
        // The run ends by the same signal it received, not with an exit status, after it has
        // written the error (200) line.
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_EQ(r.err, std::string("vaultmix: error (200): program aborting due to ") + c.event +
                             " event\r\r\n");
        // Every record completed before the event is in the report.
        const std::string report = dir.read("vaultmix.out");
        const std::vector<std::string> lines = crlf_lines(report);
        ASSERT_GE(report.size(), 2u);
        // The report ends on CR LF, so its last record was written whole.
        EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
        // More than 29 lines means the run got past its first records; fewer than 1035 means it
        // did not finish the search.
        EXPECT_GT(lines.size(), 29u);
        EXPECT_LT(lines.size(), 1035u);
    }
}

TEST(Termination, InterruptsIgnoredByTheCallerStayIgnored) {
    for (int sig : {SIGINT, SIGQUIT, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        dir.write("vaultmix.dat", deck("50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 6.8E5"));
        RunOptions options;
        // The caller ignores this signal before the run starts; the run has to leave it ignored.
        options.ignored_signal = sig;
        options.stdout_pipe_size = 4096;
        // The signal comes once the run writes to the console, which it
        // does only after its start-up; it is then held up by the full pipe.
        Running run(dir.path(), options);
        ASSERT_TRUE(run.wait_for_output());
        run.signal(sig);
        const RunResult r = run.finish();
        // The signal had no effect: the run goes on through the 1000 passes and ends with status
        // 2, as case C in the last test does.
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exit_status, 2);
        // The deck ends at the fits' switch: the error, then the hint.
        EXPECT_EQ(first_line(r.err), "vaultmix: error (202): equilibrium search did not converge in 1000 passes\r\r\n");
        EXPECT_EQ(crlf_lines(r.err).size(), 2u) << r.err;
        EXPECT_NE(r.err.find("\nvaultmix: hint: the search ended at the fits' switch"), std::string::npos) << r.err;
        // 1006 console lines is the whole console output of a run that reached the end of its
        // search.
        EXPECT_EQ(crlf_lines(r.out).size(), 1006u);
    }
}

TEST(Termination, SearchEndingsGiveTheirStatusAndError) {
    struct Case {
        const char* name;
        std::string primary, containment;
        int status;
        const char* err;
    };
    // Each case gives the containment and primary value lines that send the search to one of its
    // endings: non-convergence (2), no root separated (1) or success (0).
    const Case cases[] = {
        {"C", "300.0 1.3E-3 6.8E5", "50000.0 1.01E5 30.0 273.15", 2,
         "vaultmix: error (202): equilibrium search did not converge in 1000 passes\r\r\n"},
        {"D", "300.0 1.3E-3 1.25E6", "1000.0 1.01E5 30.0 273.15", 1,
         "vaultmix: error (201): the temperature range does not separate a root\r\r\n"},
        {"E", "300.0 1.3E-3 0", "50000.0 1.01E5 30.0 273.15", 1,
         "vaultmix: error (201): the temperature range does not separate a root\r\r\n"},
        {"A", "300.0 1.3E-3 1.25E6", "50000.0 1.01E5 30.0 273.15", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("vaultmix.dat", deck(c.containment, c.primary));
        const RunResult r = run_vaultmix(dir.path());
        EXPECT_EQ(r.exit_status, c.status);
        // A search error may be followed by lines that explain it.
        EXPECT_EQ(c.status == 0 ? r.err : first_line(r.err), c.err);
    }
}

}  // namespace
}  // namespace vaultmix::testing
