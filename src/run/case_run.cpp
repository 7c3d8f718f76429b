#include "run/case_run.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <unistd.h>

#include "model/case_balance.hpp"
#include "model/if97_region3.hpp"
#include "model/water_state.hpp"
#include "report/shortest_form.hpp"
#include "report/case_record.hpp"
#include "run/case_file.hpp"
#include "run/case_io.hpp"
#include "run/case_convert.hpp"
#include "run/diagnostics.hpp"
#include "run/exit_status.hpp"
#include "run/platform.hpp"
#include "run/plausibility.hpp"
#include "run/startup.hpp"
#include "run/sha256.hpp"
#include "run/system_calls.hpp"
#include "version.hpp"

namespace vaultmix {
namespace {

void say_as(const char* program, std::string text) {
    show_control_bytes_as_marks(text);
    text = std::string(program) + ": " + text + "\n";
    (void)write_all(STDERR_FILENO, text.data(), text.size());
}

void say(std::string text) { say_as("vaultmix", std::move(text)); }

// "now" in ISO 8601, UTC; SOURCE_DATE_EPOCH, when set, in its place (for
// records that must come out the same twice).
std::string record_date() {
    std::time_t now = std::time(nullptr);
    if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH"); fixed != nullptr && *fixed != '\0') {
        now = static_cast<std::time_t>(std::strtoll(fixed, nullptr, 10));
    }
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The search's passes and the properties evaluated outside their range.
struct CaseObserver final : RangeWatch {
    std::vector<RecordPass> passes;
    int outside = 0;
    double lowest = 0.0, highest = 0.0;
    void property_out_of_range(double T) override {
        lowest = outside == 0 ? T : std::min(lowest, T);
        highest = outside == 0 ? T : std::max(highest, T);
        ++outside;
    }
    void no_root() {}
    void pass(std::int32_t, double T, double F) {
        passes.push_back({static_cast<std::int32_t>(passes.size() + 1), T, F});
    }
    void final_state(const SearchResult&) {}
};


std::string at_text(double p, double T) {
    return figure_text(p / 1e6, 5) + " MPa and " + figure_text(T, 5) + " °C";
}

std::string water_words(const StatedRelease& r) {
    const ReleaseWater& w = r.water;
    const bool saturated = r.statement == Statement::pressure_quality || r.statement == Statement::temperature_quality;
    std::string words;
    switch (w.phase) {
    case WaterPhase::none:
        words = "enthalpy " + figure_text(w.h / 1e3, 6) + " kJ/kg";
        break;
    case WaterPhase::liquid:
        words = (saturated ? "saturated liquid at " : "liquid at ") + at_text(w.p, w.T);
        break;
    case WaterPhase::mixture:
        words = "liquid-vapour mixture at " + at_text(w.p, w.T) + ", quality " + figure_text(w.quality, 4);
        break;
    case WaterPhase::vapour:
        const bool supercritical = w.T + 273.15 >= if97::CRITICAL_TEMPERATURE && w.p >= if97::CRITICAL_PRESSURE;
        words = (saturated ? "saturated steam at " : supercritical ? "supercritical fluid at " : "superheated steam at ") +
                at_text(w.p, w.T);
        break;
    }
    return words + (r.by_volume ? "" : "; enters through a break");
}

std::vector<RecordComponent> components(const StatedCase& stated, const InitialState& s) {
    std::vector<RecordComponent> list;
    const Containment& c = stated.inventory.containment;
    if (c.humidity > 0.0) {
        list.push_back({"containment vapour", s.MVAP0, s.EVAP0, 0.0,
                        (c.humidity == 1.0 ? std::string("saturated") : figure_text(c.humidity * 100.0, 4) + " % humidity") +
                            ", " + figure_text(s.PVAP0, 6) + " Pa"});
    }
    list.push_back({"air", s.MAIR0, s.EAIR0, c.volume, figure_text(s.PAIR0, 6) + " Pa at " + figure_text(c.temperature, 6) + " °C"});
    for (const StatedRelease& r : stated.releases) {
        list.push_back({"release " + r.name, r.inventory.mass, r.inventory.energy, r.inventory.volume, water_words(r)});
    }
    return list;
}

CaseRecord head_record(const CaseOptions& o, const StatedCase& stated, const std::string& bytes) {
    CaseRecord r;
    r.title = stated.title;
    show_control_bytes_as_marks(r.title);  // one line in the text record, whatever the escapes held
    r.version = VERSION;
    r.properties = property_set_name(stated.inventory.properties);
    r.date = record_date();
    r.case_file = o.case_file;
    r.sha256 = sha256_hex(bytes);
    for (const InputEcho& i : stated.inputs) r.inputs.push_back({i.key, i.written, i.value, i.unit});
    return r;
}

void fill_result(CaseRecord& r, const CaseSolution& c, const InitialState& s, CaseObserver& seen) {
    const SearchResult& f = c.search;
    r.MAIR = s.state.MAIR;
    r.MWAT = s.state.MWAT;
    r.UTOT = s.state.UTOT;
    r.VTOT = s.state.VTOT;
    r.ending = f.end == SearchEnd::converged ? "converged" : f.end == SearchEnd::no_root ? "no_root" : "not_converged";
    r.phase = f.end == SearchEnd::no_root ? "" : c.phase == FinalPhase::superheated ? "superheated" : "saturated";
    if (c.vapour_beyond_range) r.phase = "";
    r.TFIN = f.TFIN;
    r.PTFIN = f.PTFIN;
    r.PVFIN = f.PVFIN;
    r.PAFIN = f.PAFIN;
    r.XQUAL = f.XQUAL;
    r.MLFIN = f.MLFIN;
    r.MVFIN = f.MVFIN;
    r.passes = f.passes;
    r.saturated_passes = c.saturated_passes;
    r.pass_list = std::move(seen.passes);
    if (seen.outside > 0) {
        r.warnings.push_back("the saturation properties were evaluated outside their range " +
                             std::to_string(seen.outside) + " times, from " + figure_text(seen.lowest, 6) + " to " +
                             figure_text(seen.highest, 6) + " °C");
    }
    if (f.end != SearchEnd::no_root && f.XQUAL < -QUALITY_MARGIN) {
        r.warnings.push_back("the liquid alone does not fit in the volume (quality " + figure_text(f.XQUAL, 4) +
                             "): the result lies outside the model");
    }
    if (c.vapour_beyond_range) {
        r.warnings.push_back(std::string("the water cannot saturate the volume, and as vapour alone it would be "
                                         "hotter than the properties reach (") +
                             (r.properties == "if97" ? "800 °C" : "200 °C with the fits") + "): no final state");
    }
    if (f.end != SearchEnd::no_root && c.phase == FinalPhase::saturated && !(f.XQUAL <= 1.0 + QUALITY_MARGIN)) {
        r.warnings.push_back("the water cannot saturate the volume (quality " + figure_text(f.XQUAL, 4) +
                             "): the result lies outside the model");
    }
}

int case_status(const CaseRecord& r) {
    if (r.ending == "no_root") return STATUS_NO_ROOT;
    if (r.ending == "not_converged") return STATUS_NOT_CONVERGED;
    const bool inside = r.XQUAL >= -QUALITY_MARGIN && r.XQUAL <= 1.0 + QUALITY_MARGIN;
    return inside ? STATUS_CONVERGED : STATUS_OUTSIDE_MODEL;
}

// The answer in a few lines on standard output.
std::string summary(const CaseRecord& r, const std::string& written) {
    std::string title = r.title;
    show_control_bytes_as_marks(title);  // a title's escapes never drive the terminal
    std::string text = title.empty() ? "" : title + "\n";
    if (r.ending == "no_root") {
        text += "no final state: the energy balance has no root in the properties' range\n";
    } else {
        text += std::string(r.ending == "converged" ? "" : "not converged; last ") + r.phase + " at " +
                figure_text(r.TFIN, 6) + " °C: total pressure " + figure_text(r.PTFIN, 6) + " Pa (vapour " +
                figure_text(r.PVFIN, 6) + ", air " + figure_text(r.PAFIN, 6) + ")\n";
    }
    return text + written;
}

int write_records(const CaseOptions& o, const CaseRecord& r, std::string& written) {
    const std::string record = o.record.empty() ? record_name(o.case_file) : o.record;
    if (const int err = write_whole_file(record, record_text(r)); err != 0) {
        say("cannot write the record " + record + ": " + std::strerror(err));
        return STATUS_WRITE_FAILURE;
    }
    written = "record: " + record + "\n";
    if (!o.json.empty()) {
        if (const int err = write_whole_file(o.json, record_json(r)); err != 0) {
            say("cannot write " + o.json + ": " + std::strerror(err));
            return STATUS_WRITE_FAILURE;
        }
        written += "JSON: " + o.json + "\n";
    }
    return 0;
}

// Writes `text` on standard output; a failure is said and is status 38.
int to_stdout(const std::string& text) {
    if (write_all(STDOUT_FILENO, text.data(), text.size()) == 0) return 0;
    say("cannot write to standard output");
    return STATUS_WRITE_FAILURE;
}

// The files the run writes must be none of those it reads or writes else:
// the refusal is said, and is status 30, before anything is computed.
int refuse_collisions(const CaseOptions& o) {
    const std::string record = o.record.empty() ? record_name(o.case_file) : o.record;
    const struct {
        const std::string& path;
        const std::string& other;
        const char* what;
        const char* it_is;
    } pairs[] = {
        {record, o.case_file, "the record ", "the case file"},
        {o.json, o.case_file, "", "the case file"},
        {o.json, record, "", "the record"},
    };
    for (const auto& p : pairs) {
        if (p.path.empty() || o.check || !same_file(p.path, p.other)) continue;
        say("cannot write " + std::string(p.what) + p.path + ": it is " + p.it_is);
        return STATUS_OPEN_FAILURE;
    }
    return 0;
}

// The deck as the case it states: saturated, the run's air, one release.
StatedCase deck_case(const DeckValues& d, PropertySet set) {
    StatedCase stated;
    CaseInventory& k = stated.inventory;
    k.properties = set;
    k.containment = {d.VCONT, d.PCONT, d.TCONT, 1.0};
    k.air.TREFK = d.TREFK;
    StatedRelease r;
    r.name = "primary system";
    const double MPS = d.VPS / d.VSPPS;
    r.inventory = {MPS, MPS * d.UPS, d.VPS};
    r.water = {find_water_state(d.VSPPS, d.UPS).phase, 0.0, 0.0, 0.0, d.VSPPS, d.UPS, 0.0};
    const WaterState w = find_water_state(d.VSPPS, d.UPS);
    r.water.p = w.p;
    r.water.T = w.T;
    r.water.quality = w.quality;
    r.water.h = d.UPS + w.p * d.VSPPS;
    stated.releases.push_back(r);
    k.releases.push_back(r.inventory);
    const char* const names[] = {"VCONT", "PCONT", "TCONT", "TREFK", "VPS", "VSPPS", "UPS"};
    const char* const units[] = {"m3", "Pa", "degC", "K", "m3", "m3/kg", "J/kg"};
    const double values[] = {d.VCONT, d.PCONT, d.TCONT, d.TREFK, d.VPS, d.VSPPS, d.UPS};
    for (int i = 0; i < 7; ++i) stated.inputs.push_back({names[i], shortest_text(values[i]), values[i], units[i], {}});
    return stated;
}

}  // namespace

int refuse_deck_json(const std::string& path) {
    for (const char* file : {"vaultmix.dat", "vaultmix.out"}) {
        if (same_file(path, file)) {
            say("cannot write " + path + ": it is " + (file[9] == 'd' ? "the deck" : "the report file"));
            return STATUS_OPEN_FAILURE;
        }
    }
    return 0;
}

int write_deck_json(const std::string& path, PropertySet set, const DeckRun& run, int run_status) {
    if (!run.ran) return run_status;
    const StatedCase stated = deck_case(run.values, set);
    CaseObserver seen;
    const InitialState start = initial_state(stated.inventory, &seen);
    CaseOptions o{"vaultmix.dat", "", path, false, false, set};
    CaseRecord record = head_record(o, stated, "");
    record.sha256.clear();
    std::string title = run.title;
    while (!title.empty() && (title.back() == '\r' || title.back() == ' ')) title.pop_back();
    record.title = title;
    record.components = components(stated, start);
    // The search again, as the run made it, for its passes.
    const SearchResult again = search_equilibrium(seen, start.state, start.RAIR);
    fill_result(record, {again, FinalPhase::saturated, again.passes}, start, seen);
    for (const Finding& f : deck_slips(run.values, set)) record.warnings.push_back(f.text);
    if (const int err = write_whole_file(path, record_json(record)); err != 0) {
        say("cannot write " + path + ": " + std::strerror(err));
        return STATUS_WRITE_FAILURE;
    }
    return run_status;
}

int run_case(const CaseOptions& o) {
    const FileBytes file = read_case_file(o.case_file);
    if (file.error != 0) return report_case_unread("vaultmix", o.case_file, file.error);
    const CaseScan scan = scan_case(file.bytes, o.case_file);
    if (!scan.problems.empty()) return report_case_problems("vaultmix", o.case_file, scan.problems, scan.not_toml);
    const CaseRead read = convert_case(scan, o.properties);
    if (!read.problems.empty()) return report_case_problems("vaultmix", o.case_file, read.problems, false);
    if (const int status = refuse_collisions(o); status != 0) return status;
    CaseObserver seen;
    const InitialState start = initial_state(read.stated.inventory, &seen);
    CaseRecord record = head_record(o, read.stated, file.bytes);
    record.components = components(read.stated, start);
    record.list_passes = o.passes;
    const CaseSolution result = search_case(seen, start.state, start.RAIR);
    fill_result(record, result, start, seen);
    if (o.check) return to_stdout(record_text(record));
    std::string written;
    if (const int status = write_records(o, record, written); status != 0) return status;
    for (const std::string& w : record.warnings) say(w);
    if (const int status = to_stdout(summary(record, written)); status != 0) return status;
    return case_status(record);
}

int report_case_problems(const char* program, const std::string& file, const std::vector<CaseProblem>& problems,
                         bool not_toml) {
    for (const CaseProblem& p : problems) {
        std::string where = file;
        if (p.at.line > 0) where += ":" + std::to_string(p.at.line) + ":" + std::to_string(p.at.column);
        say_as(program, where + ": " + (p.key.empty() ? "" : p.key + ": ") + p.what);
    }
    say_as(program, file + ": nothing computed, nothing written");
    return not_toml ? STATUS_CASE_SYNTAX : STATUS_CASE_VALUE;
}

int report_case_unread(const char* program, const std::string& file, int err) {
    if (err == EFBIG) {
        say_as(program, "cannot read the case file " + file + ": it is larger than 1 MiB, which no case file is");
        return STATUS_OPEN_FAILURE;
    }
    bool with_os_line = false;
    const int number = diagnostic_for_open_error(err, with_os_line);
    say_as(program, "cannot read the case file " + file + ": " + std::strerror(err));
    return err == EISDIR ? STATUS_OPEN_FAILURE : number == DIAG_OPEN_FAILURE ? DIAG_READ_ERROR : number;
}

std::string record_name(const std::string& case_file) {
    const std::string_view name = case_file;
    const std::size_t slash = name.rfind('/');
    const bool toml = name.ends_with(".toml") && name.size() - (slash == std::string_view::npos ? 0 : slash + 1) > 5;
    return std::string(toml ? name.substr(0, name.size() - 5) : name) + ".record.txt";
}

}  // namespace vaultmix
