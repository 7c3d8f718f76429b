// An observer that keeps every event the model tells, in order.
#pragma once

#include <cstdint>
#include <vector>

#include "model/observer.hpp"
#include "model/search.hpp"

namespace vaultmix::testing {

struct Event {
    enum Kind { range, no_root, pass, final_state } kind;
    double T = 0.0;  // degrees C: of the property, the pass or the final state
    std::int32_t ITER = 0;
    double F = 0.0;
    bool operator==(const Event&) const = default;
};

class RecordingObserver final : public RangeWatch {
public:
    void property_out_of_range(double T) override { events.push_back({Event::range, T}); }
    void no_root() { events.push_back({Event::no_root}); }
    void pass(std::int32_t ITER, double T, double F) { events.push_back({Event::pass, T, ITER, F}); }
    void final_state(const SearchResult& r) { events.push_back({Event::final_state, r.TFIN}); }

    int count(Event::Kind kind) const {
        int n = 0;
        for (const Event& e : events) n += e.kind == kind;
        return n;
    }
    std::vector<Event> events;
};

}  // namespace vaultmix::testing
