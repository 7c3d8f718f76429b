// What in a deck is implausible, each finding with its likely cause: a
// pressure in bar, an energy in kJ/kg, a temperature in kelvin or degrees C
// where the other is due, a decimal comma, a thousands separator, a
// specific volume and energy that describe no liquid water, and an initial
// inventory the model cannot use.
#pragma once

#include <string>
#include <vector>

#include "model/mixstate.hpp"
#include "model/water_state.hpp"
#include "run/startup.hpp"

namespace vaultmix {

// `state` is the inventory start-up made of `deck`, `water` the state of
// its VSPPS and UPS. One sentence per finding, without a line end; empty
// when nothing is implausible.
std::vector<std::string> implausibilities(const DeckValues& deck, const MixState& state,
                                          const WaterState& water);

// A figure to `digits` significant digits, shortest form.
std::string figure_text(double v, int digits);

// A deck value as it was read: the shortest form that reads back the same.
std::string value_text(double v);

}  // namespace vaultmix
