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
#include "run/case_spec.hpp"
#include "run/diagnostics.hpp"
#include "run/exit_status.hpp"
#include "run/platform.hpp"
#include "run/memory_deck.hpp"
#include "run/plausibility.hpp"
#include "run/startup.hpp"
#include "run/sha256.hpp"
#include "run/system_calls.hpp"
#include "version.hpp"

namespace vaultmix {
namespace {

constexpr int STATUS_CASE_SYNTAX = 59;  // as a deck's syntax error
constexpr int STATUS_CASE_VALUE = 64;   // as a deck's conversion error

void say(std::string text) {
    show_control_bytes_as_marks(text);
    text = "vaultmix: " + text + "\n";
    (void)write_all(STDERR_FILENO, text.data(), text.size());
}

// The whole file, or the error that kept it from being read.
struct FileBytes {
    std::string bytes;
    int error = 0;
};

FileBytes read_whole(const std::string& path) {
    FileBytes f;
    const int fd = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        f.error = errno;
        return f;
    }
    char block[65536];
    for (;;) {
        const ssize_t n = sys::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) f.error = errno;
        if (n <= 0) break;
        f.bytes.append(block, static_cast<std::size_t>(n));
    }
    sys::close(fd);
    return f;
}

// Writes `text` to a new file beside `path`, then puts it in path's place.
// Returns 0 or the error.
int replace_file(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new-" + std::to_string(::getpid());
    const int fd = sys::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return errno;
    int err = write_all(fd, text.data(), text.size());
    if (sys::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err == 0 && sys::rename(temporary.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) sys::unlink(temporary.c_str());
    return err;
}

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

int report_problems(const std::string& file, const std::vector<CaseProblem>& problems, bool syntax) {
    for (const CaseProblem& p : problems) {
        std::string where = file;
        if (p.at.line > 0) where += ":" + std::to_string(p.at.line) + ":" + std::to_string(p.at.column);
        say(where + ": " + (p.key.empty() ? "" : p.key + ": ") + p.what);
    }
    say(file + ": nothing computed, nothing written");
    return syntax ? STATUS_CASE_SYNTAX : STATUS_CASE_VALUE;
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

std::string water_words(const ReleaseSpec& r) {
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
        words = (saturated ? "saturated steam at "
                 : w.T + 273.15 >= if97::CRITICAL_TEMPERATURE ? "supercritical fluid at "
                                                              : "superheated steam at ") +
                at_text(w.p, w.T);
        break;
    }
    return words + (r.by_volume ? "" : "; enters through a break");
}

std::vector<RecordComponent> components(const CaseSpec& spec, const InitialState& s) {
    std::vector<RecordComponent> list;
    const Containment& c = spec.inventory.containment;
    if (c.humidity > 0.0) {
        list.push_back({"containment vapour", s.MVAP0, s.EVAP0, 0.0,
                        (c.humidity == 1.0 ? std::string("saturated") : figure_text(c.humidity * 100.0, 4) + " % humidity") +
                            ", " + figure_text(s.PVAP0, 6) + " Pa"});
    }
    list.push_back({"air", s.MAIR0, s.EAIR0, c.volume, figure_text(s.PAIR0, 6) + " Pa at " + figure_text(c.temperature, 6) + " °C"});
    for (const ReleaseSpec& r : spec.releases) {
        list.push_back({"release " + r.name, r.inventory.mass, r.inventory.energy, r.inventory.volume, water_words(r)});
    }
    return list;
}

CaseRecord head_record(const CaseOptions& o, const CaseSpec& spec, const std::string& bytes) {
    CaseRecord r;
    r.title = spec.title;
    r.version = VERSION;
    r.properties = property_set_name(spec.inventory.properties);
    r.date = record_date();
    r.case_file = o.case_file;
    r.sha256 = sha256_hex(bytes);
    for (const InputEcho& i : spec.inputs) r.inputs.push_back({i.key, i.written, i.value, i.unit});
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
    if (f.end != SearchEnd::no_root && c.phase == FinalPhase::saturated && !(f.XQUAL <= 1.0 + QUALITY_MARGIN)) {
        r.warnings.push_back("the water cannot saturate the volume (quality " + figure_text(f.XQUAL, 4) +
                             "): the result lies outside the model");
    }
}

int case_status(const CaseRecord& r) {
    if (r.ending == "no_root") return STATUS_NO_ROOT;
    if (r.ending == "not_converged") return STATUS_NOT_CONVERGED;
    return r.XQUAL < -QUALITY_MARGIN ? STATUS_OUTSIDE_MODEL : STATUS_CONVERGED;
}

// The answer in a few lines on standard output.
std::string summary(const CaseRecord& r, const std::string& written) {
    std::string text = r.title.empty() ? "" : r.title + "\n";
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
    if (const int err = replace_file(record, record_text(r)); err != 0) {
        say("cannot write the record " + record + ": " + std::strerror(err));
        return STATUS_WRITE_FAILURE;
    }
    written = "record: " + record + "\n";
    if (!o.json.empty()) {
        if (const int err = replace_file(o.json, record_json(r)); err != 0) {
            say("cannot write " + o.json + ": " + std::strerror(err));
            return STATUS_WRITE_FAILURE;
        }
        written += "JSON: " + o.json + "\n";
    }
    return 0;
}

int read_failure(const CaseOptions& o, int err) {
    bool with_os_line = false;
    const int number = diagnostic_for_open_error(err, with_os_line);
    say("cannot read the case file " + o.case_file + ": " + std::strerror(err));
    return err == EISDIR ? STATUS_OPEN_FAILURE : number == DIAG_OPEN_FAILURE ? DIAG_READ_ERROR : number;
}


// The deck as the case it states: saturated, the run's air, one release.
CaseSpec deck_case(const DeckValues& d, PropertySet set) {
    CaseSpec spec;
    CaseInventory& k = spec.inventory;
    k.properties = set;
    k.containment = {d.VCONT, d.PCONT, d.TCONT, 1.0};
    k.air.TREFK = d.TREFK;
    ReleaseSpec r;
    r.name = "primary system";
    const double MPS = d.VPS / d.VSPPS;
    r.inventory = {MPS, MPS * d.UPS, d.VPS};
    r.water = {find_water_state(d.VSPPS, d.UPS).phase, 0.0, 0.0, 0.0, d.VSPPS, d.UPS, 0.0};
    const WaterState w = find_water_state(d.VSPPS, d.UPS);
    r.water.p = w.p;
    r.water.T = w.T;
    r.water.quality = w.quality;
    r.water.h = d.UPS + w.p * d.VSPPS;
    spec.releases.push_back(r);
    k.releases.push_back(r.inventory);
    const char* const names[] = {"VCONT", "PCONT", "TCONT", "TREFK", "VPS", "VSPPS", "UPS"};
    const char* const units[] = {"m3", "Pa", "degC", "K", "m3", "m3/kg", "J/kg"};
    const double values[] = {d.VCONT, d.PCONT, d.TCONT, d.TREFK, d.VPS, d.VSPPS, d.UPS};
    for (int i = 0; i < 7; ++i) spec.inputs.push_back({names[i], shortest_text(values[i]), values[i], units[i], {}});
    return spec;
}

}  // namespace

int write_deck_json(const std::string& path, PropertySet set, int run_status) {
    const FileBytes file = read_whole("vaultmix.dat");
    if (file.error != 0) return read_failure({"vaultmix.dat", "", "", false, false, set}, file.error);
    MemoryDeck deck(file.bytes);
    DeckValues d;
    std::string title;
    try {
        read_deck(deck, d, &title, 80);
    } catch (const DeckFailure&) {
        say("vaultmix.dat changed during the run: no JSON written");
        return STATUS_WRITE_FAILURE;
    }
    const CaseSpec spec = deck_case(d, set);
    CaseObserver seen;
    const InitialState start = initial_state(spec.inventory, &seen);
    CaseOptions o{"vaultmix.dat", "", path, false, false, set};
    CaseRecord record = head_record(o, spec, file.bytes);
    while (!title.empty() && (title.back() == '\r' || title.back() == ' ')) title.pop_back();
    record.title = title;
    record.components = components(spec, start);
    const SearchResult run = search_equilibrium(seen, start.state, start.RAIR);
    fill_result(record, {run, FinalPhase::saturated, run.passes}, start, seen);
    for (const Finding& f : deck_slips(d, set)) record.warnings.push_back(f.text);
    if (const int err = replace_file(path, record_json(record)); err != 0) {
        say("cannot write " + path + ": " + std::strerror(err));
        return STATUS_WRITE_FAILURE;
    }
    return run_status;
}

int run_case(const CaseOptions& o) {
    const FileBytes file = read_whole(o.case_file);
    if (file.error != 0) return read_failure(o, file.error);
    const CaseScan scan = scan_case(file.bytes, o.case_file);
    if (!scan.problems.empty()) return report_problems(o.case_file, scan.problems, true);
    const CaseRead read = convert_case(scan, o.properties);
    if (!read.problems.empty()) return report_problems(o.case_file, read.problems, false);
    CaseObserver seen;
    const InitialState start = initial_state(read.spec.inventory, &seen);
    CaseRecord record = head_record(o, read.spec, file.bytes);
    record.components = components(read.spec, start);
    record.list_passes = o.passes;
    const CaseSolution result = search_case(seen, start.state, start.RAIR);
    fill_result(record, result, start, seen);
    std::string written;
    if (o.check) {
        const std::string text = record_text(record);
        return write_all(STDOUT_FILENO, text.data(), text.size()) == 0 ? 0 : STATUS_WRITE_FAILURE;
    }
    if (const int status = write_records(o, record, written); status != 0) return status;
    for (const std::string& w : record.warnings) say(w);
    const std::string text = summary(record, written);
    if (write_all(STDOUT_FILENO, text.data(), text.size()) != 0) return STATUS_WRITE_FAILURE;
    return case_status(record);
}

std::string record_name(const std::string& case_file) {
    const std::string_view name = case_file;
    const std::size_t slash = name.rfind('/');
    const bool toml = name.ends_with(".toml") && name.size() - (slash == std::string_view::npos ? 0 : slash + 1) > 5;
    return std::string(toml ? name.substr(0, name.size() - 5) : name) + ".record.txt";
}

}  // namespace vaultmix
