// The status of a run from its search ending and the outside-model check,
// and the warnings for the conditions ordinary decks hardly reach.
#include "run/outside_warnings.hpp"
#include "run/run_status.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

#include "model/search.hpp"
#include "run/deck_table.hpp"

namespace vaultmix {
namespace {

TEST(RunStatus, EndingAndCheckGiveTheStatus) {
    OutsideModel none;
    OutsideModel dry;
    dry.quality_above_one = true;
    OutsideModel no_air;
    no_air.air_mass_negative = true;
    struct Case {
        SearchEnd end;
        const OutsideModel& outside;
        int status;
    };
    const Case cases[] = {
        {SearchEnd::converged, none, 0},      {SearchEnd::converged, dry, 3},
        {SearchEnd::converged, no_air, 3},    {SearchEnd::no_root, none, 1},
        {SearchEnd::no_root, no_air, 1},      {SearchEnd::not_converged, none, 2},
        {SearchEnd::not_converged, dry, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_status(c.end, c.outside), c.status) << static_cast<int>(c.end);
    }
}

TEST(OutsideWarnings, QualityAboveOneOrNotANumber) {
    DeckValues deck;
    deck.VCONT = 50000.0;
    deck.VPS = 0.5;
    deck.VSPPS = 0.25;
    deck.UPS = 2.6e6;
    MixState state;
    state.MAIR = 5.9e4;
    state.MWAT = 1.5e3;
    SearchResult result;
    result.end = SearchEnd::converged;
    result.TFIN = 150.0;
    for (const double quality : {1.5, std::numeric_limits<double>::quiet_NaN()}) {
        result.XQUAL = quality;
        const OutsideModel outside = check_run(deck, state, result);
        ASSERT_TRUE(outside.quality_above_one);
        const std::string text = outside_model_warnings(deck, state, result, outside);
        EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
        for (const char* w : {"XQUAL = ", "superheated vapour", "VPS = 0.5 m3", "VSPPS = 0.25 m3/kg",
                              "UPS = 2600000 J/kg", "150 degrees C"}) {
            EXPECT_NE(text.find(w), std::string::npos) << w << " not in " << text;
        }
    }
}

TEST(OutsideWarnings, WithoutARootOnlyTheMassesCount) {
    MixState state;
    state.MAIR = -1.0;
    state.MWAT = 1.0;
    SearchResult result;
    result.XQUAL = -5.0;  // the residual's at 200 degrees C: no final state
    result.end = SearchEnd::no_root;
    DeckValues deck{50000.0, 1.0, 30.0, 273.15, 300.0, 1.3e-3, 1.25e6};
    const OutsideModel outside = check_run(deck, state, result);
    EXPECT_TRUE(outside.air_mass_negative);
    EXPECT_FALSE(outside.quality_below_zero);
    result.end = SearchEnd::converged;
    EXPECT_TRUE(check_run(deck, state, result).quality_below_zero);
}

// Decks whose initial inventory is not finite, or whose volumes are not
// positive, each with the deck values that truly cause it: the rest of each
// deck is the example deck, whose inventory is ordinary.
TEST(InventoryWarning, NamesTheDeckValuesThatCauseIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<double DeckValues::*, double>> changed;
        std::set<std::string> causes;
        std::vector<std::string> facts;
    };
    using D = DeckValues;
    const Case cases[] = {
        {"no specific volume", {{&D::VSPPS, 0.0}}, {"VSPPS"},
         {"MWAT = inf kg and UTOT = inf J are not finite", "VSPPS = 0 m3/kg is not positive"}},
        {"tiny specific volume: finite mass, infinite energy", {{&D::VSPPS, 1e-300}}, {"VSPPS"},
         {"UTOT = inf J is not finite"}},
        {"absolute zero", {{&D::TCONT, -273.15}}, {"TCONT"}, {"MAIR = inf kg and UTOT = -inf J"}},
        {"no containment", {{&D::VCONT, 0.0}}, {"VCONT"}, {"VCONT = 0 m3 is not positive"}},
        {"negative containment", {{&D::VCONT, -5.0}}, {"VCONT"}, {"VCONT = -5 m3 is not positive"}},
        {"negative release", {{&D::VPS, -3.0}}, {"VPS"}, {"VPS = -3 m3 is negative"}},
        {"negative specific volume", {{&D::VSPPS, -1.3e-3}}, {"VSPPS"}, {"is not positive"}},
        {"no release and no specific volume", {{&D::VPS, 0.0}, {&D::VSPPS, 0.0}}, {"VSPPS"},
         {"MWAT = -nan kg"}},
        {"huge energy", {{&D::UPS, 1e308}}, {"UPS"}, {"UTOT = inf J is not finite"}},
        {"huge volume", {{&D::VCONT, 1e308}}, {"VCONT"}, {"UTOT = inf J"}},
        {"huge release", {{&D::VPS, 1e308}}, {"VPS"}, {"MWAT = inf kg"}},
        {"huge pressure", {{&D::PCONT, 1e308}}, {"PCONT"}, {"UTOT = inf J"}},
        {"huge reference temperature", {{&D::TREFK, -1e308}}, {"TREFK"}, {"UTOT = inf J"}},
        {"huge temperature", {{&D::TCONT, 1e200}}, {"TCONT"}, {"MAIR = inf kg"}},
        {"either alone still infinite", {{&D::VSPPS, 1e-300}, {&D::UPS, 1e308}}, {"VSPPS", "UPS"},
         {"UTOT = inf J"}},
        {"no containment at absolute zero", {{&D::VCONT, 0.0}, {&D::TCONT, -273.15}},
         {"VCONT", "TCONT"}, {"MAIR = -nan kg", "VCONT = 0 m3 is not positive"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeckValues deck;
        for (const DeckEntry& e : deck_table()) deck.*e.field = e.ordinary;
        for (const auto& [field, v] : c.changed) deck.*field = v;

        std::set<std::string> causes;
        for (const int i : inventory_causes(deck)) causes.insert(deck_table()[i].name);
        EXPECT_EQ(causes, c.causes);

        MixState state;
        const double RAIR = start_up(deck, state);
        const SearchResult result = search_equilibrium(state, RAIR);
        const OutsideModel outside = check_run(deck, state, result);
        EXPECT_TRUE(outside.inventory_unusable);
        EXPECT_FALSE(outside.quality_below_zero || outside.quality_above_one);
        EXPECT_EQ(run_status(result.end, outside), result.end == SearchEnd::converged ? 3 : int(result.end));
        EXPECT_EQ(no_root_hint(deck, state), "");
        const std::string text = outside_model_warnings(deck, state, result, outside);
        ASSERT_EQ(text.find('\n'), text.size() - 1) << text;  // one warning
        for (const std::string& f : c.facts) {
            EXPECT_NE(text.find(f), std::string::npos) << f << " not in " << text;
        }
        for (const DeckEntry& e : deck_table()) {
            const bool cause = c.causes.count(e.name) != 0;
            EXPECT_EQ(text.find(e.rule) != std::string::npos, cause) << e.name << " in " << text;
        }
    }
}

TEST(InventoryWarning, NoneForAnOrdinaryDeck) {
    DeckValues deck;
    for (const DeckEntry& e : deck_table()) deck.*e.field = e.ordinary;
    deck.VPS = 0.0;  // no release at all is a usable inventory
    EXPECT_TRUE(inventory_causes(deck).empty());
    MixState state;
    start_up(deck, state);
    SearchResult result;
    result.end = SearchEnd::converged;
    EXPECT_FALSE(check_run(deck, state, result).inventory_unusable);
}

}  // namespace
}  // namespace vaultmix
