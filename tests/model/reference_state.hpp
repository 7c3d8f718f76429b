// MIXSTATE as start-up leaves it on the reference deck (the bundled
// example), for tests of the residual and the search.
#pragma once

#include "model/mixstate.hpp"

namespace vaultmix::testing {

inline MixState reference_state() {
    MixState s;
    s.MAIR = 55595.62383496793;
    s.MWAT = 232298.40961748856;
    s.UTOT = 293369117618.6123;
    s.VTOT = 50300.0;
    s.CVAIR = 726.9393081543878;
    s.TREFK = 273.15;
    return s;
}

}  // namespace vaultmix::testing
