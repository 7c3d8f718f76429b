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
    bool physical = true; // inside the model by check_outside_model (converged or not)
};

// Computes exactly what vaultmix computes for a deck holding these values.
CaseResult run_case(const DeckValues& deck);

// The CSV header line, with its line feed.
const char* csv_header();

// Appends the case's row, with its line feed: the seven values, ending,
// passes, TFIN, PTFIN, PVFIN, PAFIN, XQUAL (empty for no_root), physical
// (yes/no; empty for no_root). Numbers in the shortest form that reads back
// to the same double.
void append_row(std::string& out, const DeckValues& deck, const CaseResult& r);

// append_row for a run of rows: a deck value equal to the one in the same
// column of the row before (a study's fixed values, a grid's slower axis)
// reuses that row's text instead of converting the number again.
class RowWriter {
public:
    void append(std::string& out, const DeckValues& deck, const CaseResult& r);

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
