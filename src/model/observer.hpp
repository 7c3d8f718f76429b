// What happens during a run, as the model tells it: each event in the order
// it happens, to an observer that the caller chooses. The model never asks
// an observer anything, and its figures never depend on one.
//
// A search's observer is any class with these members:
//
//   void no_root()                                  FRES has one sign at both ends of the bracket
//   void pass(std::int32_t ITER, double T, double F)  a pass of the search
//   void final_state(const SearchResult& r)         the final figures (also after 1000 passes)
//
// and, when it also wants to hear of saturation properties evaluated
// outside their set's range, derives from RangeWatch. The property routines
// are real functions (a traceback names them), so that one event reaches
// them as a RangeWatch pointer, null when nobody listens.
#pragma once

#include <cstdint>
#include <type_traits>

namespace vaultmix {

struct SearchResult;

class RangeWatch {
public:
    // A saturation property was evaluated at T (degrees C) outside its
    // set's range; its value is returned all the same.
    virtual void property_out_of_range(double T) = 0;

protected:
    ~RangeWatch() = default;
};

// The observer that does nothing: a search on it compiles to the figures
// alone.
struct NoObserver {
    void no_root() {}
    void pass(std::int32_t, double, double) {}
    void final_state(const SearchResult&) {}
};

// The RangeWatch of `observer`, or null when it has none.
template <class Observer>
RangeWatch* range_watch_of(Observer& observer) {
    if constexpr (std::is_base_of_v<RangeWatch, Observer>) {
        return &observer;
    } else {
        return nullptr;
    }
}

}  // namespace vaultmix
