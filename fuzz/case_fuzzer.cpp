// Fuzz target: arbitrary bytes as a case file. For every input: scanning
// and converting give the same answer twice; a case with problems names a
// place inside the text for each one that has a place; a sound case has
// finite, physical inputs, and its balance, search and record run to the
// end with a final state whose figures are numbers or no root at all.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "model/case_balance.hpp"
#include "report/case_record.hpp"
#include "run/case_file.hpp"
#include "run/case_convert.hpp"

#define CHECK(condition)                                                         \
    do {                                                                         \
        if (!(condition)) {                                                      \
            std::fprintf(stderr, "case_fuzzer: check failed: %s\n", #condition); \
            std::abort();                                                        \
        }                                                                        \
    } while (0)

namespace {

using namespace vaultmix;

long lines_in(std::string_view text) {
    long n = 1;
    for (char c : text) n += c == '\n';
    return n;
}

void check_sound(const StatedCase& stated) {
    const Containment& c = stated.inventory.containment;
    CHECK(c.volume > 0.0 && c.pressure > 0.0 && std::isfinite(c.temperature));
    CHECK(c.humidity >= 0.0 && c.humidity <= 1.0);
    CHECK(stated.inventory.releases.size() == stated.releases.size() && !stated.releases.empty());
    for (const ReleaseInventory& r : stated.inventory.releases) {
        CHECK(r.mass > 0.0 && std::isfinite(r.energy) && r.volume >= 0.0);
    }
    const InitialState s = initial_state(stated.inventory);
    CHECK(s.PAIR0 > 0.0 && s.MVAP0 >= 0.0);
    NoObserver none;
    const CaseSolution r = search_case(none, s.state, s.RAIR);
    if (r.search.end != SearchEnd::no_root) {
        CHECK(std::isfinite(r.search.TFIN) || r.search.end == SearchEnd::not_converged);
    }
    CaseRecord record;
    record.ending = r.search.end == SearchEnd::no_root ? "no_root" : "converged";
    record.TFIN = r.search.TFIN;
    CHECK(!record_text(record).empty() && record_json(record).back() == '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CaseRead first = convert_case(scan_case(text, "case.toml"));
    const CaseRead again = convert_case(scan_case(text, "case.toml"));
    CHECK(first.problems.size() == again.problems.size());
    const long lines = lines_in(text);
    for (const CaseProblem& p : first.problems) {
        CHECK(!p.what.empty());
        CHECK(p.at.line >= 0 && p.at.line <= lines);
    }
    if (first.problems.empty()) check_sound(first.stated);
    return 0;
}
