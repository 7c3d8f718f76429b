// A case file as the base of a study: read and judged whole before any
// case runs, as vaultmix reads and judges it, and each case run on it with
// some of its values replaced or added, through the same converter, start
// and search as vaultmix CASE.toml.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "model/case_balance.hpp"
#include "run/case_file.hpp"
#include "run/case_convert.hpp"
#include "sweep/case_keys.hpp"

namespace vaultmix::sweep {


struct CaseBase {
    std::string file;   // as named on the command line
    std::string bytes;  // the file as read
    CaseScan scan;
    StatedCase stated;      // the base case, converted
    PropertySet properties = PropertySet::if97;  // every case's: --properties, else the file's
};

// Reads, scans and converts the case file `file` (its property set replaced
// by `forced` when given). Returns 0, or after vaultmix's lines on standard
// error under the sweep's name (each problem with file:line:col) the status
// vaultmix gives: 29 not found, 9 permission, 39 read error, 30 a
// directory, 59 not TOML, 64 a wrong or missing value.
int read_case_base(const std::string& file, std::optional<PropertySet> forced, CaseBase& base);

// What one case gave.
struct CaseOutcome {
    bool refused = false;  // the converter refused the case's values
    std::string refusal;   // its first problem: "containment.humidity: expected ..."
    CaseSolution solution;
    bool physical = false;   // converged with the liquid inside the volume: vaultmix's exit status 0
    bool at_switch = false;  // not converged: the fits' balance jumps across 100 degrees C
};

// Runs the base case on the property set `set` with `keys[k]` set to the
// bare number `values[k]` (as a case file written with that number would
// state it). Thread-safe: the base is only read.
CaseOutcome run_case_values(const CaseBase& base, std::span<const CaseKey> keys, std::span<const double> values,
                            PropertySet set);

}  // namespace vaultmix::sweep
