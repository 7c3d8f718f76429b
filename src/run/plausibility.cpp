#include "run/plausibility.hpp"

#include <charconv>
#include <cmath>

#include "model/correlations.hpp"
#include "model/if97.hpp"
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

void containment_findings(const DeckValues& d, std::vector<std::string>& f) {
    if (!(d.VCONT > 0.0)) {
        f.push_back(named("VCONT", d.VCONT, "m3") + " is not positive: the containment needs a free volume" +
                    (d.VCONT == 0.0 ? ZERO_CAUSE : ""));
    }
    // Beside a containment temperature outside the fits, their vapour
    // pressure means nothing: the temperature's own finding stands then.
    DiscardSink none;
    const double PVAP0 = PSAT(none, d.TCONT);
    const bool no_air = d.TCONT >= 5.0 && d.TCONT <= 200.0 && d.PCONT < PVAP0;
    if (no_air || d.PCONT < 1e3) {
        f.push_back(named("PCONT", d.PCONT, "Pa") +
                    (no_air ? " is below the vapour pressure " + figure_text(PVAP0, 5) +
                                  " Pa at TCONT, which leaves no air"
                            : std::string(" is less than 1000 Pa")) +
                    (d.PCONT == 0.0  ? ZERO_CAUSE
                     : d.PCONT < 1e3 ? "; likely a pressure in bar or MPa (1 bar is 1E5 Pa)"
                                     : ""));
    }
    if (d.TCONT <= -273.15) {
        f.push_back(named("TCONT", d.TCONT, "°C") + " is at or below absolute zero");
    } else if (d.TCONT >= 233.15 && d.TCONT <= 473.15) {
        f.push_back(named("TCONT", d.TCONT, "°C") + " is hotter than any containment: likely a temperature in kelvin (" +
                    figure_text(d.TCONT - 273.15, 5) + " °C)");
    } else if (d.TCONT < 5.0 || d.TCONT > 200.0) {
        f.push_back(named("TCONT", d.TCONT, "°C") + " lies outside the property fits' 5 to 200 °C");
    }
    if (d.TREFK < 150.0) {
        f.push_back(named("TREFK", d.TREFK, "K") + " is below 150 K: likely a temperature in degrees C (" +
                    figure_text(d.TREFK + 273.15, 5) + " K); 273.15 K is usual");
    } else if (d.TREFK > 400.0) {
        f.push_back(named("TREFK", d.TREFK, "K") + " is above 400 K; 273.15 K is usual");
    }
}

void volume_findings(const DeckValues& d, std::vector<std::string>& f) {
    if (d.VPS < 0.0) {
        f.push_back(named("VPS", d.VPS, "m3") + " is negative");
    }
    const std::string vspps = named("VSPPS", d.VSPPS, "m3/kg");
    if (!(d.VSPPS > 0.0)) {
        f.push_back(vspps + " is not positive" + (d.VSPPS == 0.0 ? ZERO_CAUSE : ""));
    } else if (d.VSPPS >= 0.5 && d.VSPPS <= 2.0) {
        f.push_back(vspps + " is a thousand times a liquid's: likely in L/kg (1 L/kg is 0.001 m3/kg)");
    } else if (d.VSPPS >= 500.0 && d.VSPPS <= 1100.0) {
        f.push_back(vspps + " looks like a density in kg/m3: the specific volume is its inverse, " +
                    figure_text(1.0 / d.VSPPS, 5) + " m3/kg");
    } else if (d.VSPPS < 9e-4 || d.VSPPS > 1.8e-3) {
        f.push_back(vspps + " lies outside a liquid's 0.0009 to 0.0018 m3/kg");
    }
}

void energy_findings(const DeckValues& d, std::vector<std::string>& f) {
    const std::string ups = named("UPS", d.UPS, "J/kg");
    if (d.UPS <= 0.0) {
        f.push_back(ups + " is not positive: liquid water above 0.01 °C holds more" +
                    (d.UPS == 0.0 ? ZERO_CAUSE : ""));
    } else if (d.UPS < 2000.0) {
        // A whole number below 1000 is what a thousands separator leaves.
        const std::string kj = "an energy in kJ/kg (" + figure_text(d.UPS * 1e3, 7) + " J/kg)";
        const bool whole = d.UPS < 1000.0 && d.UPS == std::floor(d.UPS);
        f.push_back(ups + " is less than liquid water holds at 0.5 °C: likely " +
                    (whole ? std::string(SEPARATOR_CAUSE) + ", or " + kj : kj + ", or " + SEPARATOR_CAUSE));
    } else if (d.UPS > 1.7e6) {
        f.push_back(ups + " is more than any liquid holds below 350 °C (about 1.64E6 J/kg)");
    }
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

void water_findings(const DeckValues& d, const WaterState& w, std::vector<std::string>& f) {
    const std::string both = named("VSPPS", d.VSPPS, "m3/kg") + " and " + named("UPS", d.UPS, "J/kg");
    if (w.phase == WaterPhase::none && d.VSPPS > 0.0) {
        f.push_back(both + " describe no water" + no_water_cause(d));
    } else if (w.phase == WaterPhase::mixture) {
        f.push_back(both + " describe a liquid-vapour mixture, not the released liquid: likely taken "
                           "at different states, or one of them in another unit");
    }
}

}  // namespace

std::string value_text(double v) { return shortest_text(v); }

std::string figure_text(double v, int digits) {
    char buf[40];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits).ptr);
}

std::vector<std::string> implausibilities(const DeckValues& deck, const MixState& state,
                                          const WaterState& water) {
    std::vector<std::string> f;
    containment_findings(deck, f);
    volume_findings(deck, f);
    energy_findings(deck, f);
    water_findings(deck, water, f);
    const std::string inventory = inventory_fault_text(deck, state);
    if (!inventory.empty()) {
        f.push_back("the initial inventory is outside the model: " + inventory);
    }
    return f;
}

}  // namespace vaultmix
