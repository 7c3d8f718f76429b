#include "sweep/case_run.hpp"

#include <charconv>

#include "model/mixstate.hpp"
#include "model/outside_model.hpp"

namespace vaultmix::sweep {
namespace {

class DiscardSink final : public LineSink {
public:
    void put_line(int, const char*, std::size_t) override {}
    bool wants(int) const override { return false; }
};

void append_number(std::string& out, double x) {
    char buf[32];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

}  // namespace

CaseResult run_case(const DeckValues& deck) {
    DiscardSink sink;
    MixState state;
    const double RAIR = start_up(sink, deck, state);
    CaseResult r;
    r.search = search_equilibrium(sink, state, RAIR);
    r.XQUAL = state.XQUAL;
    r.physical = !check_outside_model(state).any();
    return r;
}

const char* csv_header() {
    return "VCONT,PCONT,TCONT,TREFK,VPS,VSPPS,UPS,ending,passes,TFIN,PTFIN,PVFIN,PAFIN,XQUAL,physical,case,cases,study\n";
}

std::string row_end(const Study& study) {
    return "," + std::to_string(study.case_count()) + "," + study_tag(study) + "\n";
}

void append_row(std::string& out, const DeckValues& d, const CaseResult& r, std::uint64_t index,
                const std::string& end) {
    for (double x : {d.VCONT, d.PCONT, d.TCONT, d.TREFK, d.VPS, d.VSPPS, d.UPS}) {
        append_number(out, x);
        out += ',';
    }
    const SearchResult& s = r.search;
    switch (s.end) {
    case SearchEnd::converged: out += "converged,"; break;
    case SearchEnd::no_root: out += "no_root,"; break;
    case SearchEnd::not_converged: out += "not_converged,"; break;
    }
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, s.passes).ptr);
    out += ',';
    if (s.end == SearchEnd::no_root) {
        out += ",,,,,,";  // no final state
    } else {
        for (double x : {s.TFIN, s.PTFIN, s.PVFIN, s.PAFIN, r.XQUAL}) {
            append_number(out, x);
            out += ',';
        }
        // A final state that never balanced is no result either.
        out += r.physical && s.end == SearchEnd::converged ? "yes," : "no,";
    }
    out.append(buf, std::to_chars(buf, buf + sizeof buf, index).ptr);
    out += end;
}

}  // namespace vaultmix::sweep
