// The compute floor of vaultmix-sweep: the same grid's cases, start-up and
// search, on the same number of threads taking blocks of cases as the
// sweep's workers do, their figures summed; nothing is formatted, ordered or
// written. The least a sweep of these cases can cost.
//
//   vaultmix_sweep_floor THREADS DECK VAR=FROM:TO:N [VAR=FROM:TO:N]
//
// Prints the sum of every case's passes, TFIN and PTFIN (so that nothing
// can be left out by the compiler).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "sweep/case_run.hpp"
#include "sweep/deck_file.hpp"
#include "sweep/study.hpp"

using namespace vaultmix;
using namespace vaultmix::sweep;

namespace {

constexpr std::uint64_t BLOCK = 2048;

double run_blocks(const Study& study, std::atomic<std::uint64_t>& next) {
    const std::uint64_t total = study.case_count();
    double sum = 0.0;
    for (std::uint64_t first; (first = next.fetch_add(BLOCK)) < total;) {
        for (std::uint64_t i = first; i < std::min(first + BLOCK, total); ++i) {
            const CaseResult r = run_case(study.case_values(i));
            sum += r.search.passes + r.search.TFIN + r.search.PTFIN;
        }
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: vaultmix_sweep_floor THREADS DECK VAR=FROM:TO:N [VAR=FROM:TO:N]\n", stderr);
        return 2;
    }
    const unsigned threads = static_cast<unsigned>(std::max(1, std::atoi(argv[1])));
    Study study;
    study.base = read_deck_file(argv[2]);
    for (int k = 3; k < argc; ++k) {
        const std::string arg = argv[k];
        const std::size_t eq = arg.find('=');
        GridAxis axis;
        const auto variable = variable_index(arg.substr(0, eq));
        if (eq == std::string::npos || !variable || !parse_grid_values(arg.substr(eq + 1), axis).empty()) {
            std::fprintf(stderr, "vaultmix_sweep_floor: bad grid '%s'\n", arg.c_str());
            return 2;
        }
        axis.variable = *variable;
        study.axes.push_back(std::move(axis));
    }
    std::atomic<std::uint64_t> next{0};
    std::vector<double> sums(threads, 0.0);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] { sums[t] = run_blocks(study, next); });
    }
    double total = 0.0;
    for (unsigned t = 0; t < threads; ++t) {
        pool[t].join();
        total += sums[t];
    }
    std::printf("%.17g\n", total);
    return 0;
}
