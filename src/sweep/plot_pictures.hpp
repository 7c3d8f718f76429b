// The gnuplot commands of a grid's curves and of a solve's picture, after
// the data block and the TITLE variable (plot_script).
#pragma once

#include <string>

#include "sweep/plot_script.hpp"

namespace vaultmix::sweep {

// A grid as curves: the final pressure above, the final temperature below,
// one shared x axis; the cases without a final state on the x axes.
std::string curves_script(const PlotFrame& frame, const PlotTally& tally);

// A solve: the solved value against the grid value, the side where the
// target's figure is at or below the target shaded.
std::string solve_script(const PlotFrame& frame, const PlotTally& tally);

// A two-variable grid as contour maps of the final pressure (above) and
// temperature (below).
std::string contour_script(const PlotFrame& frame, const PlotTally& tally);

// A Monte Carlo study: the distribution of the final pressure with the
// marks, and both final figures against the value that drives them.
std::string monte_carlo_script(const PlotFrame& frame, const PlotTally& tally, const PlotMarks& marks);

}  // namespace vaultmix::sweep
