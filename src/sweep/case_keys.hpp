// The keys of a case file that a study varies, as its command line names
// them: KEY=VALUES[:UNIT], KEY one of containment.NAME, air.NAME or
// release.ID.NAME (ID a release's name or its index from 1), NAME a key
// that holds a number. An operand is read in two steps: alone (the key's
// form, the quantity its NAME holds, the unit given), then against the case
// file (the release it names, the entry it replaces or adds, the unit the
// file writes it in).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/case_file.hpp"
#include "run/case_convert.hpp"
#include "run/units.hpp"

namespace vaultmix::sweep {

// A key as the command line names it, read without the case file.
struct KeyName {
    std::string section;     // "containment", "air" or "release"
    std::string release_id;  // ID of release.ID.NAME, "" otherwise
    std::string name;        // NAME
    Quantity quantity = Quantity::volume;
};

// Reads `key` ("release.primary.mass"). Returns "" or the error, which
// starts with `shown` (the argument as quoted, "'KEY=1,2': "): a key of no
// number (a release's state: its quality in its place), or no key at all,
// with the one it is close to when there is one.
std::string read_key_name(std::string_view key, const std::string& shown, KeyName& out);

// One KEY=VALUES[:UNIT] operand read without the case file: the key, the
// unit given after the values (nullptr: none) and the values without it.
struct KeyOperand {
    std::string argument;  // as given
    KeyName key;
    const Unit* unit = nullptr;
    std::string values;
};

// Reads an operand: "" or the error naming it. UNIT is the last field after
// a colon when that field is neither a number nor "log"; it must be a unit
// of the key's quantity.
std::string read_key_operand(std::string_view argument, KeyOperand& operand);

// Splits a trailing ":UNIT" of quantity `q` off `text` (as for an operand
// of `key`): `rest` is the text before it, `unit` the unit or nullptr.
// Returns "" or the error, starting with `shown`.
std::string split_unit(std::string_view text, Quantity q, const std::string& shown, const std::string& key,
                       std::string& rest, const Unit*& unit);

// A key of the case file as one study varies it.
struct CaseKey {
    std::string key;  // "release.primary.mass": a release by its name when keys can hold it
    std::string section;
    int release = 0;  // from 1; 0 outside [[release]]
    std::string name;
    Quantity quantity = Quantity::volume;
    int entry = -1;               // the scan's entry it replaces; -1: added
    bool replaces_state = false;  // a release's quality in place of its state (entry: the state's)
    const Unit* unit = nullptr;   // the values' unit, given or as the file writes it; nullptr: bare

    // A value in `unit` as a bare number of the case file would hold it.
    double bare(double x) const;
};

// The unit of a key's bare value, as its CSV column and the summary show
// it: the SI unit ("Pa", "degC"), "%" for the humidity, "1" for a quality.
std::string column_unit(Quantity q);

// Places `name` in the case file `scan` (sound, as its converter judged
// it): the release it names, and the entry it replaces, or that it is
// added (the humidity and the air's constants, which have defaults) or
// takes the place of the release's state (its quality). A key the file
// does not state and cannot take is an error starting with `shown`, naming
// the keys it may vary. `unit` is the unit given, or nullptr for the one
// the file writes the key in.
std::string resolve_key(const CaseScan& scan, const KeyName& name, const Unit* unit, const std::string& shown,
                        CaseKey& key);

// The bare value the case file gives `key`: as written, or its default.
double base_value(const CaseScan& scan, const CaseKey& key);

}  // namespace vaultmix::sweep
