// The study's base deck, opened read-only (never created) and read as
// vaultmix's check opens and reads its deck, and named as vaultmix names it. A bad deck ends the program with
// vaultmix's diagnostic number as exit status and its message on standard
// error, after vaultmix's line that points at the fault (24, 59, 64 only):
//   vaultmix-sweep: deck.dat ends after line 3, where VPS was expected
//   vaultmix-sweep: severe (24): end-of-file during read, unit 5, file /dir/deck.dat
#pragma once

#include <string>

#include "run/startup.hpp"

namespace vaultmix::sweep {

// Returns the deck's seven values, or ends the process (never returns then).
// With `title`, also the start of the deck's first title line (up to
// TITLE_KEPT bytes of it, as read).
inline constexpr std::size_t TITLE_KEPT = 256;
DeckValues read_deck_file(const std::string& path, std::string* title = nullptr);

}  // namespace vaultmix::sweep
