// The CSV file when the system fails it: the emptying of an old file and
// the close each end the program with status 38 and say why, reached
// through the system-call seam in a death test's child. A file that is
// already empty is not emptied again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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

// Opens `path`, writes a header row and closes it, the system failing the
// calls that `rules` name from the first write on.
void write_csv(const std::string& path, const std::vector<FailRule>& rules) {
    const int fd = open_output({path, "", ""});
    if (fd < 0) std::_Exit(99);
    Output out(fd, path);
    FailingCalls failing(rules);
    out.add("case,TFIN\n", 0);
    out.close();
    std::_Exit(0);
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
         "^vaultmix-sweep: error writing " + path + ": Input/output error\n$"},
        {"the close", "", {{Call::close, 1, EIO}}, STATUS_WRITE_FAILURE,
         "^vaultmix-sweep: error closing " + path + ": Input/output error\n$"},
        {"an empty file, not emptied again", "", {{Call::ftruncate, 1, EIO}}, 0, "^$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary) << c.old;
        EXPECT_EXIT(write_csv(path, c.rules), ::testing::ExitedWithCode(c.status), c.err);
    }
    std::stringstream kept;
    kept << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_EQ(kept.str(), "case,TFIN\n");
    ::unlink(path.c_str());
    ::rmdir(dir);
}

// Writes a header and `rows` rows of eleven bytes each to `path` in one block,
// the system failing the calls that `rules` name.
void write_rows(const std::string& path, int rows, bool header, const std::vector<FailRule>& rules) {
    const int fd = open_output({path, "", ""});
    if (fd < 0) std::_Exit(99);
    Output out(fd, path);
    FailingCalls failing(rules);
    if (header) out.add("case,TFIN\n", 0);
    std::string block;
    for (int k = 0; k < rows; ++k) block += "row " + std::to_string(1000 + k) + ",x\n";
    out.add(block, static_cast<std::uint64_t>(rows));
    out.close();
    std::_Exit(0);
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
        EXPECT_EXIT(write_rows(path, rows, c.header, c.rules), ::testing::ExitedWithCode(STATUS_WRITE_FAILURE),
                    "^vaultmix-sweep: error writing " + path + ": No space left on device; " + path +
                        " is cut back to its last whole row: " + c.holds + "\n$");
        std::stringstream kept;
        kept << std::ifstream(path, std::ios::binary).rdbuf();
        EXPECT_EQ(kept.str(), c.kept);
    }
    ::unlink(path.c_str());
    ::rmdir(dir);
}

}  // namespace
}  // namespace vaultmix::sweep
