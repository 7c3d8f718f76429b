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

}  // namespace
}  // namespace vaultmix::sweep
