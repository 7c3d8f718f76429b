// The traceback table's shape: the header's exact columns, at most 20 rows,
// each row laid out under the header's words.
#include <gtest/gtest.h>
#include <regex>
#include <string>

#include "run/traceback.hpp"

namespace vaultmix {
namespace {

std::string __attribute__((noinline)) deep(int depth) {
    if (depth == 0) {
        std::string text;
        append_traceback(text);
        return text;
    }
    std::string text = deep(depth - 1);
    asm volatile("" ::: "memory");  // keep the recursion a real call chain
    return text;
}

TEST(Traceback, HeaderAndAtMostTwentyRowsInColumns) {
    const std::string text = deep(40);
    const std::string header =
        "Image              PC        Routine            Line        Source             \n";
    ASSERT_EQ(text.substr(0, header.size()), header);
    const std::regex row(
        R"([^\n]{17}  [0-9A-F]{8}  [^\n]{17}  ( {3}Unknown| {0,9}[0-9]+)  [^\n]+)");
    int rows = 0;
    std::size_t start = header.size();
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(start, end - start);
        EXPECT_TRUE(std::regex_match(line, row)) << line;
        ++rows;
        start = end + 1;
    }
    EXPECT_EQ(rows, 20);
}

TEST(Traceback, OnlyTheProgramsRoutinesAreNamed) {
    EXPECT_STREQ(routine_for_function("_ZN8vaultmix4PSATERNS_8LineSinkEd"), "PSAT");
    EXPECT_STREQ(routine_for_function("_ZN8vaultmix4FRESERNS_8LineSinkERNS_8MixStateEd"), "FRES");
    EXPECT_STREQ(routine_for_function("_ZN8vaultmix8VAULTMIXEv"), "VAULTMIX");
    EXPECT_EQ(routine_for_function("_ZN8vaultmix12write_recordEiPKcm"), nullptr);
    // Inlined calls can carry their plain name.
    EXPECT_STREQ(routine_for_function("final_state"), "VAULTMIX");
    EXPECT_STREQ(routine_for_function("UVSAT"), "UVSAT");
    EXPECT_EQ(routine_for_function("range_test"), nullptr);
    EXPECT_EQ(routine_for_function("main"), nullptr);
    EXPECT_EQ(routine_for_function(nullptr), nullptr);
}

}  // namespace
}  // namespace vaultmix
