#include "sweep/case_run.hpp"

#include <bit>
#include <charconv>

#include "model/mixstate.hpp"
#include "model/outside_model.hpp"

namespace vaultmix::sweep {
namespace {

class DiscardSink final : public LineSink {
public:
    DiscardSink() : LineSink(true) {}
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
    return "VCONT,PCONT,TCONT,TREFK,VPS,VSPPS,UPS,ending,passes,TFIN,PTFIN,PVFIN,PAFIN,XQUAL,physical\n";
}

void append_row(std::string& out, const DeckValues& d, const CaseResult& r) {
    RowWriter().append(out, d, r);
}

void RowWriter::append(std::string& out, const DeckValues& d, const CaseResult& r) {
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
    char buf[16];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, s.passes).ptr);
    out += ',';
    if (s.end == SearchEnd::no_root) {
        out += ",,,,,\n";  // no final state
        return;
    }
    for (double x : {s.TFIN, s.PTFIN, s.PVFIN, s.PAFIN, r.XQUAL}) {
        append_number(out, x);
        out += ',';
    }
    out += r.physical ? "yes\n" : "no\n";
}

}  // namespace vaultmix::sweep
