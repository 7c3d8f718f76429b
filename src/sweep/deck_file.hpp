// The study's base deck, opened read-only (never created) and read as
// vaultmix's check opens and reads its deck, and named as vaultmix names it.
// A bad deck throws vaultmix's severe diagnostic, which the sweep's main
// reports with the number as exit status, after vaultmix's line that points
// at the fault (24, 59, 64 only):
//   vaultmix-sweep: deck.dat ends after line 3, where VPS was expected
//   vaultmix-sweep: severe (24): end-of-file during read, unit 5, file /dir/deck.dat
#pragma once

#include <string>

#include "run/diagnostics.hpp"
#include "run/startup.hpp"

namespace vaultmix::sweep {

// Returns the deck's seven values; throws SevereFailure (without a
// traceback) for a deck that cannot be opened or read. With `title`, also
// the start of the deck's first title line (up to TITLE_KEPT bytes of it,
// as read).
inline constexpr std::size_t TITLE_KEPT = 256;
DeckValues read_deck_file(const std::string& path, std::string* title = nullptr);

// The sweep's lines for a severe failure about its deck, LF line ends: the
// system's text for the error (when not 0) or else the note, then
// "vaultmix-sweep: severe (N): ...".
std::string deck_failure_text(const SevereFailure& failure);

}  // namespace vaultmix::sweep
