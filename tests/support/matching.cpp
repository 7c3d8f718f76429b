/*
 * Wraps std::regex so that each helper compiles its ECMAScript pattern afresh and runs it over a
 * string_view's iterator range, so matching stops at the view's end. The helpers share no state,
 * and all_matches compiles its pattern once for the whole walk.
 */
#include "support/matching.hpp"

#include <iterator>
#include <regex>

namespace vaultmix::testing {
namespace {

// Builds the regex from the iterator pair, since a string_view need not end in a null; the default
// flags select ECMAScript.
std::regex compiled(std::string_view pattern) { return std::regex(pattern.begin(), pattern.end()); }

}  // namespace

bool matches(std::string_view text, std::string_view pattern) {
    return std::regex_match(text.begin(), text.end(), compiled(pattern));
}

bool contains_match(std::string_view text, std::string_view pattern) {
    return std::regex_search(text.begin(), text.end(), compiled(pattern));
}

std::size_t find_match(std::string_view text, std::string_view pattern) {
    std::match_results<std::string_view::const_iterator> m;
    // position(0) is the whole match's offset from text.begin(), so "x PSAT 12" with "[A-Z]+
    // [0-9]+" gives 2.
    return std::regex_search(text.begin(), text.end(), m, compiled(pattern))
               ? static_cast<std::size_t>(m.position(0))
               : std::string_view::npos;
}

std::vector<std::string> all_matches(std::string_view text, std::string_view pattern) {
    const std::regex re = compiled(pattern);
    std::vector<std::string> found;
    using Matches = std::regex_iterator<std::string_view::const_iterator>;
    for (auto m = Matches(text.begin(), text.end(), re); m != Matches(); ++m) {
        found.push_back(m->str());
    }
    return found;
}

std::string replace_all(std::string_view text, std::string_view pattern, std::string_view replacement) {
    std::string out;
    // regex_replace copies unmatched text through and expands the replacement as a format, so "$&"
    // inserts each match.
    std::regex_replace(std::back_inserter(out), text.begin(), text.end(), compiled(pattern),
                       std::string(replacement));
    return out;
}

}  // namespace vaultmix::testing
