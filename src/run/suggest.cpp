#include "run/suggest.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vaultmix {
namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return folded(x) == folded(y);
           });
}

// The distance from `a` to `b` counting one for each insertion, deletion,
// substitution or swap of two neighbouring letters, no letter edited twice
// (the optimal string alignment); `limit` + 1 when the lengths alone put it
// past `limit`.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit) {
    const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (gap > limit) {
        return limit + 1;
    }
    // Rows i - 2, i - 1 and i of the table over prefixes of a and b.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1])) {
                row[j] = std::min(row[j], before[j - 2] + 1);
            }
        }
        std::swap(before, previous);
        std::swap(previous, row);
    }
    return previous[b.size()];
}

// The one candidate that begins with `word`, or nothing.
std::optional<std::string_view> unique_extension(std::string_view word, std::span<const std::string_view> candidates) {
    std::optional<std::string_view> found;
    for (const std::string_view candidate : candidates) {
        if (candidate.size() >= word.size() && same_letters(candidate.substr(0, word.size()), word)) {
            if (found) return std::nullopt;
            found = candidate;
        }
    }
    return found;
}

// The one candidate strictly nearest `word`, within the limit, or nothing.
std::optional<std::string_view> nearest(std::string_view word, std::span<const std::string_view> candidates) {
    const std::size_t limit = std::min<std::size_t>(2, word.size() / 3);
    std::optional<std::string_view> found;
    std::size_t best = limit + 1;
    bool tied = false;
    for (const std::string_view candidate : candidates) {
        const std::size_t d = edit_distance(word, candidate, limit);
        if (d < best) {
            best = d;
            found = candidate;
            tied = false;
        } else if (d == best) {
            tied = true;
        }
    }
    return tied ? std::nullopt : found;
}

}  // namespace

std::optional<std::string_view> closest(std::string_view word, std::span<const std::string_view> candidates) {
    if (word.empty()) {
        return std::nullopt;
    }
    if (const auto extended = unique_extension(word, candidates)) {
        return extended;
    }
    return nearest(word, candidates);
}

std::string did_you_mean(std::string_view word, std::span<const std::string_view> candidates) {
    const auto name = closest(word, candidates);
    return name ? "did you mean '" + std::string(*name) + "'?" : "";
}

}  // namespace vaultmix
