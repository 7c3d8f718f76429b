// One case of a study: the run sequence's start-up and search on the seven
// deck values, with every report line discarded, and its CSV row.
#pragma once

#include <cstdint>
#include <string>

#include "model/search.hpp"
#include "run/plausibility.hpp"
#include "run/startup.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {

struct CaseResult {
    SearchResult search;  // ending, passes and final figures, as vaultmix's final block
    double XQUAL = 0.0;   // quality left by the residual at the final temperature
    bool physical = true; // inside the model by vaultmix's check_run, and the deck without slips
    bool at_switch = false;  // not converged because the fits' balance jumps across 100 degrees C
    unsigned slips = 0;      // the deck's slips (slip_mask): vaultmix warns of them
};

// Computes exactly what vaultmix --properties `set` computes for a deck
// holding these values, and judges the deck as vaultmix does (`release`
// remembers the last release's verdict, for a run of cases).
CaseResult run_case(const DeckValues& deck, PropertySet set, ReleaseVerdict& release);
CaseResult run_case(const DeckValues& deck, PropertySet set = PropertySet::fits);

// The CSV header line, with its line feed.
const char* csv_header();

// The end of every row of `study` run on `properties`: ",cases,study,properties"
// and the line feed (the study's case count, its tag, see study_tag, and the
// property set's name).
std::string row_end(const Study& study, PropertySet properties);

// Appends the row of case `index`: the seven values, ending, passes, TFIN,
// PTFIN, PVFIN, PAFIN, XQUAL (empty for no_root), physical (yes for a
// converged case inside the model, no otherwise; empty for no_root), case
// (the index) and `end` from row_end. Numbers in the shortest form that
// reads back to the same double.
void append_row(std::string& out, const DeckValues& deck, const CaseResult& r, std::uint64_t index,
                const std::string& end);

// append_row for a run of rows: a deck value equal to the one in the same
// column of the row before (a study's fixed values, a grid's slower axis)
// reuses that row's text instead of converting the number again.
class RowWriter {
public:
    void append(std::string& out, const DeckValues& deck, const CaseResult& r, std::uint64_t index,
                const std::string& end);

private:
    struct Column {
        std::uint64_t bits = 0;
        bool set = false;
        unsigned char size = 0;
        char text[32];
    };
    Column columns_[7];
};

}  // namespace vaultmix::sweep
