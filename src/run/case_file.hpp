// A case file's scanner: the TOML text (read by toml++) laid out as a plain
// list of entries, each with its key, its value as written and its place in
// the file, and the places of its tables. The scanner knows the file's
// shape (which tables exist, which hold values); what the values mean is
// the converter's (case_convert.hpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vaultmix {

struct SourcePlace {
    int line = 0;  // 1-based; 0 when the file gives none
    int column = 0;
};

// Something wrong with the case file, at a place, about a key ("" for the
// file as a whole).
struct CaseProblem {
    SourcePlace at;
    std::string key;
    std::string what;
};

enum class EntryKind {
    number,  // an integer or a float
    text,    // a string
    other,   // a boolean, date, array or table where a value belongs
};

struct CaseEntry {
    std::string section;  // "" (the top level), "containment", "air" or "release"
    int release = 0;      // 1-based for a release's entry, else 0
    std::string name;     // the key within its table: "volume"
    EntryKind kind = EntryKind::other;
    double number = 0.0;
    std::string text;
    SourcePlace at;
};

struct CaseScan {
    std::vector<CaseEntry> entries;  // in the file's order
    bool has_containment = false;
    SourcePlace containment_at;
    std::vector<SourcePlace> releases_at;  // each [[release]]'s header
    std::vector<CaseProblem> problems;     // the file's shape; empty when sound
    bool not_toml = false;                 // the problem is the text's: it is no TOML
};

// Scans `text`, the case file `file_name`. A TOML syntax error is one
// problem at its place; tables other than containment, air and release,
// and a release that is not an array of tables, are problems too.
CaseScan scan_case(std::string_view text, std::string_view file_name);

}  // namespace vaultmix
