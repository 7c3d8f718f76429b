#include "run/run_status.hpp"

namespace vaultmix {

int run_status(SearchEnd end, const OutsideModel& outside) {
    switch (end) {
    case SearchEnd::no_root:
        return STATUS_NO_ROOT;
    case SearchEnd::not_converged:
        return STATUS_NOT_CONVERGED;
    case SearchEnd::converged:
        break;
    }
    return outside.any() ? STATUS_OUTSIDE_MODEL : STATUS_CONVERGED;
}

}  // namespace vaultmix
