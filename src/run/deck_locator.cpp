#include "run/deck_locator.hpp"

#include "run/diagnostics.hpp"

namespace vaultmix {
namespace {

// The deck text as shown: shortened, control bytes as '?'.
std::string shown(const std::string& text) {
    std::string s = text.size() <= LOCATOR_TEXT_MAX ? text : text.substr(0, LOCATOR_TEXT_MAX - 3) + "...";
    show_control_bytes_as_marks(s);
    return s;
}

std::string expected(const DeckFault& fault) {
    return fault.value != nullptr ? fault.value : "a title line";
}

}  // namespace

std::string deck_locator_line(const char* file, const DeckFault& fault, long lines_read,
                              bool created) {
    std::string line = std::string("vaultmix: ") + file;
    if (!fault.text.empty()) {
        line += " line " + std::to_string(lines_read) + ": \"" + shown(fault.text) + "\" " +
                (fault.problem != nullptr ? fault.problem : "is not a number") + " (" +
                expected(fault) + ")\n";
        return line;
    }
    if (lines_read == 0) {
        if (created) {
            return line +
                   " did not exist; this run created it empty. A deck holds a title line, "
                   "VCONT PCONT TCONT TREFK, a title line and VPS VSPPS UPS (see vaultmix --help)\n";
        }
        return line + " is empty, where a title line was expected\n";
    }
    line += " ends after line " + std::to_string(lines_read);
    if (fault.problem != nullptr) {
        line += std::string(" ") + fault.problem;
    }
    return line + ", where " + expected(fault) + " was expected\n";
}

}  // namespace vaultmix
