#include "report/case_record.hpp"

#include <charconv>
#include <cmath>

#include "report/shortest_form.hpp"

namespace vaultmix {
namespace {

// Six significant digits, as an engineer reads a figure.
std::string figure(double x) {
    if (!std::isfinite(x)) return std::isnan(x) ? "not a number" : (x > 0 ? "infinite" : "-infinite");
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 6).ptr);
}

std::string padded(std::string text, std::size_t width) {
    // Width in characters: the degree sign and other UTF-8 letters take one.
    std::size_t shown = 0;
    for (unsigned char c : text) shown += (c & 0xC0) != 0x80;
    if (shown < width) text.append(width - shown, ' ');
    return text;
}

void line(std::string& out, const std::string& label, const std::string& value) {
    out += "  " + padded(label, 22) + value + "\n";
}

std::string set_words(const std::string& set) {
    return set == "if97" ? "IAPWS-IF97 (if97)" : "polynomial fits of saturated water, 5 to 200 °C (fits)";
}

void head(std::string& out, const CaseRecord& r) {
    out += "vaultmix calculation record\n\n";
    line(out, "Title", r.title.empty() ? "(none)" : r.title);
    line(out, "Program", "vaultmix " + r.version);
    line(out, "Properties", set_words(r.properties));
    line(out, "Date", r.date);
    line(out, "Case file", r.case_file);
    line(out, "SHA-256", r.sha256);
}

void inputs(std::string& out, const CaseRecord& r) {
    out += "\nInputs, as read (value in the unit the program computes in)\n";
    for (const RecordInput& i : r.inputs) {
        out += "  " + padded(i.key, 34) + padded(i.written, 20) + figure(i.value) + (i.unit.empty() ? "" : " " + i.unit) +
               "\n";
    }
}

void inventory(std::string& out, const CaseRecord& r) {
    out += "\nInitial inventory\n";
    out += "  " + padded("component", 26) + padded("mass kg", 14) + padded("energy J", 14) + padded("volume m3", 14) +
           "state\n";
    for (const RecordComponent& c : r.components) {
        out += "  " + padded(c.name, 26) + padded(figure(c.mass), 14) + padded(figure(c.energy), 14) +
               padded(c.volume != 0.0 ? figure(c.volume) : "-", 14) + c.state + "\n";
    }
    out += "  " + padded("total", 26) + padded(figure(r.MWAT + r.MAIR), 14) + padded(figure(r.UTOT), 14) +
           padded(figure(r.VTOT), 14) + "water " + figure(r.MWAT) + " kg, air " + figure(r.MAIR) + " kg\n";
}

std::string ending_words(const CaseRecord& r) {
    const std::string passes = std::to_string(r.passes) + (r.passes == 1 ? " pass" : " passes");
    if (r.ending == "no_root") return "no final state: the energy balance has no root in the properties' range";
    std::string words = r.ending == "converged" ? "converged in " + passes + " (|F| < 1 J)"
                                                : "not converged in " + passes;
    if (r.phase == "superheated") {
        words += "; " + std::to_string(r.saturated_passes) + " of them for the mixture, the rest for vapour alone";
    }
    return words;
}

void final_state(std::string& out, const CaseRecord& r) {
    out += "\nFinal state\n";
    line(out, "ending", ending_words(r));
    if (r.ending == "no_root") return;
    line(out, "phase", r.phase == "superheated"
                           ? "superheated: the water is all vapour, below saturation"
                           : "saturated: liquid and vapour fill the volume together");
    line(out, "temperature", figure(r.TFIN) + " °C");
    line(out, "total pressure", figure(r.PTFIN) + " Pa");
    line(out, "vapour pressure", figure(r.PVFIN) + " Pa");
    line(out, "air pressure", figure(r.PAFIN) + " Pa");
    line(out, "vapour quality", figure(r.XQUAL));
    line(out, "liquid mass", figure(r.MLFIN) + " kg");
    line(out, "vapour mass", figure(r.MVFIN) + " kg");
    line(out, "air mass", figure(r.MAIR) + " kg");
}

void passes(std::string& out, const CaseRecord& r) {
    if (!r.list_passes) return;
    out += "\nPasses\n  " + padded("pass", 8) + padded("temperature °C", 26) + "residual J\n";
    for (const RecordPass& p : r.pass_list) {
        out += "  " + padded(std::to_string(p.pass), 8) + padded(shortest_text(p.T), 26) + shortest_text(p.F) + "\n";
    }
}

}  // namespace

std::string record_text(const CaseRecord& r) {
    std::string out;
    head(out, r);
    inputs(out, r);
    inventory(out, r);
    final_state(out, r);
    passes(out, r);
    out += "\nWarnings\n";
    if (r.warnings.empty()) out += "  none\n";
    for (const std::string& w : r.warnings) out += "  " + w + "\n";
    return out;
}

namespace {

// The length of the well-formed UTF-8 sequence at `at` (1 to 4), or 0.
std::size_t utf8_length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    const std::size_t n = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4                    ? 4
                                                                           : 0;
    if (n == 0 || at + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
    }
    const unsigned char second = n > 1 ? byte(at + 1) : 0x80;
    const bool overlong_or_surrogate = (lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
                                       (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90);
    return overlong_or_surrogate ? 0 : n;
}

}  // namespace

std::string json_string(const std::string& text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = utf8_length(text, i);
        if (n == 0) {
            out += "\\ufffd";  // not UTF-8 (a file name in another encoding): the replacement character
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        } else {
            out.append(text, i, n);
        }
        i += n;
    }
    return out + "\"";
}

namespace {

std::string json_number(double x) { return std::isfinite(x) ? shortest_text(x) : "null"; }

// `"name": value` pairs joined into an object.
struct Object {
    std::string text = "{";
    Object& add(const std::string& name, const std::string& value) {
        text += (text.size() > 1 ? ", " : "") + json_string(name) + ": " + value;
        return *this;
    }
    Object& num(const std::string& name, double x) { return add(name, json_number(x)); }
    Object& str(const std::string& name, const std::string& s) { return add(name, json_string(s)); }
    std::string done() const { return text + "}"; }
};

template <class Item, class Make>
std::string array(const std::vector<Item>& items, Make make) {
    std::string text = "[";
    for (const Item& i : items) text += (text.size() > 1 ? ", " : "") + make(i);
    return text + "]";
}

}  // namespace

std::string record_json(const CaseRecord& r) {
    Object o;
    o.str("program", "vaultmix").str("version", r.version).str("properties", r.properties).str("date", r.date);
    o.str("title", r.title).str("case_file", r.case_file).str("sha256", r.sha256);
    o.add("inputs", array(r.inputs, [](const RecordInput& i) {
        return Object().str("key", i.key).str("written", i.written).num("value", i.value).str("unit", i.unit).done();
    }));
    o.add("inventory", array(r.components, [](const RecordComponent& c) {
        return Object().str("component", c.name).num("mass_kg", c.mass).num("energy_J", c.energy)
            .num("volume_m3", c.volume).str("state", c.state).done();
    }));
    o.add("totals", Object().num("water_kg", r.MWAT).num("air_kg", r.MAIR).num("energy_J", r.UTOT)
                        .num("volume_m3", r.VTOT).done());
    Object fin;
    fin.str("ending", r.ending).add("passes", std::to_string(r.passes)).str("phase", r.phase);
    if (r.ending != "no_root") {
        fin.num("temperature_degC", r.TFIN).num("total_pressure_Pa", r.PTFIN).num("vapour_pressure_Pa", r.PVFIN)
            .num("air_pressure_Pa", r.PAFIN).num("quality", r.XQUAL).num("liquid_kg", r.MLFIN)
            .num("vapour_kg", r.MVFIN).num("air_kg", r.MAIR);
    }
    o.add("final", fin.done());
    o.add("passes", array(r.pass_list, [](const RecordPass& p) {
        return Object().add("pass", std::to_string(p.pass)).num("temperature_degC", p.T).num("residual_J", p.F).done();
    }));
    o.add("warnings", array(r.warnings, [](const std::string& w) { return json_string(w); }));
    return o.done() + "\n";
}

}  // namespace vaultmix
