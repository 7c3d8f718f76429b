// Regular expressions for the tests, behind one source file: <regex> is the
// slowest header a test compiles, and each test that matched text paid for
// it. The patterns are ECMAScript's, as std::regex reads them; a pattern is
// compiled at each call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vaultmix::testing {

// Whether the whole of `text` matches `pattern`.
bool matches(std::string_view text, std::string_view pattern);

// Whether some part of `text` matches `pattern`.
bool contains_match(std::string_view text, std::string_view pattern);

// Where the first match of `pattern` in `text` starts; npos when none.
std::size_t find_match(std::string_view text, std::string_view pattern);

// Each match of `pattern` in `text`, left to right.
std::vector<std::string> all_matches(std::string_view text, std::string_view pattern);

// `text` with every match of `pattern` replaced by `replacement` (a format:
// "$&" stands for the match).
std::string replace_all(std::string_view text, std::string_view pattern, std::string_view replacement);

}  // namespace vaultmix::testing
