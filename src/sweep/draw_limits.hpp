// The physical limits of what a study draws: a distribution that can give
// a value outside them (a negative volume, a pressure at or below 0, a
// temperature at or below absolute zero, a humidity outside 0 to 100 %)
// is refused before any case runs, with the distribution to write instead.
// "Can give" is exact: a normal reaches LARGEST_NORMAL standard deviations
// and no further, so normal:MEAN:SD is refused only when that reach crosses
// a limit.
#pragma once

#include <string>
#include <string_view>

#include "run/units.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {

// The values a quantity can take: from `low` to `high`, each end open
// (the limit itself excluded) or closed; infinite for no limit.
struct PhysicalRange {
    double low;
    bool low_open;
    double high;
    bool high_open;
    const char* outside;  // "a negative volume"
};

// Of a quantity, in its bare unit (a humidity in %).
PhysicalRange quantity_range(Quantity q);

// Of a deck variable (index in VARIABLE_NAMES).
PhysicalRange deck_range(int variable);

// "" or why `draw` can give a value outside `range`, with what to write
// instead. The draw's values are in `unit` (shown in the text), and
// scale * x + offset (scale > 0) in the range's.
std::string range_error(const Draw& draw, const PhysicalRange& range, std::string_view unit, double scale = 1.0,
                        double offset = 0.0);

}  // namespace vaultmix::sweep
