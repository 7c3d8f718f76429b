// The CSV file when the system fails it: the emptying of an old file and
// the close each end the program with status 38 and say why, reached
// through the system-call seam in a death test's child.
#include <gtest/gtest.h>

#include <cstdlib>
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
        std::vector<FailRule> rules;
        std::string err;
    } cases[] = {
        {"emptying the old file", {{Call::ftruncate, 1, EIO}}, "^vaultmix-sweep: error writing " + path},
        {"the close", {{Call::close, 1, EIO}}, "^vaultmix-sweep: error closing " + path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(write_csv(path, c.rules), ::testing::ExitedWithCode(STATUS_WRITE_FAILURE),
                    c.err + ": Input/output error\n$");
    }
    ::unlink(path.c_str());
    ::rmdir(dir);
}

}  // namespace
}  // namespace vaultmix::sweep
