// The count the interrupt line gives: the cases of a write in flight count
// from the moment the output has reached that write's end, not before.
#include "sweep/interrupt.hpp"

#include <gtest/gtest.h>

namespace vaultmix::sweep {
namespace {

TEST(Interrupt, WriteInFlightCountsOnceTheOutputReachesItsEnd) {
    const struct {
        const char* name;
        long long end;    // the write's end; -1: an output without offsets
        long long offset; // the output's offset when the signal comes
        std::uint64_t whole;
    } cases[] = {
        {"before the write's end", 1000, 999, 3},
        {"at the write's end", 1000, 1000, 5},
        {"past it (another writer)", 1000, 1001, 5},
        {"a pipe: no offset to compare", -1, 0, 3},
        {"the offset unknown", 1000, -1, 3},
    };
    for (const auto& c : cases) {
        InterruptState state;
        state.written_before = 3;
        state.written_after = 5;
        state.flight_end = c.end;
        EXPECT_EQ(whole_row_cases(state, c.offset), c.whole) << c.name;
    }
    // No write in flight: the whole rows are those written.
    InterruptState idle;
    idle.written_before = 7;
    idle.written_after = 7;
    idle.flight_end = 1000;
    EXPECT_EQ(whole_row_cases(idle, 5000), 7u);
}

}  // namespace
}  // namespace vaultmix::sweep
