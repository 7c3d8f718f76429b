#include "run/units.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace vaultmix {
namespace {

constexpr double FT3 = 0.028316846592;   // m3, exact by the international foot
constexpr double LBM = 0.45359237;       // kg, exact
constexpr double PSI = 6894.757293168361;  // Pa: lbf/in2 with g = 9.80665 m/s2
constexpr double BTU = 1055.05585262;    // J, the International Table Btu

constexpr Unit UNITS[] = {
    {"m3", Quantity::volume, 1.0, 0.0},
    {"L", Quantity::volume, 1e-3, 0.0},
    {"ft3", Quantity::volume, FT3, 0.0},
    {"Pa", Quantity::pressure, 1.0, 0.0},
    {"kPa", Quantity::pressure, 1e3, 0.0},
    {"MPa", Quantity::pressure, 1e6, 0.0},
    {"bar", Quantity::pressure, 1e5, 0.0},
    {"psia", Quantity::pressure, PSI, 0.0},
    {"degC", Quantity::temperature, 1.0, 0.0},
    {"K", Quantity::temperature, 1.0, -273.15},
    {"degF", Quantity::temperature, 5.0 / 9.0, -32.0 * 5.0 / 9.0},
    {"kg", Quantity::mass, 1.0, 0.0},
    {"t", Quantity::mass, 1e3, 0.0},
    {"lbm", Quantity::mass, LBM, 0.0},
    {"J/kg", Quantity::specific_energy, 1.0, 0.0},
    {"kJ/kg", Quantity::specific_energy, 1e3, 0.0},
    {"Btu/lbm", Quantity::specific_energy, BTU / LBM, 0.0},
    {"m3/kg", Quantity::specific_volume, 1.0, 0.0},
    {"L/kg", Quantity::specific_volume, 1e-3, 0.0},
    {"ft3/lbm", Quantity::specific_volume, FT3 / LBM, 0.0},
    {"J/(kg K)", Quantity::specific_heat, 1.0, 0.0},
    {"kJ/(kg K)", Quantity::specific_heat, 1e3, 0.0},
    {"K", Quantity::absolute_temperature, 1.0, 0.0},
    {"degC", Quantity::absolute_temperature, 1.0, 273.15},
    {"%", Quantity::humidity, 1e-2, 0.0},
    {"%", Quantity::quality, 1e-2, 0.0},
};

struct QuantityText {
    Quantity q;
    std::string_view si;
    std::string_view words;
};

constexpr QuantityText QUANTITIES[] = {
    {Quantity::volume, "m3", "a volume"},
    {Quantity::pressure, "Pa", "a pressure"},
    {Quantity::temperature, "degC", "a temperature"},
    {Quantity::mass, "kg", "a mass"},
    {Quantity::specific_energy, "J/kg", "a specific energy"},
    {Quantity::specific_volume, "m3/kg", "a specific volume"},
    {Quantity::specific_heat, "J/(kg K)", "a specific heat"},
    {Quantity::absolute_temperature, "K", "a temperature"},
    {Quantity::humidity, "", "a relative humidity"},
    {Quantity::quality, "", "a vapour quality"},
};

const QuantityText& text_of(Quantity q) {
    for (const QuantityText& t : QUANTITIES) {
        if (t.q == q) return t;
    }
    return QUANTITIES[0];
}

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::span<const Unit> unit_table() { return UNITS; }

std::string_view si_unit(Quantity q) { return text_of(q).si; }

std::string_view quantity_words(Quantity q) { return text_of(q).words; }

std::string units_of(Quantity q) {
    std::string names;
    std::size_t count = 0, total = 0;
    for (const Unit& u : UNITS) total += u.quantity == q;
    for (const Unit& u : UNITS) {
        if (u.quantity != q) continue;
        if (count > 0) names += count + 1 == total ? " or " : ", ";
        names += u.name;
        ++count;
    }
    return names;
}

UnitValue bare_value(double x, Quantity q) {
    UnitValue v;
    if (!std::isfinite(x)) {
        v.error = UnitError::no_number;
        return v;
    }
    v.si = q == Quantity::humidity ? 1e-2 * x : x;  // a bare humidity is a percentage, as "x %" converts
    return v;
}

UnitValue text_value(std::string_view text, Quantity q) {
    UnitValue v;
    std::size_t i = 0;
    while (i < text.size() && blank(text[i])) ++i;
    if (i + 1 < text.size() && text[i] == '+' && text[i + 1] != '-') ++i;  // "+1 m3", as TOML writes numbers
    double x = 0.0;
    const char* const first = text.data() + i;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), x);
    if (ec == std::errc::result_out_of_range) {
        v.error = UnitError::too_large;
        return v;
    }
    if (ec != std::errc() || !std::isfinite(x)) {
        v.error = UnitError::no_number;
        return v;
    }
    std::string_view unit = text.substr(static_cast<std::size_t>(end - text.data()));
    while (!unit.empty() && blank(unit.front())) unit.remove_prefix(1);
    while (!unit.empty() && blank(unit.back())) unit.remove_suffix(1);
    v.unit = unit;
    if (unit.empty()) {
        v.error = UnitError::no_unit;
        return v;
    }
    for (const Unit& u : UNITS) {
        if (u.name != unit) continue;
        v.found = &u;
        if (u.quantity != q) continue;
        v.si = u.scale * x + u.offset;
        v.error = UnitError::none;
        return v;
    }
    v.error = v.found != nullptr ? UnitError::wrong_kind : UnitError::unknown_unit;
    return v;
}

}  // namespace vaultmix
