#include "sweep/runner.hpp"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sweep/case_run.hpp"

namespace vaultmix::sweep {
namespace {

void append_plot_number(std::string& out, double x) {
    char buf[32];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

void compute_block(const Study& study, const RunSettings& s, Block& b) {
    b.csv.clear();
    b.plot.clear();
    b.no_root = b.not_converged = b.outside = b.converged_outside = 0;
    b.TFIN.clear();
    b.PTFIN.clear();
    b.notes.clear();
    std::fill(std::begin(b.solutions), std::end(b.solutions), 0);
    b.model_runs = 0;
    if (s.each_case) {
        for (std::uint64_t i = b.first; i < b.first + b.count; ++i) s.each_case(i, study.case_values(i), b);
        return;
    }
    const int x_variable = study.monte_carlo() ? study.draws[0].variable : study.axes[0].variable;
    const std::uint64_t group = study.monte_carlo() ? 0 : study.axes[0].size();
    for (std::uint64_t i = b.first; i < b.first + b.count; ++i) {
        const DeckValues d = study.case_values(i);
        const CaseResult r = run_case(d, s.properties);
        append_row(b.csv, d, r);
        const bool figures = r.search.end != SearchEnd::no_root;
        b.no_root += r.search.end == SearchEnd::no_root;
        b.not_converged += r.search.end == SearchEnd::not_converged;
        b.outside += figures && !r.physical;
        const bool converged = r.search.end == SearchEnd::converged;
        b.converged_outside += converged && !r.physical;
        if (s.keep_figures && converged && r.physical) {
            b.TFIN.push_back(r.search.TFIN);
            b.PTFIN.push_back(r.search.PTFIN);
        }
        if (s.plot_data) {
            if (group != 0 && i % group == 0 && i != s.first) {
                b.plot += "\n\n";
            }
            append_plot_number(b.plot, value_of(d, x_variable));
            if (r.search.end == SearchEnd::converged) {
                b.plot += ' ';
                append_plot_number(b.plot, r.search.PTFIN / 1e6);
                b.plot += ' ';
                append_plot_number(b.plot, r.search.TFIN);
                b.plot += r.physical ? " 0\n" : " 1\n";
            } else {
                b.plot += " NaN NaN 0\n";
            }
        }
    }
}

// The blocks computed by the workers, handed over in order through a window
// of slots: a worker claims the next block only while its slot is free.
class BlockWindow {
public:
    BlockWindow(std::uint64_t blocks, std::uint64_t window) : blocks_(blocks), slots_(window) {}

    // The next block to compute; false when none is left.
    bool claim(std::uint64_t& k) {
        std::unique_lock lock(m_);
        freed_.wait(lock, [&] { return claimed_ >= blocks_ || claimed_ < delivered_ + slots_.size(); });
        if (claimed_ >= blocks_) {
            return false;
        }
        k = claimed_++;
        return true;
    }

    // Puts block k into its slot, taking the slot's old buffer in exchange.
    void put(std::uint64_t k, Block& computed) {
        {
            std::lock_guard lock(m_);
            Slot& slot = slots_[k % slots_.size()];
            std::swap(slot.block, computed);
            slot.ready = true;
        }
        filled_.notify_one();
    }

    // Waits for block k; the slot is the caller's until release(k).
    Block& take(std::uint64_t k) {
        Slot& slot = slots_[k % slots_.size()];
        std::unique_lock lock(m_);
        filled_.wait(lock, [&] { return slot.ready; });
        return slot.block;
    }

    void release(std::uint64_t k) {
        {
            std::lock_guard lock(m_);
            slots_[k % slots_.size()].ready = false;
            ++delivered_;
        }
        freed_.notify_all();
    }

private:
    struct Slot {
        Block block;
        bool ready = false;
    };
    std::uint64_t blocks_;
    std::vector<Slot> slots_;
    std::mutex m_;
    std::condition_variable filled_, freed_;
    std::uint64_t claimed_ = 0;    // blocks handed to workers
    std::uint64_t delivered_ = 0;  // blocks passed on
};

}  // namespace

void run_cases(const Study& study, const RunSettings& s,
               const std::function<void(const Block&)>& deliver) {
    const std::uint64_t total = s.last - s.first;
    if (total == 0) {
        return;
    }
    const unsigned threads = std::max(1u, s.threads);
    // Blocks small enough to spread a short study over every thread and to
    // keep the window small, large enough to make the hand-over cheap.
    const std::uint64_t size = std::clamp<std::uint64_t>(total / (threads * 8ull), 1, 2048);
    const std::uint64_t blocks = (total + size - 1) / size;
    BlockWindow window(blocks, 4ull * threads);

    auto worker = [&] {
        Block local;
        for (std::uint64_t k; window.claim(k);) {
            local.first = s.first + k * size;
            local.count = std::min(size, s.last - local.first);
            compute_block(study, s, local);
            window.put(k, local);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back(worker);
    }
    for (std::uint64_t k = 0; k < blocks; ++k) {
        deliver(window.take(k));
        window.release(k);
    }
    for (std::thread& t : pool) {
        t.join();
    }
}

}  // namespace vaultmix::sweep
