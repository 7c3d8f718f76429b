// The name a mistyped word was likely meant to be, for the "did you mean"
// of a usage error: an option of either program, a sweep variable, a
// solve's output.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vaultmix {

// The one candidate `word` is close to, or nothing. Letters compare without
// regard to case. The candidate is the only one that begins with the word
// ("--prop" for "--properties"), however far the rest takes it; failing
// that (the word begins none or several), the one strictly nearest the word
// by Damerau-Levenshtein distance (insertions, deletions, substitutions,
// swaps of neighbours), when that distance is at most 2 and at most a third
// of the word's length: "VCNOT" is close to VCONT, "-x" to no other
// one-letter option, "XCONT" to nothing (VCONT, PCONT and TCONT are equally
// near). An empty word is close to nothing. The view returned is an element
// of `candidates`.
std::optional<std::string_view> closest(std::string_view word, std::span<const std::string_view> candidates);

// "did you mean 'NAME'?" for the candidate closest(word, candidates) gives,
// "" when there is none.
std::string did_you_mean(std::string_view word, std::span<const std::string_view> candidates);

}  // namespace vaultmix
