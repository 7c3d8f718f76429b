// A run on a case file: read and judge the whole case before anything is
// written (every problem named with its file, line, column and key), solve
// it, then write its calculation record beside it (CASE.record.txt, or the
// name --record gives) and, with --json, the record as JSON; each written
// to a new file that then takes the old one's place, so that an old record
// stays whole until the new one is. Standard output gets the answer in
// three lines; the record holds the rest.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/property_set.hpp"
#include "run/case_file.hpp"
#include "run/vaultmix.hpp"

namespace vaultmix {

struct CaseOptions {
    std::string case_file;  // as named on the command line
    std::string record;     // --record FILE; "" for CASE.record.txt
    std::string json;       // --json FILE; "" for none
    bool passes = false;    // --passes: each pass in the text record
    bool check = false;     // --check: judge and show the inputs and inventory; nothing written
    std::optional<PropertySet> properties;  // --properties: instead of the case file's
};

// The statuses are the deck run's: 0 converged, 1 no root, 2 not
// converged, 3 a result outside the model; a case file that cannot be read
// gives the diagnostic's number (29 not found, 9 permission, 39 read
// error), one that is not TOML 59, one with a wrong or missing value 64; a
// record that cannot be written 38.
int run_case(const CaseOptions& options);

// Before a run on the deck with --json FILE: a FILE that is the deck or the
// report is refused (said on standard error; status 30), else 0.
int refuse_deck_json(const std::string& path);

// After a run on the deck that ended with `run_status` (0 to 3), writes its
// record as JSON to `path`, as a case file's run does, from what the run
// read and found: the deck's seven values as its inputs, the inventory, the
// final state, every pass, the deck's slips as warnings (the deck may be a
// pipe, so no SHA-256). The run's report and console are left as they are.
// Returns `run_status`, or 38 when the file cannot be written.
int write_deck_json(const std::string& path, PropertySet set, const DeckRun& run, int run_status);

// Says each problem on standard error under `program` ("vaultmix:
// case.toml:3:12: containment.pressure: ...") and that nothing was done;
// returns 59 when the text is no TOML, else 64.
int report_case_problems(const char* program, const std::string& file, const std::vector<CaseProblem>& problems,
                         bool not_toml);

// Says why the case file could not be read (`err`, EFBIG for one too large)
// and returns the status: 29 not found, 9 permission, 39 a read error, 30
// a folder or a file too large.
int report_case_unread(const char* program, const std::string& file, int err);

// The record's name for `case_file`: its name with ".toml" (or, failing
// that, nothing) replaced by ".record.txt".
std::string record_name(const std::string& case_file);

}  // namespace vaultmix
