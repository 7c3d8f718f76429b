#include "sweep/case_keys.hpp"

#include <algorithm>
#include <charconv>

#include "model/case_balance.hpp"
#include "run/suggest.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {
namespace {

const NumericKey* number_key(std::string_view section, std::string_view name) {
    for (const NumericKey& k : numeric_keys()) {
        if (k.section == section && k.name == name) return &k;
    }
    return nullptr;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (std::size_t at; (at = s.find(sep)) != std::string_view::npos; s.remove_prefix(at + 1)) {
        parts.push_back(s.substr(0, at));
    }
    parts.push_back(s);
    return parts;
}

// Every key a study may name, with `id` for a release's ID: what a
// mistyped key is compared with.
std::vector<std::string> every_key(std::string_view id) {
    std::vector<std::string> keys;
    for (const NumericKey& k : numeric_keys()) {
        keys.push_back(k.section == "release" ? "release." + std::string(id) + "." + std::string(k.name)
                                              : std::string(k.section) + "." + std::string(k.name));
    }
    return keys;
}

std::string close_key(std::string_view key, const std::vector<std::string>& keys) {
    const std::vector<std::string_view> views(keys.begin(), keys.end());
    return did_you_mean(key, views);
}

const char* const KEY_FORM =
    "expected KEY=VALUES with KEY containment.NAME, air.NAME or release.ID.NAME (ID a release's name or its "
    "number from 1), NAME a key of the case file that holds a number";

// Whether `text` is a number as the values write one.
bool is_number(std::string_view text) {
    double x;
    return parse_real(text, x);
}

}  // namespace

std::string read_key_name(std::string_view key, const std::string& shown, KeyName& out) {
    const std::vector<std::string_view> parts = split(key, '.');
    const bool release = parts.size() == 3 && parts[0] == "release" && !parts[1].empty();
    const bool table = parts.size() == 2 && (parts[0] == "containment" || parts[0] == "air");
    if (release || table) {
        const std::string_view name = parts.back();
        if (const NumericKey* k = number_key(parts[0], name)) {
            out = {std::string(parts[0]), release ? std::string(parts[1]) : "", std::string(name), k->quantity};
            return "";
        }
        if (release && (name == "state" || name == "name")) {
            return shown + std::string(key) + " holds no number" +
                   (name == "state" ? "; vary release." + std::string(parts[1]) + ".quality (0 to 1) in its place"
                                    : std::string());
        }
    }
    const std::string hint = close_key(key, every_key(release ? parts[1] : "1"));
    if (!hint.empty()) return shown + std::string(key) + " is not a key a study varies; " + hint;
    return shown + KEY_FORM;
}

std::string split_unit(std::string_view text, Quantity q, const std::string& shown, const std::string& key,
                       std::string& rest, const Unit*& unit) {
    unit = nullptr;
    const std::size_t colon = text.rfind(':');
    const std::string_view last = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    // choice:A,B,C ends in its comma list of values, not in a unit.
    const bool values_list = last.find(',') != std::string_view::npos;
    if (colon == std::string_view::npos || last == "log" || is_number(last) || values_list) {
        rest = text;
        return "";
    }
    rest = text.substr(0, colon);
    const Unit* other = nullptr;
    for (const Unit& u : unit_table()) {
        if (u.name != last) continue;
        if (u.quantity == q) {
            unit = &u;
            return "";
        }
        other = &u;
    }
    const std::string takes = "; " + key + " takes " + units_of(q);
    if (other != nullptr) {
        return shown + std::string(last) + " is " + std::string(quantity_words(other->quantity)) + ", not " +
               std::string(quantity_words(q)) + takes;
    }
    return shown + "the unit '" + std::string(last) + "' is not one the program knows" + takes;
}

std::string read_key_operand(std::string_view argument, KeyOperand& operand) {
    operand.argument = argument;
    const std::string shown = "'" + std::string(argument) + "': ";
    const std::size_t eq = argument.find('=');
    if (eq == std::string_view::npos) return shown + KEY_FORM;
    if (std::string why = read_key_name(argument.substr(0, eq), shown, operand.key); !why.empty()) return why;
    return split_unit(argument.substr(eq + 1), operand.key.quantity, shown, std::string(argument.substr(0, eq)),
                      operand.values, operand.unit);
}

double CaseKey::bare(double x) const {
    // The humidity's one unit, %, is its bare number's too.
    if (unit == nullptr || quantity == Quantity::humidity) return x;
    return unit->scale * x + unit->offset;
}

std::string column_unit(Quantity q) {
    if (q == Quantity::humidity) return "%";
    if (q == Quantity::quality) return "1";
    return std::string(si_unit(q));
}

namespace {

// The release `id` names (by its name or its number), from 1; 0 for none.
int release_of(const std::vector<std::string>& ids, std::string_view id) {
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (ids[k] == id) return static_cast<int>(k + 1);
    }
    int n = 0;
    const auto r = std::from_chars(id.data(), id.data() + id.size(), n);
    const bool whole = r.ec == std::errc() && r.ptr == id.data() + id.size() && id.front() != '0';
    return whole && n >= 1 && n <= static_cast<int>(ids.size()) ? n : 0;
}

int entry_of(const CaseScan& scan, std::string_view section, int release, std::string_view name) {
    for (std::size_t k = 0; k < scan.entries.size(); ++k) {
        const CaseEntry& e = scan.entries[k];
        if (e.section == section && e.release == release && e.name == name) return static_cast<int>(k);
    }
    return -1;
}

// "primary (1), secondary (2)"
std::string releases_text(const std::vector<std::string>& ids) {
    std::string text;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        text += (k == 0 ? "" : ", ") + ids[k] + (ids[k] == std::to_string(k + 1) ? "" : " (" + std::to_string(k + 1) + ")");
    }
    return text;
}

// The keys of release `n` that hold a number, as the file states them.
std::string stated_keys(const CaseScan& scan, int n, const std::string& prefix) {
    std::string text;
    for (const CaseEntry& e : scan.entries) {
        const bool state = e.name == "state";
        if (e.section != "release" || e.release != n || (!state && number_key("release", e.name) == nullptr)) continue;
        text += (text.empty() ? "" : ", ") + prefix + (state ? "quality" : e.name);
    }
    return text;
}

}  // namespace

std::string resolve_key(const CaseScan& scan, const KeyName& name, const Unit* unit, const std::string& shown,
                        CaseKey& key) {
    key = CaseKey{};
    key.section = name.section;
    key.name = name.name;
    key.quantity = name.quantity;
    key.key = name.section + "." + name.name;
    if (name.section == "release") {
        const std::vector<std::string> ids = release_ids(scan);
        key.release = release_of(ids, name.release_id);
        if (key.release == 0) {
            return shown + "the case file has no release " + name.release_id + "; its releases: " + releases_text(ids);
        }
        key.key = "release." + ids[static_cast<std::size_t>(key.release - 1)] + "." + name.name;
    }
    key.entry = entry_of(scan, key.section, key.release, key.name);
    const bool defaulted = key.section == "air" || key.name == "humidity";
    if (key.entry < 0 && key.name == "quality") {
        key.entry = entry_of(scan, key.section, key.release, "state");
        key.replaces_state = key.entry >= 0;
    }
    if (key.entry < 0 && !defaulted) {
        const std::string prefix = key.key.substr(0, key.key.size() - key.name.size());
        return shown + "the case file does not state " + key.key + ", and the release cannot take it beside what it "
               "states; of this release a study may vary " + stated_keys(scan, key.release, prefix);
    }
    key.unit = unit;
    if (unit == nullptr && key.entry >= 0 && !key.replaces_state) {
        const CaseEntry& e = scan.entries[static_cast<std::size_t>(key.entry)];
        if (e.kind == EntryKind::text) key.unit = text_value(e.text, key.quantity).found;
    }
    return "";
}

double base_value(const CaseScan& scan, const CaseKey& key) {
    if (key.entry < 0) {
        const AirConstants air;
        if (key.name == "humidity") return 100.0;
        return key.name == "cp" ? air.cp : key.name == "gas_constant" ? air.gas_constant : air.TREFK;
    }
    const CaseEntry& e = scan.entries[static_cast<std::size_t>(key.entry)];
    if (key.replaces_state) return state_quality(e.text).value_or(1.0);
    if (e.kind == EntryKind::number) return e.number;
    const double si = text_value(e.text, key.quantity).si;
    return key.quantity == Quantity::humidity ? si * 100.0 : si;
}

}  // namespace vaultmix::sweep
