#include "sweep/case_run.hpp"

#include <bit>
#include <charconv>

#include "model/fits_switch.hpp"
#include "model/mixstate.hpp"
#include "model/outside_model.hpp"
#include "run/outside_warnings.hpp"

namespace vaultmix::sweep {
namespace {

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
    r.at_switch = ended_at_fits_switch(state, r.search);
    return r;
}

const char* csv_header() {
    return "VCONT,PCONT,TCONT,TREFK,VPS,VSPPS,UPS,ending,passes,TFIN,PTFIN,PVFIN,PAFIN,XQUAL,physical,case,cases,study,properties\n";
}

std::string row_end(const Study& study, PropertySet properties) {
    return "," + std::to_string(study.case_count()) + "," + study_tag(study) + "," +
           property_set_name(properties) + "\n";
}

void append_row(std::string& out, const DeckValues& d, const CaseResult& r, std::uint64_t index,
                const std::string& end) {
    RowWriter().append(out, d, r, index, end);
}

void RowWriter::append(std::string& out, const DeckValues& d, const CaseResult& r, std::uint64_t index,
                       const std::string& end) {
    const double values[] = {d.VCONT, d.PCONT, d.TCONT, d.TREFK, d.VPS, d.VSPPS, d.UPS};
    for (int k = 0; k < 7; ++k) {
        Column& c = columns_[k];
        const auto bits = std::bit_cast<std::uint64_t>(values[k]);
        if (!c.set || c.bits != bits) {
            c.size = static_cast<unsigned char>(std::to_chars(c.text, c.text + sizeof c.text, values[k]).ptr - c.text);
            c.text[c.size++] = ',';
            c.bits = bits;
            c.set = true;
        }
        out.append(c.text, c.size);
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
