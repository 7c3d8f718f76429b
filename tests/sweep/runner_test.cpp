// The runner when memory runs out: a worker that cannot compute its block
// hands it back and ends, the calling thread computes that block and every
// block no worker is left to claim, and a failure on the calling thread
// stops and joins the workers before it goes on to the caller.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <new>
#include <string>
#include <thread>

#include "e2e/run_helpers.hpp"
#include "sweep/runner.hpp"

namespace vaultmix::sweep {
namespace {

// A grid study of `cases` cases whose rows are "index\n", made by a hook
// that throws std::bad_alloc on a worker thread wherever `fails` says.
struct FailingStudy {
    Study study;
    RunSettings settings;
    std::thread::id caller;  // the thread that calls run_cases, which never fails

    FailingStudy(std::uint64_t cases, unsigned threads, std::function<bool(std::uint64_t)> fails) {
        GridAxis axis;
        axis.variable = 4;
        EXPECT_EQ(parse_grid_values("1:1000:" + std::to_string(cases), axis), "");
        study.axes.push_back(axis);
        settings.last = cases;
        settings.threads = threads;
        settings.summary = summary_shape(study);
        settings.each_case = [this, fails](std::uint64_t i, const DeckValues&, const RunSettings&, const std::string&,
                                           Block& b) {
            if (std::this_thread::get_id() != caller && fails(i)) throw std::bad_alloc();
            b.csv += std::to_string(i) + "\n";
        };
    }

    // The rows as delivered, after checking that the blocks come in order.
    // A run that has not ended within the tests' wait bound ends the test
    // binary with a message rather than hanging it.
    std::string run(std::function<void(const Block&)> also = {}) {
        std::string rows;
        std::uint64_t next = 0;
        auto ended = std::async(std::launch::async, [&] {
            caller = std::this_thread::get_id();  // the thread that calls run_cases
            run_cases(study, settings, [&](const Block& b) {
                EXPECT_EQ(b.first, next);
                next = b.first + b.count;
                rows += b.csv;
                if (also) also(b);
            });
        });
        if (ended.wait_for(std::chrono::seconds(testing::WAIT_BOUND_SECONDS)) != std::future_status::ready) {
            std::fprintf(stderr, "run_cases did not end within %d s: the runner hangs\n", testing::WAIT_BOUND_SECONDS);
            std::_Exit(1);
        }
        ended.get();  // a failure of the run goes on to the test
        return rows;
    }
};

std::string expected_rows(std::uint64_t cases) {
    std::string rows;
    for (std::uint64_t i = 0; i < cases; ++i) rows += std::to_string(i) + "\n";
    return rows;
}

TEST(RunnerMemory, BlocksAWorkerCouldNotComputeAreComputedByTheCaller) {
    const struct {
        const char* what;
        unsigned threads;
        std::function<bool(std::uint64_t)> fails;
    } cases[] = {
        {"one block lost, the other workers go on", 4, [](std::uint64_t i) { return i == 1000; }},
        {"every fifth case fails on every worker", 4, [](std::uint64_t i) { return i % 5 == 3; }},
        {"every worker fails at once: the caller runs the study alone", 8, [](std::uint64_t) { return true; }},
        {"the last case lost", 2, [](std::uint64_t i) { return i == 4999; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FailingStudy s(5000, c.threads, c.fails);
        EXPECT_EQ(s.run(), expected_rows(5000));
    }
}

TEST(RunnerMemory, FailureOnTheCallerStopsTheWorkersFirst) {
    FailingStudy s(20000, 4, [](std::uint64_t) { return false; });
    int delivered = 0;
    EXPECT_THROW(s.run([&](const Block&) {
        if (++delivered == 3) throw std::bad_alloc();
    }), std::bad_alloc);
    EXPECT_EQ(delivered, 3);
}

}  // namespace
}  // namespace vaultmix::sweep
