// The CSV file when the system fails it: the emptying of an old file, a
// write and the close each fail with status 38 and say why, reached
// through the system-call seam. A file that is already empty is not
// emptied again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "run/exit_status.hpp"
#include "run/failing_calls.hpp"
#include "sweep/output.hpp"

namespace vaultmix::sweep {
namespace {

using test::Call;
using test::FailingCalls;
using test::FailRule;

// Runs `write` on an Output over `path`, the system failing the calls that
// `rules` name; returns its failure, or nothing when all went out.
template <class Write>
std::optional<OutputFailure> failure_of(const std::string& path, const std::vector<FailRule>& rules, Write write) {
    const int fd = open_output({path, "", ""});
    EXPECT_GE(fd, 0) << path;
    Output out(fd, path);
    std::optional<FailingCalls> failing(rules);
    try {
        write(out);
        out.close();
    } catch (const OutputFailure& failure) {
        failing.reset();
        (void)out.abandon();  // closes the descriptor unless the close was what failed
        return failure;
    }
    return std::nullopt;
}

// Writes a header row to `path` and closes it.
std::optional<OutputFailure> write_csv(const std::string& path, const std::vector<FailRule>& rules) {
    return failure_of(path, rules, [](Output& out) { out.add("case,TFIN\n", 0); });
}

TEST(OutputFaults, FailedEmptyingOrCloseSaysWhy) {
    char dir[] = "/tmp/vaultmix-output-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/rows.csv";
    const struct Case {
        const char* what;
        const char* old;  // the file's bytes before the run
        std::vector<FailRule> rules;
        int status;
        std::string err;
    } cases[] = {
        {"emptying the old file", "old rows\n", {{Call::ftruncate, 1, EIO}}, STATUS_WRITE_FAILURE,
         "vaultmix-sweep: error writing " + path + ": Input/output error\n"},
        {"the close", "", {{Call::close, 1, EIO}}, STATUS_WRITE_FAILURE,
         "vaultmix-sweep: error closing " + path + ": Input/output error\n"},
        {"an empty file, not emptied again", "", {{Call::ftruncate, 1, EIO}}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary) << c.old;
        const std::optional<OutputFailure> failure = write_csv(path, c.rules);
        EXPECT_EQ(failure ? failure->status : 0, c.status);
        EXPECT_EQ(failure ? failure->message : "", c.err);
    }
    std::stringstream kept;
    kept << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_EQ(kept.str(), "case,TFIN\n");
    ::unlink(path.c_str());
    ::rmdir(dir);
}

// Writes a header and `rows` rows of eleven bytes each to `path` in one block,
// the system failing the calls that `rules` name.
std::optional<OutputFailure> write_rows(const std::string& path, int rows, bool header,
                                        const std::vector<FailRule>& rules) {
    return failure_of(path, rules, [&](Output& out) {
        if (header) out.add("case,TFIN\n", 0);
        std::string block;
        for (int k = 0; k < rows; ++k) block += "row " + std::to_string(1000 + k) + ",x\n";
        out.add(block, static_cast<std::uint64_t>(rows));
    });
}

// A disk that fills during a write: the file is cut back to its last whole
// row, so that it stays a valid CSV, and the message says what it holds.
TEST(OutputFaults, FullDiskCutsTheFileBackToItsLastWholeRow) {
    char dir[] = "/tmp/vaultmix-output-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/rows.csv";
    // Rows of 11 bytes after a header of 10: the half-write of 6 rows and
    // the header takes 38 of the 76 bytes, the header, two rows and part of
    // the third; of 7 rows alone 38 of the 77, three rows and part of the
    // fourth.
    const struct Case {
        const char* what;
        bool header;
        std::vector<FailRule> rules;
        std::string holds;  // the message's end
        std::string kept;   // the file after the run
    } cases[] = {
        {"half a block, then a full disk", true, {{Call::write, 1, 0, true}, {Call::write, 2, ENOSPC}},
         "it holds the header and 2 rows", "case,TFIN\nrow 1000,x\nrow 1001,x\n"},
        {"a part's file, without the header", false, {{Call::write, 1, 0, true}, {Call::write, 2, ENOSPC}},
         "it holds 3 rows", "row 1000,x\nrow 1001,x\nrow 1002,x\n"},
        {"nothing written at all", true, {{Call::write, 1, ENOSPC}}, "it holds 0 rows", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary) << "an old file\n";
        const int rows = c.header ? 6 : 7;
        const std::optional<OutputFailure> failure = write_rows(path, rows, c.header, c.rules);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->status, STATUS_WRITE_FAILURE);
        EXPECT_EQ(failure->message, "vaultmix-sweep: error writing " + path + ": No space left on device; " + path +
                                        " is cut back to its last whole row: " + c.holds + "\n");
        std::stringstream kept;
        kept << std::ifstream(path, std::ios::binary).rdbuf();
        EXPECT_EQ(kept.str(), c.kept);
    }
    ::unlink(path.c_str());
    ::rmdir(dir);
}

}  // namespace
}  // namespace vaultmix::sweep
