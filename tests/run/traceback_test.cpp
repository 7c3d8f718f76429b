// The traceback table: the header's exact columns, at most 20 rows each laid
// out under the header's words, and the rows the user reads: each of the
// program's routines named once, with the line of its own statement in
// progress and its source file, the helpers it calls folded into it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "model/correlations.hpp"
#include "model/mixstate.hpp"
#include "model/residual.hpp"
#include "model/search.hpp"
#include "report/report_observer.hpp"
#include "run/startup.hpp"
#include "run/traceback.hpp"
#include "run/vaultmix.hpp"
#include "support/matching.hpp"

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
    const char* const row = R"([^\n]{17}  [0-9A-F]{8}  [^\n]{17}  ( {3}Unknown| {0,9}[0-9]+)  [^\n]+)";
    int rows = 0;
    std::size_t start = header.size();
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(start, end - start);
        EXPECT_TRUE(vaultmix::testing::matches(line, row)) << line;
        ++rows;
        start = end + 1;
    }
    EXPECT_EQ(rows, 20);
}

// A named row as the user reads it.
struct Row {
    std::string routine;
    int line;
    std::string source;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.routine << " " << r.line << " " << r.source;
}

std::string trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The rows that name a routine, innermost first.
std::vector<Row> named_rows(const std::string& table) {
    std::vector<Row> rows;
    std::size_t start = table.find('\n') + 1;
    for (std::size_t end; (end = table.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string row = table.substr(start, end - start);
        const std::string routine = trimmed(row.substr(29, 17));
        if (routine != "Unknown") {
            rows.push_back({routine, std::stoi(trimmed(row.substr(48, 10))), row.substr(60)});
        }
    }
    return rows;
}

// The number of the first line of the source file that holds `text`.
Row at(const std::string& routine, const std::string& file, const std::string& text) {
    std::ifstream in(std::string(VAULTMIX_SOURCE_DIR) + "/src/" + file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.find(text) != std::string::npos) {
            return {routine, number, file.substr(file.rfind('/') + 1)};
        }
    }
    ADD_FAILURE() << text << " not found in " << file;
    return {};
}

// Keeps the traceback of the first line handed over that starts with
// `prefix`, as a failed write would show it.
class TracingSink final : public LineSink {
public:
    explicit TracingSink(std::string prefix) : prefix_(std::move(prefix)) {}
    void put_line(int, const char* bytes, std::size_t size) override {
        if (table.empty() && std::string_view(bytes, size).starts_with(prefix_)) {
            append_traceback(table);
        }
    }
    std::string table;

private:
    std::string prefix_;
};

TEST(Traceback, RowsNameTheRoutinesWithTheirOwnLines) {
    if (!VAULTMIX_LINE_INFO) {
        GTEST_SKIP() << "built without debug information: the traceback shows no source lines";
    }
    const std::string warning = " Out of property validity range";
    struct Case {
        const char* name;
        std::string prefix;
        void (*run)(LineSink&);
        std::vector<Row> rows;
    };
    static const DeckValues deck{50000.0, 1.01e5, 30.0, 273.15, 300.0, 1.3e-3, 1.25e6};
    const Case cases[] = {
        {"correlation", warning, [](LineSink& out) {
             ReportObserver watch(out);
             PSAT(&watch, 300.0);
         },
         {at("PSAT", "model/correlations.cpp", "double PSAT(")}},
        {"correlation inside the residual", warning,
         [](LineSink& out) {
             ReportObserver watch(out);
             FRES(&watch, MixState{}, 300.0);
         },
         {at("VLSAT", "model/correlations.cpp", "double VLSAT("),
          at("FRES", "model/residual.cpp", "VLSAT(watch, T)")}},
        {"start-up", "", [](LineSink& out) {
             MixState state;
             start_up(out, deck, state);
         },
         {at("VAULTMIX", "run/startup.cpp", "FMT_VAPOUR_PROPS")}},
        {"search pass", "  Iter", [](LineSink& out) {
             MixState state;
             ReportObserver observer(out);
             search_equilibrium(observer, state, start_up(out, deck, state));
         },
         {at("VAULTMIX", "model/search.hpp", "observer.pass(")}},
    };
    for (const Case& c : cases) {
        TracingSink sink(c.prefix);
        c.run(sink);
        ASSERT_FALSE(sink.table.empty()) << c.name << ": no line starts with \"" << c.prefix << "\"";
        EXPECT_EQ(named_rows(sink.table), c.rows) << c.name << "\n" << sink.table;
    }
}

}  // namespace
}  // namespace vaultmix
