// The program's side of the accuracy study, from the library itself:
//
//   vaultmix_probe [--properties fits|if97] fits T...
//                                     T and the five saturation properties at T
//   vaultmix_probe [--properties fits|if97] case V P T TR VPS VSPPS UPS
//                                     the ending and final figures of that deck
//   vaultmix_probe [--properties fits|if97] cases
//                                     the same for each line of seven values
//                                     on standard input, one line out per line in
//
// The property set is the fits unless --properties names another; "fits T"
// gives the selected set's five functions under the fits' names.
//
// Every number is written in the shortest form that reads back to the same
// double. Report lines are discarded.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/property_set.hpp"
#include "model/mixstate.hpp"
#include "model/outside_model.hpp"
#include "model/search.hpp"
#include "report/shortest_form.hpp"
#include "run/exit_status.hpp"
#include "run/startup.hpp"

namespace {

bool parse(const char* text, double& x) {
    const char* end = text + std::strlen(text);
    const auto r = std::from_chars(text, end, x);
    return r.ec == std::errc() && r.ptr == end;
}

void put(std::string& line, double x) {
    vaultmix::append_shortest(line, x);
    line += ' ';
}

int usage() {
    std::fputs("usage: vaultmix_probe [--properties fits|if97] fits T... | case VCONT PCONT TCONT TREFK VPS VSPPS UPS"
               " | cases\n",
               stderr);
    return vaultmix::STATUS_USAGE;
}

// "ending TFIN PTFIN PVFIN PAFIN XQUAL inside|outside", as vaultmix computes the deck.
std::string case_line(vaultmix::PropertySet set, const double v[7]) {
    using namespace vaultmix;
    const DeckValues deck{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    MixState state;
    state.properties = set;
    const double RAIR = start_up(deck, state);
    const SearchResult r = search_equilibrium(state, RAIR);
    static const char* const names[] = {"converged", "no_root", "not_converged"};
    std::string line = names[static_cast<int>(r.end)];
    line += ' ';
    for (double x : {r.TFIN, r.PTFIN, r.PVFIN, r.PAFIN, r.XQUAL}) put(line, x);
    line += check_outside_model(state, r.XQUAL).any() ? "outside\n" : "inside\n";
    return line;
}

// One case per input line of seven blank-separated values; status 4 at the
// first line that is not that.
int cases(vaultmix::PropertySet set) {
    char text[1024];
    while (std::fgets(text, sizeof text, stdin) != nullptr) {
        double v[7];
        const char* p = text;
        const char* const end = text + std::strlen(text);
        for (double& x : v) {
            while (p < end && *p == ' ') ++p;
            const auto r = std::from_chars(p, end, x);
            if (r.ec != std::errc()) return usage();
            p = r.ptr;
        }
        if (p == end || *p != '\n' || p + 1 != end) return usage();
        std::fputs(case_line(set, v).c_str(), stdout);
    }
    return std::ferror(stdin) ? 39 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vaultmix;
    PropertySet set = PropertySet::fits;
    if (argc >= 3 && std::strcmp(argv[1], "--properties") == 0) {
        if (!parse_property_set(argv[2], set)) return usage();
        argc -= 2;
        argv += 2;
    }
    if (argc >= 3 && std::strcmp(argv[1], "fits") == 0) {
        for (int i = 2; i < argc; ++i) {
            double T;
            if (!parse(argv[i], T)) return usage();
            SaturationProperties sat(set);
            std::string line;
            for (double x : {T, sat.PSAT(nullptr, T), sat.VLSAT(nullptr, T), sat.VVSAT(nullptr, T), sat.ULSAT(nullptr, T),
                             sat.UVSAT(nullptr, T)}) {
                put(line, x);
            }
            line.back() = '\n';
            std::fputs(line.c_str(), stdout);
        }
        return 0;
    }
    if (argc == 9 && std::strcmp(argv[1], "case") == 0) {
        double v[7];
        for (int i = 0; i < 7; ++i) {
            if (!parse(argv[i + 2], v[i])) return usage();
        }
        std::fputs(case_line(set, v).c_str(), stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "cases") == 0) return cases(set);
    return usage();
}
