// The run's observer of the model: each event the model tells becomes its
// lines, written to the report file and then to the console, as the run
// has always written them.
#pragma once

#include <cstdint>

#include "model/observer.hpp"
#include "model/search.hpp"
#include "report/layouts.hpp"
#include "report/line_sink.hpp"
#include "report/write_layout.hpp"

namespace vaultmix {

class ReportObserver final : public RangeWatch {
public:
    explicit ReportObserver(LineSink& out) : out_(out) {}

    void property_out_of_range(double) override { write_report_then_console(out_, FMT_RANGE_WARNING); }

    // Always inlined: a traceback shows the search's own statement.
    [[gnu::always_inline]] void no_root() { write_report_then_console(out_, FMT_NO_ROOT); }
    [[gnu::always_inline]] void pass(std::int32_t ITER, double T, double F) {
        write_report_then_console(out_, FMT_ITERATION, {ITER, T, F});
    }
    [[gnu::always_inline]] void final_state(const SearchResult& r) {
        write_report_then_console(out_, FMT_FINAL_STATE, {r.TFIN, r.PTFIN, r.PVFIN, r.PAFIN});
    }

private:
    LineSink& out_;
};

}  // namespace vaultmix
