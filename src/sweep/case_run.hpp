// One case of a study: the run sequence's start-up and search on the seven
// deck values, with every report line discarded, and its CSV row.
#pragma once

#include <cstdint>
#include <string>

#include "model/search.hpp"
#include "run/startup.hpp"

namespace vaultmix::sweep {

struct CaseResult {
    SearchResult search;  // ending, passes and final figures, as vaultmix's final block
    double XQUAL = 0.0;   // quality left by the residual at the final temperature
    bool physical = true; // inside the model by vaultmix's check_run
    PropertySet properties = PropertySet::fits;  // the set the case ran on
};

// Computes exactly what vaultmix --properties `set` computes for a deck
// holding these values.
CaseResult run_case(const DeckValues& deck, PropertySet set = PropertySet::fits);

// The CSV header line, with its line feed.
const char* csv_header();

// Appends the case's row, with its line feed: the seven values, ending,
// passes, TFIN, PTFIN, PVFIN, PAFIN, XQUAL (empty for no_root), physical
// (yes/no; empty for no_root), properties (fits or if97). Numbers in the shortest form that reads back
// to the same double.
void append_row(std::string& out, const DeckValues& deck, const CaseResult& r);

}  // namespace vaultmix::sweep
