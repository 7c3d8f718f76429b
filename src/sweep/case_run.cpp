#include "sweep/case_run.hpp"

#include <charconv>

#include "model/mixstate.hpp"
#include "model/outside_model.hpp"
#include "run/outside_warnings.hpp"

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

CaseResult run_case(const DeckValues& deck, PropertySet set) {
    DiscardSink sink;
    MixState state;
    state.properties = set;
    const double RAIR = start_up(sink, deck, state);
    CaseResult r;
    r.search = search_equilibrium(sink, state, RAIR);
    r.XQUAL = state.XQUAL;
    r.physical = !check_run(deck, state, r.search).any();
    r.properties = set;
    return r;
}

const char* csv_header() {
    return "VCONT,PCONT,TCONT,TREFK,VPS,VSPPS,UPS,ending,passes,TFIN,PTFIN,PVFIN,PAFIN,XQUAL,physical,properties\n";
}

void append_row(std::string& out, const DeckValues& d, const CaseResult& r) {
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
    char buf[16];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, s.passes).ptr);
    out += ',';
    if (s.end == SearchEnd::no_root) {
        out += ",,,,,,";  // no final state
        out += property_set_name(r.properties);
        out += '\n';
        return;
    }
    for (double x : {s.TFIN, s.PTFIN, s.PVFIN, s.PAFIN, r.XQUAL}) {
        append_number(out, x);
        out += ',';
    }
    out += r.physical ? "yes," : "no,";
    out += property_set_name(r.properties);
    out += '\n';
}

}  // namespace vaultmix::sweep
