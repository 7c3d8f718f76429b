#include "run/case_convert.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>

#include "model/property_set.hpp"
#include "model/water_state.hpp"
#include "report/shortest_form.hpp"
#include "run/suggest.hpp"
#include "run/units.hpp"

namespace vaultmix {
namespace {

// The keys that take a string.
struct TextKey {
    std::string_view section;
    std::string_view name;
};

constexpr TextKey TEXT_KEYS[] = {{"", "title"}, {"", "properties"}, {"release", "name"}, {"release", "state"}};

constexpr NumericKey NUMERIC_KEYS[] = {
    {"containment", "volume", Quantity::volume},
    {"containment", "pressure", Quantity::pressure},
    {"containment", "temperature", Quantity::temperature},
    {"containment", "humidity", Quantity::humidity},
    {"air", "gas_constant", Quantity::specific_heat},
    {"air", "cp", Quantity::specific_heat},
    {"air", "reference_temperature", Quantity::absolute_temperature},
    {"release", "volume", Quantity::volume},
    {"release", "mass", Quantity::mass},
    {"release", "specific_volume", Quantity::specific_volume},
    {"release", "internal_energy", Quantity::specific_energy},
    {"release", "enthalpy", Quantity::specific_energy},
    {"release", "pressure", Quantity::pressure},
    {"release", "temperature", Quantity::temperature},
    {"release", "quality", Quantity::quality},
};

// A key of either kind: its quantity, for one that takes a number.
struct KeyRule {
    bool numeric;
    Quantity quantity;
};

// The top level's own names: its values and its tables.
constexpr std::string_view TOP_NAMES[] = {"title", "properties", "containment", "air", "release"};

std::optional<KeyRule> rule_of(const CaseEntry& e) {
    for (const NumericKey& k : NUMERIC_KEYS) {
        if (k.section == e.section && k.name == e.name) return KeyRule{true, k.quantity};
    }
    for (const TextKey& k : TEXT_KEYS) {
        if (k.section == e.section && k.name == e.name) return KeyRule{false, Quantity::quality};
    }
    return std::nullopt;
}

std::vector<std::string_view> names_in(std::string_view section) {
    std::vector<std::string_view> names;
    if (section.empty()) return {std::begin(TOP_NAMES), std::end(TOP_NAMES)};
    for (const NumericKey& k : NUMERIC_KEYS) {
        if (k.section == section) names.push_back(k.name);
    }
    for (const TextKey& k : TEXT_KEYS) {
        if (k.section == section) names.push_back(k.name);
    }
    return names;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string number_text(double x) { return shortest_text(x); }

// A bare number no plant has in the unit a bare number is in, and likely
// has in another: a pressure in bar or MPa, a containment's temperature in
// kelvin, an energy in kJ/kg. "" when it is none of these.
std::string likely_slip(const CaseEntry& e, Quantity q) {
    const std::string x = number_text(e.number);
    if (q == Quantity::pressure && e.number > 0.0 && e.number < 1000.0) {
        return "a bare pressure is in Pa, and " + x + " Pa is nearly a vacuum; write \"" + x + " bar\" or \"" + x +
               " MPa\" if that is meant";
    }
    if (q == Quantity::temperature && e.section == "containment" && e.number >= 200.0) {
        return "a bare temperature is in degC, and " + x + " degC is no containment's; write \"" + x +
               " K\" if that is meant";
    }
    if (q == Quantity::specific_energy && e.number > 0.0 && e.number < 1e4) {
        return "a bare energy is in J/kg, and " + x + " J/kg is water just above freezing; write \"" + x +
               " kJ/kg\" if that is meant";
    }
    return "";
}

class Converter {
public:
    Converter(const CaseScan& scan, std::optional<PropertySet> forced) : scan_(scan), forced_(forced) {}
    CaseRead run();

private:
    void name_releases();
    void check_keys();
    void read_top();
    void read_containment();
    void read_humidity();
    void read_air();
    void read_release(int n);
    void state_release(int n, StatedRelease& r);
    void read_water(int n, StatedRelease& r);
    std::optional<double> release_quality(int n);
    void judge_containment();

    const CaseEntry* find(std::string_view section, int release, std::string_view name) const;
    std::optional<double> value(std::string_view section, int release, std::string_view name);
    void problem(const CaseEntry& e, std::string what) {
        out_.problems.push_back({e.at, entry_key(e, names_), std::move(what)});
    }
    void problem_at(SourcePlace at, std::string key, std::string what) {
        out_.problems.push_back({at, std::move(key), std::move(what)});
    }
    std::string release_key(int n) const { return "release." + names_[static_cast<std::size_t>(n - 1)]; }
    SourcePlace release_at(int n) const { return scan_.releases_at[static_cast<std::size_t>(n - 1)]; }

    const CaseScan& scan_;
    std::optional<PropertySet> forced_;
    CaseRead out_;
    std::vector<std::string> names_;  // each release's name in keys
};

const CaseEntry* Converter::find(std::string_view section, int release, std::string_view name) const {
    for (const CaseEntry& e : scan_.entries) {
        if (e.section == section && e.release == release && e.name == name) return &e;
    }
    return nullptr;
}

// A release's name is a word of its keys ("release.primary.mass") and of a
// study's CSV header: letters, digits, '-' and '_', not a number alone
// (release.2 is the second release), and no other release's.
bool good_name(const std::string& name) {
    if (name.empty() || name.find_first_not_of("0123456789") == std::string::npos) return false;
    for (unsigned char c : name) {
        const bool word = std::isalnum(c) || c == '_' || c == '-' || c >= 0x80;  // UTF-8 letters too
        if (!word) return false;
    }
    return true;
}

void Converter::name_releases() {
    names_ = release_ids(scan_);
    for (std::size_t n = 1; n <= scan_.releases_at.size(); ++n) {
        const CaseEntry* e = find("release", static_cast<int>(n), "name");
        if (e != nullptr && e->kind == EntryKind::text && !good_name(e->text)) {
            problem(*e, "expected a name of letters, digits, '-' and '_', not a number alone: it names the "
                        "release's keys (release.NAME.mass)");
        } else if (e != nullptr && e->kind == EntryKind::text && names_[n - 1] != e->text) {
            problem(*e, "another release is named \"" + e->text + "\": each release's name is its own");
        }
        out_.stated.releases.push_back({});
        out_.stated.releases.back().name = names_[n - 1];
    }
}

void Converter::check_keys() {
    for (const CaseEntry& e : scan_.entries) {
        const std::optional<KeyRule> rule = rule_of(e);
        if (e.section.empty() && (e.name == "containment" || e.name == "air")) {
            problem(e, "is a table: write [" + e.name + "] above its keys");
        } else if (!rule) {
            const std::vector<std::string_view> names = names_in(e.section);
            const std::string hint = did_you_mean(e.name, names);
            problem(e, "is not a key of " + (e.section.empty() ? std::string("a case file") : "[" + e.section + "]") +
                           (hint.empty() ? "" : "; " + hint));
        } else if (rule->numeric ? e.kind == EntryKind::other : e.kind != EntryKind::text) {
            problem(e, rule->numeric ? "expected " + std::string(quantity_words(rule->quantity)) +
                                           ": a number, or a string with a number and a unit"
                                     : "expected a string");
        }
    }
}

// The value of a numeric key in the unit the program computes in, echoed;
// nothing when it is absent or fails (the failure is a problem).
std::optional<double> Converter::value(std::string_view section, int release, std::string_view name) {
    const CaseEntry* e = find(section, release, name);
    if (e == nullptr || e->kind == EntryKind::other) return std::nullopt;
    const Quantity q = rule_of(*e)->quantity;
    const UnitValue v = e->kind == EntryKind::number ? bare_value(e->number, q) : text_value(e->text, q);
    const std::string expected = "expected " + std::string(quantity_words(q)) +
                                 (units_of(q).empty() ? "" : " in " + units_of(q)) +
                                 (si_unit(q).empty() ? "" : " (a bare number is in " + std::string(si_unit(q)) + ")");
    switch (v.error) {
    case UnitError::none:
        break;
    case UnitError::no_number:
        problem(*e, (e->kind == EntryKind::text ? quoted(e->text) + " does not start with a number; " : "is not finite; ") +
                        expected);
        return std::nullopt;
    case UnitError::too_large:
        problem(*e, quoted(e->text) + ": the number is beyond any that can be computed with; " + expected);
        return std::nullopt;
    case UnitError::no_unit:
        problem(*e, quoted(e->text) + " has no unit; " + expected);
        return std::nullopt;
    case UnitError::unknown_unit:
        problem(*e, quoted(e->text) + ": the unit \"" + std::string(v.unit) + "\" is not one the program knows; " +
                        expected);
        return std::nullopt;
    case UnitError::wrong_kind:
        problem(*e, quoted(e->text) + " is " + std::string(quantity_words(v.found->quantity)) + ", not " +
                        std::string(quantity_words(q)) + "; " + expected);
        return std::nullopt;
    }
    if (e->kind == EntryKind::number) {
        if (const std::string slip = likely_slip(*e, q); !slip.empty()) {
            problem(*e, slip);
            return std::nullopt;
        }
    }
    const bool percent = q == Quantity::humidity;
    out_.stated.inputs.push_back({entry_key(*e, names_), e->kind == EntryKind::text ? e->text : number_text(e->number),
                                percent ? v.si * 100.0 : v.si, percent ? "%" : std::string(si_unit(q)), e->at});
    return v.si;
}

}  // namespace

CaseRead Converter::run() {
    name_releases();
    check_keys();
    read_top();
    if (!scan_.has_containment) {
        problem_at({1, 1}, "containment", "missing: a case file states its [containment] table");
    } else {
        read_containment();
    }
    read_air();
    if (scan_.releases_at.empty()) {
        problem_at({1, 1}, "release", "missing: a case file states at least one [[release]] table");
    }
    for (int n = 1; n <= static_cast<int>(scan_.releases_at.size()); ++n) read_release(n);
    if (out_.problems.empty()) judge_containment();
    std::ranges::stable_sort(out_.stated.inputs, [](const InputEcho& a, const InputEcho& b) {
        return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
    });
    return std::move(out_);
}

void Converter::read_top() {
    StatedCase& stated = out_.stated;
    if (const CaseEntry* t = find("", 0, "title"); t != nullptr && t->kind == EntryKind::text) stated.title = t->text;
    stated.inventory.properties = PropertySet::if97;
    if (const CaseEntry* p = find("", 0, "properties"); p != nullptr && p->kind == EntryKind::text) {
        if (!parse_property_set(p->text, stated.inventory.properties)) {
            problem(*p, quoted(p->text) + ": expected \"if97\" or \"fits\"");
        }
    }
    if (forced_) stated.inventory.properties = *forced_;
}

// The bounds a containment's and a release's amounts keep: no plant holds
// less or more, and beyond them the balance's figures leave the doubles.
constexpr double CONTAINMENT_VOLUME[] = {1e-3, 1e7};  // m3
constexpr double PRESSURE_MAX = 100e6;                // Pa
constexpr double RELEASE_VOLUME[] = {1e-6, 1e7};      // m3
constexpr double RELEASE_MASS[] = {1e-6, 1e12};       // kg

void Converter::read_containment() {
    Containment& c = out_.stated.inventory.containment;
    const std::string_view required[] = {"volume", "pressure", "temperature"};
    double* const into[] = {&c.volume, &c.pressure, &c.temperature};
    std::optional<double> read[3];
    for (std::size_t i = 0; i < 3; ++i) {
        read[i] = value("containment", 0, required[i]);
        if (read[i]) *into[i] = *read[i];
        if (find("containment", 0, required[i]) == nullptr) {
            problem_at(scan_.containment_at, "containment." + std::string(required[i]),
                       "missing: [containment] states its volume, pressure and temperature");
        }
    }
    const auto at = [this](std::string_view name) { return *find("containment", 0, name); };
    if (read[0] && !(c.volume >= CONTAINMENT_VOLUME[0] && c.volume <= CONTAINMENT_VOLUME[1])) {
        problem(at("volume"), "expected a volume from 0.001 to 1e7 m3");
    }
    if (read[1] && !(c.pressure > 0.0 && c.pressure <= PRESSURE_MAX)) {
        problem(at("pressure"), "expected a pressure above 0 and up to 100 MPa");
    }
    const ValidityRange range = validity_range(out_.stated.inventory.properties);
    if (read[2] && !(c.temperature >= range.low && c.temperature <= range.high)) {
        problem(at("temperature"), "expected a temperature from " + number_text(range.low) + " to " +
                                       number_text(range.high) + " degC, where the " +
                                       property_set_name(out_.stated.inventory.properties) + " properties hold");
    }
    read_humidity();
}

// A bare humidity is a percentage: 0.5 is half a per cent, which is far
// more likely a fraction meant as 50 %; it is named rather than taken.
void Converter::read_humidity() {
    Containment& c = out_.stated.inventory.containment;
    const CaseEntry* e = find("containment", 0, "humidity");
    c.humidity = value("containment", 0, "humidity").value_or(1.0);
    if (e != nullptr && e->kind == EntryKind::number && e->number > 0.0 && e->number <= 1.0) {
        problem(*e, "a bare humidity is in %: " + number_text(e->number) + " is " + number_text(e->number) +
                        " %; write \"" + number_text(e->number) + " %\" if that is meant, or " +
                        number_text(e->number * 100.0) + " for " + number_text(e->number * 100.0) + " %");
    } else if (!(c.humidity >= 0.0 && c.humidity <= 1.0)) {
        problem(*e, "expected a relative humidity from 0 to 100 %");
    }
}

// What only the whole case tells: whether the vapour leaves room for the
// air, and whether the air's constants make sense together.
void Converter::judge_containment() {
    const CaseInventory& k = out_.stated.inventory;
    const InitialState s = initial_state(k);
    if (!(s.PAIR0 > 0.0)) {
        problem(*find("containment", 0, "pressure"), "the vapour alone, " + number_text(s.PVAP0) +
                                                         " Pa at this temperature and humidity, leaves no pressure "
                                                         "for the air");
    }
    const AirConstants& air = k.air;
    if (!(air.gas_constant > 0.0 && air.cp > air.gas_constant && air.TREFK > 0.0)) {
        problem_at({1, 1}, "air", "expected a gas constant above 0, cp above it and a reference temperature above 0 K");
    }
}

void Converter::read_air() {
    AirConstants& air = out_.stated.inventory.air;
    air.gas_constant = value("air", 0, "gas_constant").value_or(air.gas_constant);
    air.cp = value("air", 0, "cp").value_or(air.cp);
    air.TREFK = value("air", 0, "reference_temperature").value_or(air.TREFK);
}

namespace {

constexpr std::string_view WAYS =
    "state the water one way: specific_volume and internal_energy (a volume), enthalpy (a mass), "
    "or pressure or temperature with temperature, quality or state";

constexpr double ENTHALPY_MAX = 4.5e6;  // J/kg: above steam at 800 degC

ReleaseWater from_volume_and_energy(double v, double u) {
    const WaterState w = find_water_state(v, u);
    return {w.phase, w.p, w.T, w.quality, v, u, u + w.p * v};
}

}  // namespace

void Converter::read_release(int n) {
    StatedRelease& r = out_.stated.releases[static_cast<std::size_t>(n - 1)];
    const CaseEntry* volume = find("release", n, "volume");
    const CaseEntry* mass = find("release", n, "mass");
    if ((volume == nullptr) == (mass == nullptr)) {
        problem_at(volume != nullptr ? mass->at : release_at(n), release_key(n) + (volume ? ".mass" : ""),
                   volume != nullptr ? "a release states its volume or its mass, not both"
                                     : "missing: a release states its volume (a ruptured system's, which joins "
                                       "the containment) or its mass (water entering through a break)");
        return;
    }
    r.by_volume = volume != nullptr;
    const std::optional<double> amount = value("release", n, r.by_volume ? "volume" : "mass");
    const std::size_t before = out_.problems.size();
    state_release(n, r);
    if (!amount || out_.problems.size() != before) return;
    const CaseEntry& e = *(r.by_volume ? volume : mass);
    const double* bounds = r.by_volume ? RELEASE_VOLUME : RELEASE_MASS;
    if (!(*amount >= bounds[0] && *amount <= bounds[1])) {
        problem(e, r.by_volume ? "expected a volume from 1e-6 to 1e7 m3" : "expected a mass from 1e-6 to 1e12 kg");
        return;
    }
    ReleaseInventory& inv = r.inventory;
    if (r.by_volume) {
        inv.volume = *amount;
        inv.mass = *amount / r.water.v;
        inv.energy = inv.mass * r.water.u;
    } else {
        inv.mass = *amount;
        inv.energy = inv.mass * r.water.h;
    }
    out_.stated.inventory.releases.push_back(inv);
}

void Converter::state_release(int n, StatedRelease& r) {
    const auto has = [&](std::string_view name) { return find("release", n, name) != nullptr; };
    const bool v = has("specific_volume"), u = has("internal_energy"), p = has("pressure"), T = has("temperature"),
               h = has("enthalpy"), x = has("quality") || has("state");
    const std::string key = release_key(n);
    if (has("quality") && has("state")) {
        problem_at(find("release", n, "state")->at, key + ".state", "a release states its quality or its state, not both");
        return;
    }
    const int given = v + u + p + T + h + x;
    if (given == 2 && v && u) {
        r.statement = Statement::volume_and_energy;
    } else if (given == 1 && h) {
        r.statement = Statement::enthalpy;
    } else if (given == 2 && p && T) {
        r.statement = Statement::pressure_temperature;
    } else if (given == 2 && p && x) {
        r.statement = Statement::pressure_quality;
    } else if (given == 2 && T && x) {
        r.statement = Statement::temperature_quality;
    } else {
        problem_at(release_at(n), key, std::string(given == 0 ? "missing: " : "") + std::string(WAYS));
        return;
    }
    const bool volume_only = r.statement == Statement::volume_and_energy, mass_only = r.statement == Statement::enthalpy;
    if ((volume_only && !r.by_volume) || (mass_only && r.by_volume)) {
        problem_at(release_at(n), key,
                   volume_only ? "specific_volume and internal_energy state a volume release; a mass entering "
                                 "through a break states its enthalpy, or its pressure with temperature, quality or state"
                               : "enthalpy alone states a mass entering through a break; a volume states "
                                 "specific_volume and internal_energy, or pressure with temperature, quality or state");
        return;
    }
    read_water(n, r);
}

// The quality a release states, by its quality or its state; nothing after
// a problem.
std::optional<double> Converter::release_quality(int n) {
    if (const CaseEntry* st = find("release", n, "state")) {
        const std::optional<double> x = st->kind == EntryKind::text ? state_quality(st->text) : std::nullopt;
        if (!x) problem(*st, "expected \"saturated liquid\" or \"saturated steam\"");
        if (x) out_.stated.inputs.push_back({entry_key(*st, names_), st->text, *x, "", st->at});
        return x;
    }
    const std::optional<double> x = value("release", n, "quality");
    if (x && !(*x >= 0.0 && *x <= 1.0)) {
        problem(*find("release", n, "quality"), "expected a vapour quality from 0 to 1 (or 0 to 100 %)");
        return std::nullopt;
    }
    return x;
}

// The water of a release whose statement is known and sound.
void Converter::read_water(int n, StatedRelease& r) {
    const auto num = [&](std::string_view name) { return value("release", n, name); };
    std::optional<double> x = 0.0;
    if (r.statement == Statement::pressure_quality || r.statement == Statement::temperature_quality) {
        x = release_quality(n);
        if (!x) return;
    }
    const CaseEntry* at = find("release", n, r.statement == Statement::temperature_quality ? "temperature"
                                             : r.statement == Statement::volume_and_energy ? "specific_volume"
                                             : r.statement == Statement::enthalpy          ? "enthalpy"
                                                                                           : "pressure");
    switch (r.statement) {
    case Statement::volume_and_energy: {
        const std::optional<double> sv = num("specific_volume"), se = num("internal_energy");
        if (!sv || !se) return;
        r.water = from_volume_and_energy(*sv, *se);
        if (r.water.phase == WaterPhase::none) {
            problem(*at, "no water the program finds by its specific volume and internal energy has these two (IF97: "
                         "liquid up to the critical temperature, a mixture up to 350 degC, steam up to 800 degC, "
                         "all up to 100 MPa); state it by pressure and temperature, or quality, instead");
        }
        return;
    }
    case Statement::enthalpy: {
        const std::optional<double> hh = num("enthalpy");
        if (!hh) return;
        r.water.h = *hh;
        if (!(*hh >= 0.0 && *hh <= ENTHALPY_MAX)) problem(*at, "expected an enthalpy from 0 to 4500 kJ/kg");
        return;
    }
    case Statement::pressure_temperature: {
        const std::optional<double> pp = num("pressure"), tt = num("temperature");
        if (!pp || !tt) return;
        r.water = water_at_pressure_temperature(*pp, *tt);
        if (r.water.phase == WaterPhase::none) {
            problem(*at, "no water at " + number_text(*pp) + " Pa and " + number_text(*tt) +
                             " degC: IF97 holds up to 100 MPa and 800 degC, and on the saturation line the quality "
                             "is needed (state it with quality or state)");
        }
        return;
    }
    default:
        break;
    }
    const bool by_p = r.statement == Statement::pressure_quality;
    const std::optional<double> given = num(by_p ? "pressure" : "temperature");
    if (!given || !x) return;
    r.water = by_p ? water_at_pressure_quality(*given, *x) : water_at_temperature_quality(*given, *x);
    if (r.water.phase == WaterPhase::none) {
        problem(*at, by_p ? "expected a saturation pressure from 611.213 Pa to 22.064 MPa"
                          : "expected a saturation temperature from 0.01 to 373.946 degC");
    }
}

std::optional<double> state_quality(std::string_view state) {
    if (state == "saturated liquid") return 0.0;
    if (state == "saturated steam" || state == "saturated vapour" || state == "saturated vapor") return 1.0;
    return std::nullopt;
}

std::span<const NumericKey> numeric_keys() { return NUMERIC_KEYS; }

std::optional<Quantity> numeric_key_quantity(std::string_view section, std::string_view name) {
    for (const NumericKey& k : NUMERIC_KEYS) {
        if (k.section == section && k.name == name) return k.quantity;
    }
    return std::nullopt;
}

std::vector<std::string> release_ids(const CaseScan& scan) {
    std::vector<std::string> ids;
    for (std::size_t n = 1; n <= scan.releases_at.size(); ++n) {
        const auto named = std::find_if(scan.entries.begin(), scan.entries.end(), [&](const CaseEntry& e) {
            return e.section == "release" && e.release == static_cast<int>(n) && e.name == "name";
        });
        const bool usable = named != scan.entries.end() && named->kind == EntryKind::text && good_name(named->text) &&
                            std::find(ids.begin(), ids.end(), named->text) == ids.end();
        ids.push_back(usable ? named->text : std::to_string(n));
    }
    return ids;
}

std::string entry_key(const CaseEntry& e, const std::vector<std::string>& release_names) {
    if (e.section.empty()) return e.name;
    if (e.release == 0) return e.section + "." + e.name;
    const std::size_t n = static_cast<std::size_t>(e.release);
    const std::string id = n <= release_names.size() ? release_names[n - 1] : std::to_string(n);
    return "release." + id + "." + e.name;
}


CaseRead convert_case(const CaseScan& scan, std::optional<PropertySet> forced) {
    if (!scan.problems.empty()) return {{}, scan.problems};
    return Converter(scan, forced).run();
}

}  // namespace vaultmix
