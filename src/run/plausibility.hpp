// The judgement of a deck's values that every run makes: what in them is
// implausible, each finding with its likely cause. A slip is almost surely
// a mistake in the deck (a pressure in bar or MPa, an energy in kJ/kg, a
// temperature in kelvin or degrees C where the other is due, a decimal
// comma, a thousands separator, a specific volume in L/kg or a density, a
// specific volume and energy that describe no water at all): every run
// warns of it, and a converged one ends with status 3 for it. A note may
// be intended (a release that is a liquid-vapour mixture or steam, a
// temperature outside the property set's range, an inventory the model
// cannot use, which the run's own warnings explain): --check alone lists it.
#pragma once

#include <string>
#include <vector>

#include "model/mixstate.hpp"
#include "model/water_state.hpp"
#include "run/startup.hpp"

namespace vaultmix {

enum class Weight { slip, note };

// The kinds of slip, one bit each in a case's slip mask.
enum SlipKind : int {
    SLIP_ZERO,           // VCONT, PCONT, VSPPS or UPS of 0
    SLIP_PCONT_BAR,      // PCONT below 1000 Pa
    SLIP_TCONT_KELVIN,   // TCONT from 233.15 to 473.15
    SLIP_TREFK_CELSIUS,  // TREFK below 150
    SLIP_VSPPS_LITRES,   // VSPPS from 0.5 to 2
    SLIP_VSPPS_DENSITY,  // VSPPS from 500 to 1100
    SLIP_UPS_KJ,         // UPS from 0 to 2000
    SLIP_NO_WATER,       // VSPPS and UPS of no water
    SLIP_KINDS,
};

// What a study counts its cases by: the kind and what to write instead,
// e.g. "PCONT below 1000 Pa, likely in bar or MPa (write 101300 for 1.013 bar)".
const char* slip_kind_text(int kind);

struct Finding {
    Weight weight = Weight::slip;
    std::string text;  // one sentence naming the deck value and its likely cause, no line end
    int kind = -1;     // a slip's SlipKind; -1 for a note
};

// Whether a release of specific volume v and energy u is no water at all,
// remembering the last answer: the cases of a study mostly share theirs.
class ReleaseVerdict {
public:
    bool no_water(double v, double u);

private:
    double v_ = 0.0, u_ = 0.0;
    bool known_ = false, answer_ = false;
};

// The slips of `deck` as a mask of SlipKind bits: the judgement of
// deck_slips without its words, a few comparisons and the release's
// verdict.
unsigned slip_mask(const DeckValues& deck, ReleaseVerdict& release);

// The slips of `deck`: a few comparisons and, for its release, the densest
// liquid of its energy (liquid_volume_floor). `set` is the run's property
// set. In deck order.
std::vector<Finding> deck_slips(const DeckValues& deck, PropertySet set);

// The slips, then the notes of `deck`, whose start-up made `state` and
// whose VSPPS and UPS describe `water`.
std::vector<Finding> deck_findings(const DeckValues& deck, const MixState& state, const WaterState& water);

// The warning lines a run writes for `slips` on standard error, each
// "vaultmix: warning: ..." with its line feed, degrees written as words.
std::string slip_warnings(const std::vector<Finding>& slips);

// A release's state in words with its pressure and temperature: "a
// liquid-vapour mixture at 0.1 MPa and 99.6 °C, vapour quality 0.5",
// "saturated steam at ...", "superheated steam at ... (60 K above the
// saturation temperature)", "supercritical steam at ..." (above the
// critical pressure). For a mixture or steam.
std::string water_state_text(const WaterState& w);

// A figure to `digits` significant digits, shortest form.
std::string figure_text(double v, int digits);

// A deck value as it was read: the shortest form that reads back the same.
std::string value_text(double v);

}  // namespace vaultmix
