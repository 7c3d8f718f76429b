// The equilibrium search: bracket the root of FRES over the validity range
// of the run's property set (5 to 200 degrees C for the fits), regula falsi for passes 1 to 100, bisection from pass 101, at most 1000
// passes, converged at the first |F| < 1 J; then the final temperature and
// pressures. Every pass and the final block go to the report file, then the
// console.
#pragma once

#include <cstdint>

#include "model/mixstate.hpp"
#include "report/line_sink.hpp"

namespace vaultmix {

// The most passes a search makes.
inline constexpr std::int32_t MAX_PASSES = 1000;

enum class SearchEnd {
    converged,      // |F| < 1 J reached; final block written
    no_root,        // FRES at both ends of the bracket of the same sign; no-root message written
    not_converged,  // 1000 passes without |F| < 1 J; final block written all the same
};

// What the search found. passes is the number of iteration lines written (0
// for no_root); the final figures are those of the final block (all 0.0 for
// no_root).
struct SearchResult {
    SearchEnd end = SearchEnd::no_root;
    std::int32_t passes = 0;
    double TFIN = 0.0;   // final temperature, degrees C
    double PTFIN = 0.0;  // final total pressure, Pa
    double PVFIN = 0.0;  // final vapour pressure, Pa
    double PAFIN = 0.0;  // final air pressure, Pa
};

SearchResult search_equilibrium(LineSink& out, MixState& state, double RAIR);

}  // namespace vaultmix
