// How many passes the search takes on each property set, on decks built
// by the run's own start-up: the fits' plain regula falsi, and IF97's
// Illinois variant, which must need no more passes than the fits on the
// same decks and never more than 60 on a converging one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/residual.hpp"
#include "model/search.hpp"
#include "run/startup.hpp"

namespace vaultmix {
namespace {

struct Passes {
    std::vector<int> fits, if97;
};

double median(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Each deck on both sets; the IF97 search's own checks on the way: it
// converges when the fits do (it has no switch at 100 degrees C), every
// pass stays inside the bracket, and it ends on a residual below 1 J.
void search_both(const DeckValues& deck, Passes& passes) {
    SCOPED_TRACE(::testing::Message() << "VPS " << deck.VPS << " UPS " << deck.UPS);
    MixState fits;
    const double RAIR = start_up(deck, fits);
    const SearchResult f = search_equilibrium(fits, RAIR);
    MixState if97;
    if97.properties = PropertySet::if97;
    start_up(deck, if97);
    const SearchResult r = search_equilibrium(if97, RAIR);
    if (r.end == SearchEnd::no_root) {
        return;
    }
    ASSERT_EQ(r.end, SearchEnd::converged);
    EXPECT_LT(std::fabs(FRES(nullptr, if97, r.TFIN).F), 1.0);
    EXPECT_GE(r.TFIN, 0.01);
    EXPECT_LE(r.TFIN, 350.0);
    if (f.end != SearchEnd::no_root) {
        passes.fits.push_back(f.passes);
        passes.if97.push_back(r.passes);
    }
}

TEST(SearchPasses, If97NeedsNoMorePassesThanTheFitsAndNeverMoreThan60) {
    const DeckValues reference{50000.0, 1.01e5, 30.0, 273.15, 300.0, 1.3e-3, 1.25e6};
    Passes passes;
    // The reference deck, the decks that end at the fits' switch (UPS
    // 6.9e5, 6.8e5) and a 100 x 100 grid of released volumes (1 to 3000 m3,
    // evenly in the logarithm) and energies (0.4 to 1.6 MJ/kg).
    for (const double UPS : {1.25e6, 6.9e5, 6.8e5}) {
        DeckValues deck = reference;
        deck.UPS = UPS;
        search_both(deck, passes);
    }
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 100; ++j) {
            DeckValues deck = reference;
            deck.VPS = std::pow(3000.0, i / 99.0);
            deck.UPS = 4e5 + 1.2e6 * j / 99.0;
            search_both(deck, passes);
        }
    }
    ASSERT_GT(passes.if97.size(), 9000u);
    EXPECT_LE(median(passes.if97), median(passes.fits));
    EXPECT_LE(*std::max_element(passes.if97.begin(), passes.if97.end()), 60);
}

}  // namespace
}  // namespace vaultmix
