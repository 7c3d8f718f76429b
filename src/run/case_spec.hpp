// A case file's converter: the scanned entries (case_file.hpp) turned into
// the case the model computes, with every input echoed as read. Each
// problem names its place, its key and what was expected: an unknown key, a
// missing one, a value that is no number or has a unit of another kind or
// none in the table, a value outside physics, a release stated two ways.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/case_balance.hpp"
#include "model/release_state.hpp"
#include "run/case_file.hpp"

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

struct ReleaseSpec {
    std::string name;        // as given, or "release N"
    bool by_volume = true;   // its volume joins the containment; else it enters by a break
    Statement statement = Statement::volume_and_energy;
    ReleaseWater water;      // the state; for a mass by enthalpy, h alone (phase none)
    ReleaseInventory inventory;
};

struct CaseSpec {
    std::string title;
    CaseInventory inventory;
    std::vector<ReleaseSpec> releases;
    std::vector<InputEcho> inputs;  // in the file's order
};

struct CaseRead {
    CaseSpec spec;
    std::vector<CaseProblem> problems;  // empty: spec is the case
};

// The case the scan describes. The properties default to if97 (`forced`,
// when given, takes the case file's place), the humidity to 100 %, the air
// to the run's constants and reference temperature, a release's name to
// "release N".
CaseRead convert_case(const CaseScan& scan, std::optional<PropertySet> forced = std::nullopt);

// The key a problem or an echo names: "containment.volume",
// "release.primary.pressure" (by name when the release has one, else
// "release.2.pressure").
std::string entry_key(const CaseEntry& e, const std::vector<std::string>& release_names);

}  // namespace vaultmix
