// The calculation record of a case-file run, as text a reviewer can sign
// (UTF-8, LF line ends) and as JSON: what was run, on what, every input as
// read, the initial inventory by component, the final state, the passes
// and the warnings. The run fills the record; this layer lays it out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vaultmix {

struct RecordInput {
    std::string key;      // "containment.pressure"
    std::string written;  // as the case file writes it
    double value = 0.0;   // in `unit`
    std::string unit;
};

struct RecordComponent {
    std::string name;     // "containment vapour", "air", "release primary"
    double mass = 0.0;    // kg
    double energy = 0.0;  // J, internal energy brought in
    double volume = 0.0;  // m3 it brings to the total volume
    std::string state;    // its state in words, "" for none
};

struct RecordPass {
    std::int32_t pass = 0;
    double T = 0.0;  // degrees C
    double F = 0.0;  // J
};

struct CaseRecord {
    std::string title;
    std::string version;     // "1.1.0"
    std::string properties;  // "if97" or "fits"
    std::string date;        // ISO 8601, UTC
    std::string case_file;   // as named on the command line
    std::string sha256;
    std::vector<RecordInput> inputs;
    std::vector<RecordComponent> components;
    double MAIR = 0.0, MWAT = 0.0, UTOT = 0.0, VTOT = 0.0;
    std::string ending;  // "converged", "no_root" or "not_converged"
    std::string phase;   // "saturated" or "superheated"; "" without a final state
    double TFIN = 0.0, PTFIN = 0.0, PVFIN = 0.0, PAFIN = 0.0;
    double XQUAL = 0.0, MLFIN = 0.0, MVFIN = 0.0;
    std::int32_t passes = 0;
    std::int32_t saturated_passes = 0;  // of them, the mixture's search's
    bool list_passes = false;           // each pass in the text (always in JSON)
    std::vector<RecordPass> pass_list;
    std::vector<std::string> warnings;  // one line each
};

// The record as text.
std::string record_text(const CaseRecord& r);

// The record as one JSON object (numbers in their shortest round-trip form,
// null where not finite).
std::string record_json(const CaseRecord& r);

// `text` as a JSON string, quotes included: control characters escaped,
// bytes that are not UTF-8 each as U+FFFD.
std::string json_string(const std::string& text);

}  // namespace vaultmix
