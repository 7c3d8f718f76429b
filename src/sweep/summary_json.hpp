// The study's summary as a JSON file (--summary FILE.json): the study's
// identity as its CSV rows tell it, then every figure of the summary. A
// run and --summarize over its CSV write the same bytes; the draws'
// distributions and the seed, which no row holds, are left out (the tag's
// fingerprint stands for them).
#pragma once

#include <cstdint>
#include <string>

#include "sweep/summary.hpp"

namespace vaultmix::sweep {

// What the rows tell of the study beyond the summary's figures.
struct SummaryIdentity {
    std::string tag;               // the study's tag, e.g. "mc:VPS:TCONT:3f09c2a1d4e5b6c7"
    std::string properties;        // "fits" or "if97"
    std::uint64_t study_cases = 0; // the whole study's cases
    std::uint64_t first_case = 0;  // the first case summarised (a part's)
    bool has_base = false;         // a deck's study: `base` holds its values
    DeckValues base;
};

// The JSON text of `tally`'s figures (after Tally::text()), ending in a
// line feed. Numbers are the shortest text that reads back as the same
// double; a figure there is none of is null.
std::string summary_json(const SummaryIdentity& identity, const Tally& tally);

}  // namespace vaultmix::sweep
