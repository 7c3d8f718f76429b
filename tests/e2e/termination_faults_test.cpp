// What a run leaves under faults: decks without line ends, a small stack,
// named pipes on either side, signals and write failures at every point of
// the report, standard output that is the report file or is non-blocking,
// and file names that hold control bytes.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "e2e/run_helpers.hpp"

namespace vaultmix::testing {
namespace {

constexpr long PEAK_MEMORY_LIMIT_KIB = 16 * 1024;

// The sanitizers' runtime takes far more memory and stack than the program:
// under them the bounds are not measured.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

std::string golden(const std::string& name) {
    return read_file(std::string(VAULTMIX_SOURCE_DIR) + "/tests/e2e/golden/" + name);
}

// The report and console of a plain run of `deck_text`.
RunResult plain_run(const std::string& deck_text, std::string& report) {
    TempDir dir;
    dir.write("vaultmix.dat", deck_text);
    RunResult r = run_vaultmix(dir.path());
    report = dir.read("vaultmix.out");
    return r;
}

// A field of /proc/PID/FILE ("" when the process is gone).
std::string proc_text(pid_t pid, const char* file) {
    return read_file("/proc/" + std::to_string(pid) + "/" + file);
}

long long proc_number(pid_t pid, const char* file, const std::string& key) {
    const std::string text = proc_text(pid, file);
    const std::size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + key.size());
}

// Old report content that no run writes: any byte of it left behind a new
// record shows.
const std::string OLD_REPORT = [] {
    std::string s;
    for (int i = 0; i < 120; ++i) {
        s += "old report line " + std::to_string(i) + " ------------------------\r\n";
    }
    return s;
}();

// The report after an interrupted or failed run: the old content as it was,
// or whole records of the new run and nothing else.
void expect_old_or_whole_records(const std::string& report, const std::string& complete) {
    if (report == OLD_REPORT) {
        return;
    }
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.substr(report.size() - std::min<std::size_t>(report.size(), 2)), "\r\n");
    EXPECT_EQ(complete.compare(0, report.size(), report), 0)
        << "not a start of the new report: " << first_difference(report, complete);
}

TEST(Faults, DecksWithoutLineEndsAreReadInBoundedMemory) {
    std::string reference;
    plain_run(reference_deck(), reference);
    const std::string ref = reference_deck();
    const std::string last_line = "300.0 1.3E-3 1.25E6";
    const std::string first_three = ref.substr(0, ref.size() - last_line.size() - 1);
    struct Case {
        const char* name;
        std::string head;       // written first
        std::size_t nul_bytes;  // then this many NUL bytes (a sparse tail)
        int status;
    };
    constexpr std::size_t MIB = 1u << 20;
    const Case cases[] = {
        {"TitleWithoutLineEnd", "", 40 * MIB, 24},
        {"TitleOfManyBytes", "Containment ", 40 * MIB, 24},
        {"CommentAfterTheLastValue", first_three + last_line + " ", 40 * MIB, 0},
        // A value longer than the line the reader holds is too long to read;
        // a string longer than 2049 characters is a syntax error anyway.
        {"ValueLongerThanAMebibyte", "t\n1" + std::string(MIB + 16, '0'), 0, 59},
        {"StringLongerThanAMebibyte", "t\n'" + std::string(MIB + 16, 'a') + "'", 0, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("vaultmix.dat", c.head);
        std::filesystem::resize_file(dir.file("vaultmix.dat"), c.head.size() + c.nul_bytes);
        const RunResult r = run_vaultmix(dir.path());
        EXPECT_EQ(r.exit_status, c.status) << r.err;
        if (!SANITIZED) {
            EXPECT_LT(r.max_rss_kib, PEAK_MEMORY_LIMIT_KIB);
        }
        if (c.status == 0) {
            EXPECT_EQ(dir.read("vaultmix.out"), reference);
        } else {
            EXPECT_EQ(dir.read("vaultmix.out"), "");
        }
    }
}

// A line longer than the MiB the reader holds at a time is read on in the
// next MiB: a deck reads exactly as it does without the padding that makes
// it long (status, report, console), in bounded memory. The boundary falls
// inside a value, a run of blanks, a quoted string, a doubled quote, a CR
// LF and right after a value that a comma follows.
TEST(Faults, LongLinesReadAsTheirShortForm) {
    constexpr std::size_t MIB = 1u << 20;
    const std::string title = "t\n";
    const std::string group4 = "50000.0 1.01E5 30.0 273.15";
    const std::string group3 = "300.0 1.3E-3 1.25E6";
    const std::string tail = "\nt\n" + group3 + "\n";
    // A string of 2100 characters whose doubled quote (one of them) stands
    // on both sides of the boundary: read as two quotes, it would close
    // after 10 characters.
    const std::string doubled = "'" + std::string(10, 'a') + "''" + std::string(2100, 'a') + "' 2 3 4";
    const struct {
        const char* name;
        std::string before;  // the deck is `before`, `pad` bytes `fill`, `after`;
        std::size_t pad;     // its short form leaves the padding out
        char fill;
        std::string after;
        int status;  // the status of both
    } cases[] = {
        // Blanks, a value after them, an open string at the end of the deck.
        {"BlanksBeforeTheValues", title, 1500000, ' ', group4 + tail, 0},
        {"BlanksBetweenValues", title + "1", 1100000, ' ', " 2 3 4" + tail, 1},
        {"OpenStringAtTheEnd", title + "\"", 2000000, 'x', "", 24},
        {"OpenStringAfterValues", title + group4 + "\nt\n1 2 \"", 2000000, 'x', "", 24},
        // The boundary inside or right after something.
        {"ValueAcrossTheBoundary", title, MIB - 3, ' ', group4 + tail, 0},
        {"CommaAfterTheBoundary", title, MIB - 7, ' ', "50000.0,1.01E5,30.0,273.15" + tail, 0},
        {"RepeatAcrossTheBoundary", title, MIB - 1, ' ', "4*7" + tail, 1},
        {"DoubledQuoteAcrossTheBoundary", title, MIB - 12, ' ', doubled + tail, 59},
        {"CrLfAfterTheBoundary", title, MIB - group4.size(), ' ', group4 + "\r\n" + tail.substr(1), 0},
        {"CrLfAcrossTheBoundary", title, MIB - 1 - group4.size(), ' ', group4 + "\r\n" + tail.substr(1), 0},
        {"StringOverTwoPieces", title, MIB - 5, ' ', "'abcdefghij' 2 3 4" + tail, 64},
        // What follows a group's last value on a long line is passed over.
        {"CommentAfterTheValues", title + group4 + " ", 1500000, 'c', tail, 0},
        {"LongTitle", "", 1500000, 't', "\n" + group4 + tail, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string short_report;
        const RunResult expected = plain_run(c.before + c.after, short_report);
        EXPECT_EQ(expected.exit_status, c.status) << expected.err;
        TempDir dir;
        dir.write("vaultmix.dat", c.before + std::string(c.pad, c.fill) + c.after);
        const RunResult r = run_vaultmix(dir.path());
        EXPECT_EQ(r.exit_status, c.status) << r.err.substr(0, 300);
        EXPECT_EQ(r.out, expected.out);
        EXPECT_EQ(dir.read("vaultmix.out"), short_report);
        if (!SANITIZED) {
            EXPECT_LT(r.max_rss_kib, PEAK_MEMORY_LIMIT_KIB);
        }
    }
}

TEST(Faults, UnendingDeckIsReadInConstantMemoryUntilInterrupted) {
    if (::access("/dev/zero", R_OK) != 0) {
        GTEST_SKIP() << "/dev/zero is not available here";
    }
    TempDir dir;
    std::filesystem::create_symlink("/dev/zero", dir.file("vaultmix.dat"));
    RunOptions options;
    if (!SANITIZED) {
        options.address_space_limit = 256L << 20;  // an unbounded reader dies of it
    }
    Running run(dir.path(), options);
    const pid_t pid = run.pid();
    // Wait until the run has read 1 GiB of its deck.
    const bool read_enough = run.wait_until("1 GiB read from the deck",
                                         [&] { return proc_number(pid, "io", "rchar: ") >= (1LL << 30); });
    run.signal(SIGTERM);
    const RunResult r = run.finish();
    EXPECT_TRUE(read_enough) << r.err;
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.err, "");
    if (!SANITIZED) {
        EXPECT_LT(r.max_rss_kib, PEAK_MEMORY_LIMIT_KIB);
    }
    EXPECT_EQ(dir.read("vaultmix.out"), "");
}

TEST(Faults, RunsOnASmallStack) {
    if (SANITIZED) {
        GTEST_SKIP() << "the sanitizers' runtime needs more than a 64 KiB stack";
    }
    struct Case {
        const char* name;
        bool with_deck;
        int status;
    };
    for (const Case& c : {Case{"Reference", true, 0}, Case{"SevereWithTraceback", false, 24}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.with_deck) {
            dir.write("vaultmix.dat", reference_deck());
        }
        RunOptions options;
        options.stack_limit = 64 * 1024;
        const RunResult r = run_vaultmix(dir.path(), options);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exit_status, c.status);
        if (c.with_deck) {
            EXPECT_EQ(crlf_lines(dir.read("vaultmix.out")).size(), 66u);
        } else {
            EXPECT_NE(r.err.find("\r\nImage "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("  VAULTMIX "), std::string::npos) << r.err;
        }
    }
}

// The run is asleep in the kernel routine whose name holds `where`.
bool waits_in(pid_t pid, const char* where) {
    return proc_text(pid, "wchan").find(where) != std::string::npos;
}

TEST(Faults, DeckPipeWaitsForALateWriterAndKeepsItsLock) {
    std::string reference;
    plain_run(reference_deck(), reference);
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("vaultmix.dat").c_str(), 0644), 0);
    Running run(dir.path());
    // The run waits for a writer...
    ASSERT_TRUE(run.wait_until("the run to wait in poll for the deck's writer",
                               [&] { return waits_in(run.pid(), "poll"); })) << run.finish().err;
    // ... holding the deck: a second run is refused meanwhile.
    const RunResult second = run_vaultmix(dir.path());
    EXPECT_EQ(second.exit_status, 30);
    EXPECT_EQ(first_line(second.err), "vaultmix: " + std::string(std::strerror(EWOULDBLOCK)) + "\r\r\n");
    EXPECT_NE(second.err.find("open failure, unit 5, file "), std::string::npos);
    // The writer comes now.
    const int writer = ::open(dir.file("vaultmix.dat").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0) << std::strerror(errno);
    const std::string text = reference_deck();
    EXPECT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(writer);
    const RunResult r = run.finish();
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(dir.read("vaultmix.out"), reference);
}

TEST(Faults, ReportThatIsANamedPipeWaitsForItsReader) {
    std::string reference;
    plain_run(reference_deck(), reference);
    TempDir dir;
    dir.write("vaultmix.dat", reference_deck());
    ASSERT_EQ(::mkfifo(dir.file("vaultmix.out").c_str(), 0644), 0);
    Running run(dir.path());
    // Until a reader comes the run waits in its open, and writes nothing.
    ASSERT_TRUE(run.wait_until("the run to wait in its open for the report's reader",
                               [&] { return waits_in(run.pid(), "wait_for_partner"); }))
        << "the run did not wait for a reader: " << run.finish().err;
    const int reader = ::open(dir.file("vaultmix.out").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    std::string report;
    char buf[4096];
    const Deadline deadline;
    for (;;) {
        pollfd p{reader, POLLIN, 0};
        const int ready = ::poll(&p, 1, deadline.left_ms());
        if (ready < 0) {
            continue;  // interrupted: poll again, as long as the deadline allows
        }
        if (ready == 0) {
            ADD_FAILURE() << "gave up after " << WAIT_BOUND_SECONDS << " s waiting for the end of the report on its pipe";
            break;
        }
        const ssize_t n = ::read(reader, buf, sizeof buf);
        if (n > 0) {
            report.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(reader);
    const RunResult r = run.finish();
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(report, reference);
}

TEST(Faults, StandardOutputThatIsTheReportFileIsRefused) {
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? ">>" : ">");
        TempDir dir;
        dir.write("vaultmix.dat", reference_deck());
        dir.write("vaultmix.out", OLD_REPORT);
        RunOptions options;
        options.stdout_file = dir.file("vaultmix.out");
        options.stdout_append = append;
        const RunResult r = run_vaultmix(dir.path(), options);
        EXPECT_EQ(r.exit_status, 30);
        const std::vector<std::string> lines = crlf_lines(r.err);
        ASSERT_GE(lines.size(), 2u) << r.err;
        EXPECT_EQ(lines[0], "vaultmix: standard output is the report file\r");
        EXPECT_EQ(lines[1], "vaultmix: severe (30): open failure, unit 6, file " + real_path(dir.path()) +
                                "/vaultmix.out\r");
        // Nothing was written: what the caller's redirection left stays.
        EXPECT_EQ(dir.read("vaultmix.out"), append ? OLD_REPORT : "");
    }
}

// Standard error on the report file, by any name: refused before the run
// writes anything there but the refusal itself.
TEST(Faults, StandardErrorThatIsTheReportFileIsRefused) {
    const struct {
        const char* name;
        const char* stderr_name;  // opened as standard error
        bool append;
    } cases[] = {
        {"2>", "vaultmix.out", false},
        {"2>>", "vaultmix.out", true},
        {"hard link", "hard", true},
        {"symbolic link", "soft", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("vaultmix.dat", reference_deck());
        dir.write("vaultmix.out", OLD_REPORT);
        std::filesystem::create_hard_link(dir.file("vaultmix.out"), dir.file("hard"));
        std::filesystem::create_symlink("vaultmix.out", dir.file("soft"));
        RunOptions options;
        options.stderr_file = dir.file(c.stderr_name);
        options.stderr_append = c.append;
        const RunResult r = run_vaultmix(dir.path(), options);
        EXPECT_EQ(r.exit_status, 30);
        EXPECT_EQ(r.out, "");
        const std::string kept = c.append ? OLD_REPORT : "";
        const std::string report = dir.read("vaultmix.out");
        ASSERT_EQ(report.compare(0, kept.size(), kept), 0) << "the old report was written over";
        const std::vector<std::string> lines = crlf_lines(report.substr(kept.size()));
        ASSERT_GE(lines.size(), 2u) << report.substr(kept.size());
        EXPECT_EQ(lines[0], "vaultmix: standard error is the report file\r");
        EXPECT_EQ(lines[1], "vaultmix: severe (30): open failure, unit 6, file " + real_path(dir.path()) +
                                "/vaultmix.out\r");
    }
}

TEST(Faults, NonBlockingStandardOutputIsWaitedFor) {
    TempDir dir;
    dir.write("vaultmix.dat", golden("C.dat"));
    RunOptions options;
    options.stdout_nonblocking = true;
    options.stdout_pipe_size = 4096;
    Running run(dir.path(), options);
    // Read nothing until the pipe cannot take another line.
    ASSERT_TRUE(run.wait_for_output(4096 - 60)) << run.finish().err;
    const RunResult r = run.finish();
    EXPECT_EQ(r.exit_status, 2) << r.err;
    EXPECT_EQ(r.out, golden("C.console")) << first_difference(r.out, golden("C.console"));
    EXPECT_EQ(dir.read("vaultmix.out"), golden("C.out"));
}

TEST(Faults, ControlBytesInTheDirectoryNameAreShownAsQuestionMarks) {
    TempDir dir;
    const std::string odd = dir.file("line\nfeed\tand\x1b" "escape");
    std::filesystem::create_directory(odd);
    const RunResult r = run_vaultmix(odd);
    EXPECT_EQ(r.exit_status, 24);
    EXPECT_EQ(first_line(without_locator(r.err)), "vaultmix: severe (24): end-of-file during read, unit 5, file " +
                                     real_path(dir.path()) + "/line?feed?and?escape/vaultmix.dat\r\r\n");
}

TEST(Faults, FileSizeLimitAtAnyPointLeavesOldContentOrWholeRecords) {
    std::string complete;
    plain_run(reference_deck(), complete);
    ASSERT_GT(complete.size(), 2000u);
    std::vector<long> limits;
    for (long l = 0; l <= 53; ++l) {
        limits.push_back(l);  // every byte of the first record and into the second
    }
    for (long l = 54; l < static_cast<long>(complete.size()); l += 263) {
        limits.push_back(l);
    }
    for (const long limit : limits) {
        SCOPED_TRACE("file-size limit " + std::to_string(limit));
        TempDir dir;
        dir.write("vaultmix.dat", reference_deck());
        dir.write("vaultmix.out", OLD_REPORT);
        RunOptions options;
        options.file_size_limit = limit;
        const RunResult r = run_vaultmix(dir.path(), options);
        EXPECT_EQ(r.exit_status, 38);
        const std::string report = dir.read("vaultmix.out");
        expect_old_or_whole_records(report, complete);
        if (report != OLD_REPORT) {
            EXPECT_LE(static_cast<long>(report.size()), limit);
        }
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

struct Call {
    std::string name;
    int nth;             // "write" 3 is the run's third write
    bool names_deck;     // the call names vaultmix.dat
};

// The system calls of a plain run in their order.
std::vector<Call> traced_calls(const std::string& dir) {
    const std::string trace = dir + "/trace.txt";
    RunOptions options;
    options.prefix = {"strace", "-qq", "-o", trace, "--"};
    run_vaultmix(dir, options);
    std::vector<Call> calls;
    std::map<std::string, int> seen;
    std::istringstream lines(read_file(trace));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t paren = line.find('(');
        if (paren == std::string::npos || line.compare(0, 3, "+++") == 0 || line.compare(0, 3, "---") == 0) {
            continue;
        }
        const std::string name = line.substr(0, paren);
        if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
            continue;
        }
        calls.push_back({name, ++seen[name], line.find("\"vaultmix.dat\"") != std::string::npos});
    }
    std::filesystem::remove(trace);
    return calls;
}

bool is_memory_call(const std::string& name) {
    return name == "mmap" || name == "munmap" || name == "mprotect" || name == "madvise" || name == "brk";
}

TEST(Faults, TerminationSignalAtAnySystemCallLeavesOldContentOrWholeRecords) {
    if (run_shell("strace -qq -o /dev/null true >/dev/null 2>&1", "strace tracing true") != 0) {
        GTEST_SKIP() << "strace is not installed or may not trace here";
    }
    std::string complete;
    plain_run(reference_deck(), complete);
    TempDir probe;
    probe.write("vaultmix.dat", reference_deck());
    probe.write("vaultmix.out", OLD_REPORT);
    const std::vector<Call> calls = traced_calls(probe.path());
    // Every call from the deck's open to the tenth write after the first cut.
    std::size_t begin = 0;
    while (begin < calls.size() && !calls[begin].names_deck) {
        ++begin;
    }
    std::size_t end = begin;
    int writes_after_cut = -1;
    for (; end < calls.size() && writes_after_cut < 10; ++end) {
        if (calls[end].name == "ftruncate" && writes_after_cut < 0) {
            writes_after_cut = 0;
        } else if (calls[end].name == "write" && writes_after_cut >= 0) {
            ++writes_after_cut;
        }
    }
    ASSERT_EQ(writes_after_cut, 10) << "no cut seen in the trace of " << calls.size() << " calls";
    int left_old = 0, left_records = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const std::string& name = calls[i].name;
        const int nth = calls[i].nth;
        if (SANITIZED && is_memory_call(name)) {
            continue;  // the sanitizers' allocator maps memory as it likes, not the same from run to run
        }
        SCOPED_TRACE("SIGTERM at " + name + " " + std::to_string(nth));
        TempDir dir;
        dir.write("vaultmix.dat", reference_deck());
        dir.write("vaultmix.out", OLD_REPORT);
        RunOptions options;
        options.prefix = {"strace", "-qq", "-o", "/dev/null", "-e", "trace=" + name,
                          "-e", "inject=" + name + ":signal=SIGTERM:when=" + std::to_string(nth), "--"};
        const RunResult r = run_vaultmix(dir.path(), options);
        // strace ends as its tracee did, or with 128 plus the signal.
        EXPECT_TRUE(r.signal == SIGTERM || r.exit_status == 128 + SIGTERM)
            << r.signal << " " << r.exit_status << " " << r.err;
        const std::string report = dir.read("vaultmix.out");
        expect_old_or_whole_records(report, complete);
        ++(report == OLD_REPORT ? left_old : left_records);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    // The sweep reached both sides of the first record.
    EXPECT_GT(left_old, 0);
    EXPECT_GT(left_records, 0);
}

}  // namespace
}  // namespace vaultmix::testing
