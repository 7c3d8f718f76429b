#include "run/plausibility.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/correlations.hpp"
#include "model/if97.hpp"
#include "model/if97_region3.hpp"
#include "model/liquid_floor.hpp"
#include "model/property_set.hpp"
#include "report/shortest_form.hpp"
#include "run/outside_warnings.hpp"

namespace vaultmix {
namespace {

std::string named(const char* name, double v, const char* unit) {
    return std::string(name) + " = " + value_text(v) + " " + unit;
}

const char* const ZERO_CAUSE =
    "; a zero often comes from a decimal comma (0,0016 reads as the two values 0 and 16) "
    "or an empty value between two commas";
const char* const SEPARATOR_CAUSE =
    "a thousands separator (1,603,802 reads as the three values 1, 603 and 802)";

using Findings = std::vector<Finding>;

// Whether PCONT is below the vapour pressure at TCONT, which leaves no air
// (judged by the fits, inside their range).
bool below_vapour_pressure(const DeckValues& d) {
    return d.TCONT >= 5.0 && d.TCONT <= 200.0 && d.PCONT < PSAT(nullptr, d.TCONT);
}

// The value ranges that make each slip, for the findings and the mask alike.
bool pressure_in_other_unit(const DeckValues& d) { return d.PCONT < 1e3 || below_vapour_pressure(d); }
bool kelvin_for_celsius(double TCONT) { return TCONT >= 233.15 && TCONT <= 473.15; }
bool celsius_for_kelvin(double TREFK) { return TREFK < 150.0; }
bool volume_in_litres(double VSPPS) { return VSPPS >= 0.5 && VSPPS <= 2.0; }
bool volume_as_density(double VSPPS) { return VSPPS >= 500.0 && VSPPS <= 1100.0; }
bool energy_in_kilojoules(double UPS) { return UPS > 0.0 && UPS < 2000.0; }

void containment_findings(const DeckValues& d, PropertySet set, Findings& f) {
    if (!(d.VCONT > 0.0)) {
        f.push_back({d.VCONT == 0.0 ? Weight::slip : Weight::note,
                     named("VCONT", d.VCONT, "m3") + " is not positive: the containment needs a free volume" +
                         (d.VCONT == 0.0 ? ZERO_CAUSE : ""),
                     d.VCONT == 0.0 ? SLIP_ZERO : -1});
    }
    // Beside a containment temperature outside the fits, their vapour
    // pressure means nothing: the temperature's own finding stands then.
    const double PVAP0 = PSAT(nullptr, d.TCONT);
    const bool no_air = below_vapour_pressure(d);
    if (pressure_in_other_unit(d)) {
        f.push_back({Weight::slip,
                     named("PCONT", d.PCONT, "Pa") +
                         (no_air ? " is below the vapour pressure " + figure_text(PVAP0, 5) +
                                       " Pa at TCONT, which leaves no air"
                                 : std::string(" is less than 1000 Pa")) +
                         (d.PCONT == 0.0 ? ZERO_CAUSE
                          : d.PCONT < 1e3 ? "; likely a pressure in bar or MPa (1 bar is 1E5 Pa)"
                                          : "; likely a pressure in hPa or kPa (1 hPa is 100 Pa)"),
                     d.PCONT == 0.0 ? SLIP_ZERO : SLIP_PCONT_BAR});
    }
    const ValidityRange range = validity_range(set);
    if (d.TCONT <= -273.15) {
        f.push_back({Weight::note, named("TCONT", d.TCONT, "°C") + " is at or below absolute zero"});
    } else if (kelvin_for_celsius(d.TCONT)) {
        f.push_back({Weight::slip,
                     named("TCONT", d.TCONT, "°C") + " is hotter than any containment: likely a temperature in kelvin (" +
                         figure_text(d.TCONT - 273.15, 5) + " °C)",
                     SLIP_TCONT_KELVIN});
    } else if (d.TCONT < range.low || d.TCONT > range.high) {
        f.push_back({Weight::note,
                     named("TCONT", d.TCONT, "°C") + " lies outside the " +
                         (set == PropertySet::fits ? "property fits' 5 to 200 °C" : "IF97 properties' 0.01 to 350 °C")});
    }
    if (celsius_for_kelvin(d.TREFK)) {
        f.push_back({Weight::slip,
                     named("TREFK", d.TREFK, "K") + " is below 150 K: likely a temperature in degrees C (" +
                         figure_text(d.TREFK + 273.15, 5) + " K); 273.15 K is usual",
                     SLIP_TREFK_CELSIUS});
    } else if (d.TREFK > 400.0) {
        f.push_back({Weight::note, named("TREFK", d.TREFK, "K") + " is above 400 K; 273.15 K is usual"});
    }
}

void volume_findings(const DeckValues& d, Findings& f) {
    if (d.VPS < 0.0) {
        f.push_back({Weight::note, named("VPS", d.VPS, "m3") + " is negative"});
    }
    const std::string vspps = named("VSPPS", d.VSPPS, "m3/kg");
    if (!(d.VSPPS > 0.0)) {
        f.push_back({d.VSPPS == 0.0 ? Weight::slip : Weight::note,
                     vspps + " is not positive" + (d.VSPPS == 0.0 ? ZERO_CAUSE : ""),
                     d.VSPPS == 0.0 ? SLIP_ZERO : -1});
    } else if (volume_in_litres(d.VSPPS)) {
        f.push_back({Weight::slip,
                     vspps + " is a thousand times a liquid's: likely in L/kg (1 L/kg is 0.001 m3/kg)" +
                         (d.VSPPS <= 1.0 ? ", or a density in g/cm3 (the specific volume is then " +
                                               figure_text(1e-3 / d.VSPPS, 5) + " m3/kg)"
                                         : std::string()),
                     SLIP_VSPPS_LITRES});
    } else if (volume_as_density(d.VSPPS)) {
        f.push_back({Weight::slip,
                     vspps + " looks like a density in kg/m3: the specific volume is its inverse, " +
                         figure_text(1.0 / d.VSPPS, 5) + " m3/kg",
                     SLIP_VSPPS_DENSITY});
    } else if (d.VSPPS < 9e-4 || d.VSPPS > 1.8e-3) {
        f.push_back({Weight::note, vspps + " lies outside a liquid's 0.0009 to 0.0018 m3/kg"});
    }
}

void energy_findings(const DeckValues& d, Findings& f) {
    const std::string ups = named("UPS", d.UPS, "J/kg");
    if (d.UPS <= 0.0) {
        f.push_back({d.UPS == 0.0 ? Weight::slip : Weight::note,
                     ups + " is not positive: liquid water above 0.01 °C holds more" + (d.UPS == 0.0 ? ZERO_CAUSE : ""),
                     d.UPS == 0.0 ? SLIP_ZERO : -1});
    } else if (energy_in_kilojoules(d.UPS)) {
        // A whole number below 1000 is what a thousands separator leaves.
        const std::string kj = "an energy in kJ/kg (" + figure_text(d.UPS * 1e3, 7) + " J/kg)";
        const bool whole = d.UPS < 1000.0 && d.UPS == std::floor(d.UPS);
        f.push_back({Weight::slip,
                     ups + " is less than liquid water holds at 0.5 °C: likely " +
                         (whole ? std::string(SEPARATOR_CAUSE) + ", or " + kj : kj + ", or " + SEPARATOR_CAUSE),
                     SLIP_UPS_KJ});
    } else if (d.UPS > 1.7e6) {
        f.push_back({Weight::note, ups + " is more than any liquid holds below 350 °C (about 1.64E6 J/kg)"});
    }
}

// The mixture of the triple point, where water's energies begin: at a
// volume v no water has less energy than the mixture of volume v there.
struct TriplePoint {
    double vf, uf, slope;  // the liquid's v and u, and du/dv across the mixture
};
const TriplePoint& triple_point() {
    static const TriplePoint t = [] {
        const if97::Saturation s = if97::saturation(273.16);
        return TriplePoint{s.liquid.v, s.liquid.u, (s.vapour.u - s.liquid.u) / (s.vapour.v - s.liquid.v)};
    }();
    return t;
}

constexpr double CRITICAL_VOLUME = 1.0 / 322.0;  // m3/kg: denser than this, a fluid is liquid-like
constexpr double MARGIN = 1e-9;                  // relative, beyond the boundaries' own accuracy
constexpr double STEAM_QUALITY = 0.9995;         // a mixture this dry is saturated steam
constexpr double TRIPLE_POINT_PRESSURE = 611.213;  // Pa: the lowest of the saturation line
constexpr double SATURATED_BAND = 1e-3;          // relative, below the saturation pressure: still saturated

// Whether a release of specific volume v and energy u is no water at all:
// denser than any liquid of its energy, or with less energy than water of
// its volume holds at the triple point. A volume or energy that is not a
// finite positive number has findings of its own.
bool no_water(double v, double u) {
    if (!(v > 0.0) || !std::isfinite(v) || !std::isfinite(u)) return false;
    // Across the triple point's mixture u grows by less than 12 kJ/kg per
    // m3/kg from about 0: an ordinary release lies far above that line,
    // and the triple point's state is not needed then.
    if (u < 12e3 * v + 1e3) {
        const TriplePoint& t = triple_point();
        if (v >= t.vf && u < t.uf + (v - t.vf) * t.slope - MARGIN * std::fmax(std::fabs(u), 1e3)) return true;
    }
    // The usual release lies above the floor's tabulated bound: no solve.
    if (v >= liquid_volume_floor_bound(u)) return false;
    const double floor = liquid_volume_floor(u);
    if (std::isfinite(floor) && v >= floor * (1.0 - MARGIN)) return false;
    // Above the 100 MPa isobar's energy at 350 degrees C, liquid hotter
    // than 350 degrees C (region 3) may be denser than the floor of region
    // 1: its state decides.
    if (std::isfinite(floor)) {
        return u <= if97::region1(100e6, 623.15).u || find_water_state(v, u).phase == WaterPhase::none;
    }
    // Outside the liquid's energies: below them no water is; above them
    // a liquid-like density needs its state found.
    return u < triple_point().uf || (v < CRITICAL_VOLUME && find_water_state(v, u).phase == WaterPhase::none);
}

// Why VSPPS and UPS describe no water: the saturated liquid that has the
// energy UPS, and its volume beside VSPPS.
std::string no_water_cause(const DeckValues& d) {
    const double Tu = saturated_liquid_T_of_u(d.UPS);
    if (!std::isfinite(Tu)) {
        return ": UPS lies outside a liquid's energies from 0.01 to 350 °C (0 to about 1.64E6 J/kg)";
    }
    const double vu = if97::saturation(Tu + 273.15).liquid.v;
    const bool colder = d.VSPPS < vu;
    return std::string(": the volume of ") + (colder ? "colder" : "hotter") + " water with the energy of " +
           (colder ? "hotter" : "colder") + " water (saturated liquid with this UPS is at " +
           figure_text(Tu, 4) + " °C and has " + figure_text(vu, 5) +
           " m3/kg); take both from the steam tables at one pressure and temperature";
}


void water_slip(const DeckValues& d, Findings& f) {
    if (no_water(d.VSPPS, d.UPS)) {
        f.push_back({Weight::slip,
                     named("VSPPS", d.VSPPS, "m3/kg") + " and " + named("UPS", d.UPS, "J/kg") + " describe no water" +
                         no_water_cause(d),
                     SLIP_NO_WATER});
    }
}

// What --check adds of the release's state: a liquid-vapour mixture, or a
// state beyond the liquid and the mixture that is water all the same.
void water_notes(const DeckValues& d, const WaterState& w, Findings& f) {
    const std::string both = named("VSPPS", d.VSPPS, "m3/kg") + " and " + named("UPS", d.UPS, "J/kg");
    if (w.phase == WaterPhase::liquid && w.p > 50e6) {
        f.push_back({Weight::note, both + " describe liquid at " + figure_text(w.p / 1e6, 4) +
                                       " MPa, far above a primary system's pressure: likely taken at different "
                                       "temperatures"});
    } else if (w.phase == WaterPhase::mixture || w.phase == WaterPhase::vapour) {
        const bool steam = w.phase == WaterPhase::vapour || w.quality >= STEAM_QUALITY;
        f.push_back({Weight::note, both + " describe " + water_state_text(w) + ", not a liquid: " +
                                       (steam ? "a steam release" : "a release that flashes") +
                                       ", or values taken at different states"});
    } else if (w.phase == WaterPhase::none && d.VSPPS > 0.0 && !no_water(d.VSPPS, d.UPS)) {
        f.push_back({Weight::note, both + " describe no liquid, liquid-vapour mixture from 0.01 to 350 °C or steam "
                                          "up to 100 MPa and 800 °C: water beyond those ranges"});
    }
}

// Every finding of `deck` in deck order, the notes only `with_notes`.
Findings findings(const DeckValues& deck, const MixState* state, const WaterState* water, PropertySet set) {
    Findings f;
    containment_findings(deck, set, f);
    volume_findings(deck, f);
    energy_findings(deck, f);
    water_slip(deck, f);
    if (water != nullptr) water_notes(deck, *water, f);
    if (state != nullptr) {
        const std::string inventory = inventory_fault_text(deck, *state);
        if (!inventory.empty()) {
            // Implausible, though no run repeats it: their own warning says it.
            f.push_back({Weight::slip, "the initial inventory is outside the model: " + inventory});
        }
    }
    return f;
}

}  // namespace

std::string value_text(double v) { return shortest_text(v); }

std::string water_state_text(const WaterState& w) {
    const std::string at = figure_text(w.p / 1e6, 5) + " MPa and " + figure_text(w.T, 5) + " °C";
    if (w.phase == WaterPhase::mixture && w.quality < STEAM_QUALITY) {
        return "a liquid-vapour mixture at " + at + ", vapour quality " + figure_text(w.quality, 4);
    }
    if (w.p >= if97::CRITICAL_PRESSURE) return "supercritical steam at " + at;
    if (w.phase == WaterPhase::mixture || (w.psat != 0.0 && w.p >= w.psat * (1.0 - SATURATED_BAND))) {
        return "saturated steam at " + at;
    }
    if (w.p < TRIPLE_POINT_PRESSURE) return "superheated steam at " + at;  // below any saturation temperature
    return "superheated steam at " + at + " (" + figure_text(w.T - (if97::saturation_temperature(w.p) - 273.15), 4) +
           " K above the saturation temperature)";
}

std::string figure_text(double v, int digits) {
    char buf[40];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits).ptr);
}

std::vector<Finding> deck_slips(const DeckValues& deck, PropertySet set) {
    ReleaseVerdict release;
    if (slip_mask(deck, release) == 0) return {};  // the usual deck: no words to make
    Findings all = findings(deck, nullptr, nullptr, set);
    std::erase_if(all, [](const Finding& f) { return f.weight != Weight::slip; });
    return all;
}

std::vector<Finding> deck_findings(const DeckValues& deck, const MixState& state, const WaterState& water) {
    Findings all = findings(deck, &state, &water, state.properties);
    std::stable_partition(all.begin(), all.end(), [](const Finding& f) { return f.weight == Weight::slip; });
    return all;
}

std::string slip_warnings(const std::vector<Finding>& slips) {
    std::string text;
    for (const Finding& f : slips) {
        std::string line = "vaultmix: warning: " + f.text;
        for (std::size_t at; (at = line.find("°C")) != std::string::npos;) line.replace(at, 3, "degrees C");
        text += line + "\n";
    }
    return text;
}

const char* slip_kind_text(int kind) {
    static const char* const TEXTS[SLIP_KINDS] = {
        "a value of 0, likely from a decimal comma or an empty value between two commas",
        "PCONT below 1000 Pa or the vapour pressure, likely in bar, MPa, kPa or hPa (write 101300 for 1.013 bar)",
        "TCONT from 233.15 to 473.15 °C, likely in kelvin (write 30 for 303.15 K)",
        "TREFK below 150 K, likely in degrees C (write 273.15 for 0 °C)",
        "VSPPS from 0.5 to 2 m3/kg, likely in L/kg (write 0.0013 for 1.3 L/kg)",
        "VSPPS from 500 to 1100 m3/kg, likely a density in kg/m3 (write its inverse)",
        "UPS below 2000 J/kg, likely in kJ/kg or cut by a thousands separator (write 1250000 for 1250 kJ/kg)",
        "VSPPS and UPS of no water (taken at different states, or one of them in another unit)",
    };
    return kind >= 0 && kind < SLIP_KINDS ? TEXTS[kind] : "";
}

bool ReleaseVerdict::no_water(double v, double u) {
    if (!known_ || v != v_ || u != u_) {
        v_ = v;
        u_ = u;
        known_ = true;
        answer_ = vaultmix::no_water(v, u);
    }
    return answer_;
}

unsigned slip_mask(const DeckValues& d, ReleaseVerdict& release) {
    const auto bit = [](int kind) { return 1u << kind; };
    unsigned m = 0;
    if (d.VCONT == 0.0 || d.PCONT == 0.0 || d.VSPPS == 0.0 || d.UPS == 0.0) m |= bit(SLIP_ZERO);
    if (d.PCONT != 0.0 && pressure_in_other_unit(d)) m |= bit(SLIP_PCONT_BAR);
    if (kelvin_for_celsius(d.TCONT)) m |= bit(SLIP_TCONT_KELVIN);
    if (celsius_for_kelvin(d.TREFK)) m |= bit(SLIP_TREFK_CELSIUS);
    if (volume_in_litres(d.VSPPS)) m |= bit(SLIP_VSPPS_LITRES);
    if (volume_as_density(d.VSPPS)) m |= bit(SLIP_VSPPS_DENSITY);
    if (energy_in_kilojoules(d.UPS)) m |= bit(SLIP_UPS_KJ);
    if (release.no_water(d.VSPPS, d.UPS)) m |= bit(SLIP_NO_WATER);
    return m;
}

}  // namespace vaultmix
