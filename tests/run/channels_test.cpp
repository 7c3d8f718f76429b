// The report and deck objects when the system fails them: the first
// record's rollback and what it says when the old start cannot be put back,
// the cut back after a later failed write, a failed close and a failed
// deck read, each reached through the system-call seam and thrown as the
// severe failure the program's main reports.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "run/channels.hpp"
#include "run/deck_channel.hpp"
#include "run/startup.hpp"
#include "run/failing_calls.hpp"

namespace vaultmix {
namespace {

using test::Call;
using test::FailingCalls;
using test::FailRule;

constexpr char OLD[] = "old report, first line\r\nold report, second line\r\n";
constexpr char FIRST[] = " Vapour pressure = 4.2E+03 Pa \r\n";  // shorter than OLD
constexpr char SECOND[] = " Second record \r\n";

// A scratch directory as the working directory, since the channels show
// their files by the working directory's path.
class ChannelFaults : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vaultmix-channels-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        ASSERT_NE(::getcwd(home_, sizeof home_), nullptr);
        ASSERT_EQ(::chdir(pattern), 0);
        char here[PATH_MAX];
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        dir_ = here;
    }
    void TearDown() override {
        for (const char* name : {"vaultmix.out", "vaultmix.dat"}) ::unlink(name);
        EXPECT_EQ(::chdir(home_), 0);
        ::rmdir(dir_.c_str());
    }
    static void write_file(const char* name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read_file(const char* name) {
        std::ostringstream s;
        s << std::ifstream(name, std::ios::binary).rdbuf();
        return s.str();
    }
    // The run's lines for a severe failure, up to the diagnostic's line
    // about `unit` and `file` (the traceback follows).
    std::string severe_start(const std::string& lines_before, int number, const char* text, int unit,
                             const char* file) const {
        return lines_before + "vaultmix: severe (" + std::to_string(number) + "): " + text + ", unit " +
               std::to_string(unit) + ", file " + dir_ + "/" + file + "\r\n";
    }
    // What `work` ends with: its failure's status and its lines up to the
    // traceback's, or status 0 and "" when it returns.
    template <class Work>
    static std::pair<int, std::string> ending_of(Work work) {
        try {
            work();
        } catch (const SevereFailure& failure) {
            const std::string text = severe_text(failure);
            EXPECT_TRUE(failure.traceback.starts_with("Image")) << failure.traceback;
            return {failure.number, text.substr(0, text.size() - failure.traceback.size())};
        }
        return {0, ""};
    }

    std::string dir_;

private:
    char home_[PATH_MAX] = {};
};

// Opens the report and writes `records` to it, the system failing the calls
// that `rules` name from the last record's write on; ends the process with
// status 0 when all went out.
void write_records(std::initializer_list<const char*> records, const std::vector<FailRule>& rules) {
    ReportFile report;
    report.open("vaultmix.out");
    std::optional<FailingCalls> failing;
    std::size_t left = records.size();
    for (const char* record : records) {
        if (--left == 0) failing.emplace(rules);
        report.write(record, std::char_traits<char>::length(record));
    }
}

TEST_F(ChannelFaults, FailedFirstRecordLeavesTheOldReportOrSaysItCannot) {
    const std::string no_space = "vaultmix: No space left on device\r\n";
    const std::string lost = "vaultmix: the old start of " + dir_ +
                             "/vaultmix.out could not be put back: Input/output error\r\n";
    // The record goes half out, then the disk is full.
    const FailRule half{Call::write, 1, 0, true}, full{Call::write, 2, ENOSPC};
    const struct Case {
        const char* what;
        std::vector<FailRule> rules;
        bool restored;  // the old report is back, and nothing says otherwise
    } cases[] = {
        {"write fails at once", {{Call::write, 1, ENOSPC}}, true},
        {"write stops half way", {half, full}, true},
        {"the cut fails", {{Call::ftruncate, 1, ENOSPC}}, true},
        {"put back fails", {half, full, {Call::pwrite, 1, EIO}}, false},
        {"put back stops half way, then fails",
         {half, full, {Call::pwrite, 1, 0, true}, {Call::pwrite, 2, EIO}}, false},
        {"old length not put back", {half, full, {Call::ftruncate, 1, EIO}}, false},
        {"old start never read", {{Call::pread, 1, EIO}, half, full}, false},
        {"old length never known", {{Call::fstat, 1, EIO}, {Call::write, 1, ENOSPC}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("vaultmix.out", OLD);
        EXPECT_EQ(ending_of([&] { write_records({FIRST}, c.rules); }),
                  std::make_pair(38, severe_start((c.restored ? "" : lost) + no_space, 38, "error during write", 6,
                                                   "vaultmix.out")));
        if (c.restored) {
            EXPECT_EQ(read_file("vaultmix.out"), OLD);
        }
    }
}

TEST_F(ChannelFaults, FailedLaterRecordIsCutBackToTheLastWholeOne) {
    const struct Case {
        const char* what;
        std::vector<FailRule> rules;
    } cases[] = {
        {"the record fails at once", {{Call::write, 1, ENOSPC}}},
        {"the record stops half way", {{Call::write, 1, 0, true}, {Call::write, 2, ENOSPC}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("vaultmix.out", OLD);
        EXPECT_EQ(ending_of([&] { write_records({FIRST, SECOND}, c.rules); }),
                  std::make_pair(38, severe_start("vaultmix: No space left on device\r\n", 38, "error during write", 6,
                                                   "vaultmix.out")));
        EXPECT_EQ(read_file("vaultmix.out"), FIRST);
    }
}

// Opens the deck and the report as the run does and closes both, the
// system failing the calls that `rules` name from the first close on.
void open_and_close(const std::vector<FailRule>& rules) {
    DeckFile deck;
    ReportFile report;
    deck.open("vaultmix.dat");
    report.open("vaultmix.out");
    FailingCalls failing(rules);
    deck.close();
    report.close();
}

TEST_F(ChannelFaults, FailedCloseIsDiagnostic28) {
    const struct Case {
        const char* what;
        std::vector<FailRule> rules;
        int status;
        std::string err;
    } cases[] = {
        {"the deck's close", {{Call::close, 1, EIO}}, 28,
         severe_start("", 28, "CLOSE error", 5, "vaultmix.dat")},
        {"the report's close", {{Call::close, 2, ENOSPC}}, 28,
         severe_start("", 28, "CLOSE error", 6, "vaultmix.out")},
        // An interrupted close has closed the descriptor all the same.
        {"an interrupted close", {{Call::close, 1, EINTR}, {Call::close, 2, EINTR}}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("vaultmix.dat", "deck\n");
        EXPECT_EQ(ending_of([&] { open_and_close(c.rules); }), std::make_pair(c.status, c.err));
    }
}

// Opens the deck as the run (or, `read_only`, the deck check) does and
// reads it, the system failing the first read with `err`.
void read_failing_deck(bool read_only, int err) {
    DeckFile file;
    if (read_only) {
        file.open_read_only("vaultmix.dat");
    } else {
        file.open("vaultmix.dat");
    }
    DeckChannel deck(file, false);
    FailingCalls failing({{Call::read, 1, err}});
    DeckValues values;
    read_deck(deck, values);
}

// A deck that cannot be read is diagnostic 39, after a line with the
// system's reason for the failed read.
TEST_F(ChannelFaults, FailedDeckReadNamesTheSystemsReason) {
    const struct Case {
        int err;
        const char* reason;
    } cases[] = {
        {EIO, "Input/output error"},
        {EISDIR, "Is a directory"},
    };
    for (const Case& c : cases) {
        for (const bool read_only : {false, true}) {
            SCOPED_TRACE(std::string(c.reason) + (read_only ? ", deck check" : ", run"));
            write_file("vaultmix.dat", "title\n50000.0 1.01E5 30.0 273.15\n");
            EXPECT_EQ(ending_of([&] { read_failing_deck(read_only, c.err); }),
                      std::make_pair(39, severe_start(std::string("vaultmix: ") + c.reason + "\r\n", 39, "error during read", 5,
                                                      "vaultmix.dat")));
        }
    }
}

}  // namespace
}  // namespace vaultmix
