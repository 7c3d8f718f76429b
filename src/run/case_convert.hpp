// A case file's converter: the scanned entries (case_file.hpp) turned into
// the case the model computes, with every input echoed as read. Each
// problem names its place, its key and what was expected: an unknown key, a
// missing one, a value that is no number or has a unit of another kind or
// none in the table, a value outside physics, a release stated two ways.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/case_balance.hpp"
#include "model/release_state.hpp"
#include "run/case_file.hpp"
#include "run/units.hpp"

namespace vaultmix {

// How a release's water is stated.
enum class Statement {
    volume_and_energy,     // specific_volume and internal_energy (a volume release)
    pressure_temperature,  // pressure and temperature
    pressure_quality,      // pressure with quality or state
    temperature_quality,   // temperature with quality or state
    enthalpy,              // enthalpy alone (a mass release)
};

// One input as read: its key, the value as the file writes it, the value
// in the unit the program computes in, and that unit.
struct InputEcho {
    std::string key;      // "containment.pressure"
    std::string written;  // "0.1013 MPa", or a bare number's shortest form
    double value = 0.0;
    std::string unit;     // "Pa"; "" for the quality, "%" for the humidity
    SourcePlace at;
};

struct StatedRelease {
    std::string name;        // its word in keys: as given, or its number ("2")
    bool by_volume = true;   // its volume joins the containment; else it enters by a break
    Statement statement = Statement::volume_and_energy;
    ReleaseWater water;      // the state; for a mass by enthalpy, h alone (phase none)
    ReleaseInventory inventory;
};

struct StatedCase {
    std::string title;
    CaseInventory inventory;
    std::vector<StatedRelease> releases;
    std::vector<InputEcho> inputs;  // in the file's order
};

struct CaseRead {
    StatedCase stated;
    std::vector<CaseProblem> problems;  // empty: stated is the case
};

// The case the scan describes. The properties default to if97 (`forced`,
// when given, takes the case file's place), the humidity to 100 %, the air
// to the run's constants and reference temperature, a release's name to
// its number.
CaseRead convert_case(const CaseScan& scan, std::optional<PropertySet> forced = std::nullopt);

// Each release's word in keys, in the file's order: its name when it is a
// sound one of its own (letters, digits, '-' and '_', not a number alone,
// no earlier release's), else its number from 1.
std::vector<std::string> release_ids(const CaseScan& scan);

// A key that takes a number, and its quantity.
struct NumericKey {
    std::string_view section;  // "containment", "air" or "release"
    std::string_view name;
    Quantity quantity;
};

// Every key that takes a number, in the manual's order.
std::span<const NumericKey> numeric_keys();

// The quantity of a key that takes a number ("containment", "pressure");
// nothing for a key that takes a string, or none at all.
std::optional<Quantity> numeric_key_quantity(std::string_view section, std::string_view name);

// The quality of a release's `state`: 0 for "saturated liquid", 1 for
// "saturated steam" (or vapour, or vapor); nothing for anything else.
std::optional<double> state_quality(std::string_view state);

// The key a problem or an echo names: "containment.volume",
// "release.primary.pressure" (by name when the release has one, else
// "release.2.pressure").
std::string entry_key(const CaseEntry& e, const std::vector<std::string>& release_names);

}  // namespace vaultmix
