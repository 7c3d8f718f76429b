#include "sweep/case_run.hpp"

#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>

#include "model/fits_switch.hpp"
#include "model/mixstate.hpp"
#include "model/outside_model.hpp"
#include "report/shortest_form.hpp"
#include "run/outside_warnings.hpp"

namespace vaultmix::sweep {
namespace {

// Puts a word of at most 16 bytes at p, which has room for 16: the copy is
// of a fixed size, as the compiler makes into two moves.
char* put_word(char* p, std::string_view word) {
    char padded[16] = {};
    std::memcpy(padded, word.data(), word.size());
    std::memcpy(p, padded, sizeof padded);
    return p + word.size();
}

}  // namespace

CaseResult run_case(const DeckValues& deck, PropertySet set, ReleaseVerdict& release) {
    MixState state;
    state.properties = set;
    const double RAIR = start_up(deck, state);
    CaseResult r;
    r.search = search_equilibrium(state, RAIR);
    r.XQUAL = r.search.XQUAL;
    r.slips = slip_mask(deck, release);
    r.physical = !check_run(deck, state, r.search).any() && r.slips == 0;
    r.at_switch = ended_at_fits_switch(state, r.search);
    return r;
}

CaseResult run_case(const DeckValues& deck, PropertySet set) {
    ReleaseVerdict release;
    return run_case(deck, set, release);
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
    // The row is laid out in a buffer of the longest row (its end included
    // when that is of the usual length) and appended once.
    constexpr std::size_t END_ROOM = 128;
    char row[7 * sizeof Column::text + 16 + 24 + 6 * (SHORTEST_FORM_MAX + 1) + 16 + 24 + END_ROOM];
    char* p = row;
    const double values[] = {d.VCONT, d.PCONT, d.TCONT, d.TREFK, d.VPS, d.VSPPS, d.UPS};
    for (int k = 0; k < 7; ++k) {
        Column& c = columns_[k];
        const auto bits = std::bit_cast<std::uint64_t>(values[k]);
        if (!c.set || c.bits != bits) {
            c.size = static_cast<unsigned char>(write_shortest_form(c.text, values[k]) - c.text);
            c.text[c.size++] = ',';
            c.bits = bits;
            c.set = true;
        }
        std::memcpy(p, c.text, sizeof c.text);  // whole column: a fixed-size copy
        p += c.size;
    }
    const SearchResult& s = r.search;
    p = put_word(p, s.end == SearchEnd::converged ? std::string_view("converged,")
                    : s.end == SearchEnd::no_root ? std::string_view("no_root,")
                                                  : std::string_view("not_converged,"));
    p = std::to_chars(p, p + 12, s.passes).ptr;
    *p++ = ',';
    if (s.end == SearchEnd::no_root) {
        p = put_word(p, ",,,,,,");  // no final state
    } else {
        for (double x : {s.TFIN, s.PTFIN, s.PVFIN, s.PAFIN, r.XQUAL}) {
            p = write_shortest_form(p, x);
            *p++ = ',';
        }
        // A final state that never balanced is no result either.
        p = put_word(p, r.physical && s.end == SearchEnd::converged ? "yes," : "no,");
    }
    p = std::to_chars(p, p + 20, index).ptr;
    if (end.size() <= END_ROOM) {
        std::memcpy(p, end.data(), end.size());
        p += end.size();
        out.append(row, static_cast<std::size_t>(p - row));
    } else {
        out.append(row, static_cast<std::size_t>(p - row));
        out += end;
    }
}

}  // namespace vaultmix::sweep
