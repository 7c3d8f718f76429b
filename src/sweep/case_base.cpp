#include "sweep/case_base.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "model/fits_switch.hpp"
#include "model/observer.hpp"
#include "model/outside_model.hpp"
#include "report/shortest_form.hpp"
#include "run/case_io.hpp"
#include "run/case_run.hpp"
#include "run/diagnostics.hpp"
#include "run/exit_status.hpp"
#include "run/platform.hpp"
#include "run/system_calls.hpp"

namespace vaultmix::sweep {

int read_case_base(const std::string& file, std::optional<PropertySet> forced, CaseBase& base) {
    base.file = file;
    FileBytes read_file = read_case_file(file);
    if (read_file.error != 0) return report_case_unread("vaultmix-sweep", file, read_file.error);
    base.bytes = std::move(read_file.bytes);
    base.scan = scan_case(base.bytes, file);
    if (!base.scan.problems.empty()) {
        return report_case_problems("vaultmix-sweep", file, base.scan.problems, base.scan.not_toml);
    }
    CaseRead read = convert_case(base.scan, forced);
    if (!read.problems.empty()) return report_case_problems("vaultmix-sweep", file, read.problems, false);
    base.stated = std::move(read.stated);
    base.properties = base.stated.inventory.properties;
    return 0;
}

CaseOutcome run_case_values(const CaseBase& base, std::span<const CaseKey> keys, std::span<const double> values,
                            PropertySet set) {
    CaseScan scan = base.scan;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const CaseKey& key = keys[k];
        CaseEntry added{key.section, key.release, key.name, EntryKind::number, 0.0, {}, {}};
        CaseEntry& e = key.entry >= 0 ? scan.entries[static_cast<std::size_t>(key.entry)] : added;
        e.name = key.name;  // a release's quality in place of its state
        e.kind = EntryKind::number;
        e.number = values[k];
        e.text.clear();
        if (key.quantity == Quantity::humidity) {
            // In %, as text: a bare 0.5 would be refused as a likely fraction.
            e.kind = EntryKind::text;
            e.text = shortest_text(values[k]) + " %";
        }
        if (key.entry < 0) scan.entries.push_back(std::move(added));
    }
    CaseOutcome out;
    const CaseRead read = convert_case(scan, set);
    if (!read.problems.empty()) {
        const CaseProblem& p = read.problems.front();
        out.refused = true;
        out.refusal = (p.key.empty() ? "" : p.key + ": ") + p.what;
        return out;
    }
    const InitialState start = initial_state(read.stated.inventory);
    NoObserver observer;
    out.solution = search_case(observer, start.state, start.RAIR);
    const SearchResult& s = out.solution.search;
    out.physical = s.end == SearchEnd::converged && !(s.XQUAL < -QUALITY_MARGIN);
    out.at_switch = out.solution.phase == FinalPhase::saturated && ended_at_fits_switch(start.state, s);
    return out;
}

}  // namespace vaultmix::sweep
