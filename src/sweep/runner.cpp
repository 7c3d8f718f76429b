#include "sweep/runner.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <new>
#include <pthread.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "sweep/case_run.hpp"
#include "sweep/plot.hpp"
#include "run/system_calls.hpp"

namespace vaultmix::sweep {
namespace {

void compute_block(const Study& study, const RunSettings& s, const std::string& row_end_text, Block& b) {
    b.csv.clear();
    b.plot.clear();
    b.summary.clear();
    b.notes.clear();
    std::fill(std::begin(b.solutions), std::end(b.solutions), 0);
    b.model_runs = 0;
    if (s.each_case) {
        for (std::uint64_t i = b.first; i < b.first + b.count; ++i) s.each_case(i, study.case_values(i), s, row_end_text, b);
        return;
    }
    RowWriter rows;
    ReleaseVerdict release;
    for (std::uint64_t i = b.first; i < b.first + b.count; ++i) {
        const DeckValues d = study.case_values(i);
        const CaseResult r = run_case(d, s.properties, release);
        rows.append(b.csv, d, r, i, row_end_text);
        b.summary.add(s.summary, i, d, r.search.end, r.physical,
                      {r.search.TFIN, r.search.PTFIN, r.search.PVFIN, r.search.PAFIN}, r.at_switch, r.slips);
        if (s.plot != nullptr) {
            b.plot.push_back(plot_point(*s.plot, d, r.search.end, r.search.TFIN, r.search.PTFIN, r.physical));
        }
    }
}

// The blocks computed by the workers, handed over in order through a window
// of slots: a worker claims the next block only while its slot is free.
class BlockWindow {
public:
    BlockWindow(std::uint64_t blocks, std::uint64_t window) : blocks_(blocks), slots_(window) {}

    // The next block to compute; false when none is left.
    // A freed slot wakes one waiting worker; the last claim wakes them all
    // to end, so that many threads do not crowd the lock on every block.
    bool claim(std::uint64_t& k) {
        std::unique_lock lock(m_);
        freed_.wait(lock, [&] { return claimed_ >= blocks_ || claimed_ < delivered_ + slots_.size(); });
        if (claimed_ >= blocks_) {
            return false;
        }
        k = claimed_++;
        if (claimed_ == blocks_) {
            lock.unlock();
            freed_.notify_all();
        }
        return true;
    }

    // Puts block k into its slot, taking the slot's old buffer in exchange.
    void put(std::uint64_t k, Block& computed) {
        {
            std::lock_guard lock(m_);
            Slot& slot = slots_[k % slots_.size()];
            std::swap(slot.block, computed);
            slot.ready = true;
            slot.lost = false;
        }
        filled_.notify_one();
    }

    // A worker could not compute block k (no memory for it) and ends: the
    // block is the caller's to compute, and so is every block no worker is
    // left to claim.
    void lose(std::uint64_t k) {
        {
            std::lock_guard lock(m_);
            Slot& slot = slots_[k % slots_.size()];
            slot.ready = true;
            slot.lost = true;
            --workers_;
        }
        filled_.notify_one();
    }

    // Waits for block k: the slot's block, the caller's until release(k),
    // or nullptr when the caller must compute block k itself.
    Block* take(std::uint64_t k) {
        Slot& slot = slots_[k % slots_.size()];
        std::unique_lock lock(m_);
        filled_.wait(lock, [&] { return slot.ready || (workers_ == 0 && claimed_ <= k); });
        if (!slot.ready) {
            claimed_ = k + 1;  // no worker left to claim it
            return nullptr;
        }
        return slot.lost ? nullptr : &slot.block;
    }

    // No block is claimed from here on: the workers end after the one each
    // computes.
    void stop() {
        {
            std::lock_guard lock(m_);
            claimed_ = blocks_;
        }
        freed_.notify_all();
    }

    void set_workers(std::uint64_t n) {
        std::lock_guard lock(m_);
        workers_ = n;
    }

    void release(std::uint64_t k) {
        {
            std::lock_guard lock(m_);
            slots_[k % slots_.size()].ready = false;
            slots_[k % slots_.size()].lost = false;
            ++delivered_;
        }
        freed_.notify_one();
    }

private:
    struct Slot {
        Block block;
        bool ready = false;
        bool lost = false;  // its worker could not compute it
    };
    std::uint64_t blocks_;
    std::vector<Slot> slots_;
    std::mutex m_;
    std::condition_variable filled_, freed_;
    std::uint64_t claimed_ = 0;    // blocks handed to workers
    std::uint64_t delivered_ = 0;  // blocks passed on
    std::uint64_t workers_ = 0;    // workers still claiming blocks
};

}  // namespace

std::uint64_t blocks_alive(unsigned threads) { return 5ull * std::max(1u, threads); }

std::uint64_t block_size(std::uint64_t total, unsigned threads) {
    threads = std::max(1u, threads);
    const std::uint64_t most = std::clamp<std::uint64_t>(PENDING_BYTES / CASE_BYTES / blocks_alive(threads), 1, 2048);
    return std::clamp<std::uint64_t>(total / (threads * 8ull), 1, most);
}

namespace {

// The most the study's buffers can take (the pending rows bounded by
// PENDING_BYTES, the output buffer), for telling whether a limit on the
// address space is tight.
constexpr std::size_t ROOM_FOR_THE_STUDY = 2 * PENDING_BYTES;

// The stack a thread gets by default: the soft stack limit, 8 MiB where it
// is unlimited.
std::uint64_t thread_stack_size() {
    rlimit stack{};
    if (sys::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY) {
        return stack.rlim_cur;
    }
    return std::uint64_t{8} << 20;
}

// The address space the process has mapped now (/proc/self/statm), or 0
// when it cannot be told.
std::uint64_t address_space_used() {
    std::FILE* f = std::fopen("/proc/self/statm", "re");
    if (f == nullptr) return 0;
    unsigned long long pages = 0;
    const bool read = std::fscanf(f, "%llu", &pages) == 1;
    std::fclose(f);
    return read ? pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// Whether `count` threads, each with its stack and a malloc arena of its own
// (64 MiB of address space set aside), could crowd a limit on the address
// space: well short of half of it is left for the rest.
bool address_space_is_tight(unsigned count) {
    rlimit space{};
    if (sys::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) {
        return false;
    }
    constexpr std::uint64_t ARENA = std::uint64_t{64} << 20;
    const std::uint64_t need = (std::uint64_t{count} + 1) * (thread_stack_size() + ARENA) + ROOM_FOR_THE_STUDY;
    return space.rlim_cur / 2 < need;
}

// How many of `count` workers a limit on the address space leaves room
// for: their stacks (the arena is shared where it is tight) beside the
// `room` the study holds at most; `count` without a limit.
unsigned workers_with_room(unsigned count, std::uint64_t room) {
    rlimit space{};
    if (sys::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) {
        return count;
    }
    const std::uint64_t used = address_space_used();
    const std::uint64_t each = thread_stack_size() + (std::uint64_t{1} << 20);  // and its guard, TLS and record
    unsigned n = count;
    while (n > 0 && used + room + n * each > space.rlim_cur) {
        n = n > 64 ? n / 2 : n - 1;
    }
    return n;
}

// The most the study holds at once for `total` cases on `threads` threads
// asked (the window's layout follows the count asked, whatever number
// start): the blocks alive at CASE_BYTES a case, the output's buffer and a
// Monte Carlo summary's kept figures, sample and the room its ranking
// takes at the end, with room for the rest of the run.
std::uint64_t study_bytes(const RunSettings& s, std::uint64_t total, unsigned threads) {
    constexpr std::uint64_t OUTPUT_AND_THE_REST = std::uint64_t{8} << 20;
    const std::uint64_t blocks = blocks_alive(threads) * block_size(total, threads) * CASE_BYTES;
    if (!s.summary.monte_carlo) return blocks + OUTPUT_AND_THE_REST;
    const std::uint64_t ranked = std::min(total, MAX_RANKED_CASES) *
                                 (8 * (s.summary.varied.size() + 2) + RANKING_BYTES_PER_CASE);
    return blocks + OUTPUT_AND_THE_REST + total * SUMMARY_BYTES_PER_CASE + ranked;
}

// Starts up to `count` workers with the process's signals held back; stops
// at the first the system refuses, or where a limit on the address space
// leaves no room for more, with the reason in `why` (nullptr when all
// started). The study's room, `room_size` bytes, is kept free while they
// start and given back before the call returns, so a worker that waits
// for the caller's word before it allocates finds it. Where the address space is tight, the workers share the main malloc
// arena: a worker whose own arena could not be had would find no memory at
// its first row.
std::vector<std::thread> start_workers(unsigned count, const std::function<void()>& work, std::size_t room_size,
                                       const char*& why) {
    why = nullptr;
    if (address_space_is_tight(count)) {
        ::mallopt(M_ARENA_MAX, 1);
    }
    const unsigned room_for = workers_with_room(count, room_size);
    void* const room = sys::mmap(nullptr, room_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    sigset_t all, saved;
    sigfillset(&all);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
        sigdelset(&all, fault);
    }
    ::pthread_sigmask(SIG_BLOCK, &all, &saved);
    std::vector<std::thread> pool;
    // The reasons are static texts: nothing here may need memory once the
    // first worker runs.
    try {
        pool.reserve(count);
        for (unsigned t = 0; t < room_for; ++t) {
            pool.emplace_back(work);
        }
        if (room_for < count) why = "the address-space limit leaves room for no more";
    } catch (const std::system_error& e) {
        why = std::strerror(e.code().value());
    } catch (const std::bad_alloc&) {  // a thread's own record could not be had
        why = std::strerror(ENOMEM);
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (room != MAP_FAILED) sys::munmap(room, room_size);
    return pool;
}

// Calls `first`, then passes blocks 0 to `blocks` - 1 to `deliver` in
// order, computing those no worker computed, then waits for the workers. A
// failure here (no memory) stops them first, then goes on to the caller.
void deliver_in_order(BlockWindow& window, std::uint64_t blocks,
                      const std::function<void(std::uint64_t, Block&)>& compute,
                      const std::function<void(const Block&)>& deliver, std::vector<std::thread>& pool,
                      const std::function<void()>& first) {
    try {
        first();
        Block own;  // for the blocks this thread computes
        for (std::uint64_t k = 0; k < blocks; ++k) {
            Block* b = window.take(k);
            if (b == nullptr) {
                compute(k, own);
                b = &own;
            }
            deliver(*b);
            window.release(k);
        }
    } catch (...) {
        window.stop();
        for (std::thread& t : pool) t.join();
        throw;
    }
    for (std::thread& t : pool) {
        t.join();
    }
}

}  // namespace

void run_cases(const Study& study, const RunSettings& s,
               const std::function<void(const Block&)>& deliver,
               const std::function<void(unsigned, const char*)>& started) {
    const std::uint64_t total = s.last - s.first;
    if (total == 0) {
        return;
    }
    const unsigned threads = std::max(1u, s.threads);
    const std::uint64_t size = block_size(total, threads);
    const std::uint64_t blocks = (total + size - 1) / size;
    BlockWindow window(blocks, blocks_alive(threads) - threads);
    const std::string row_end_text = row_end(study, s.properties);

    auto compute = [&](std::uint64_t k, Block& b) {
        b.first = s.first + k * size;
        b.count = std::min(size, s.last - b.first);
        compute_block(study, s, row_end_text, b);
    };
    const char* why = nullptr;
    // The workers take no memory before all are started and the room kept
    // free for the study is given back. A worker that finds no memory for
    // a block hands it back and ends; this thread computes it, and every
    // block once no worker is left.
    std::atomic<bool> go{false};
    std::vector<std::thread> pool = start_workers(threads, [&] {
        go.wait(false);
        Block local;
        for (std::uint64_t k; window.claim(k);) {
            try {
                compute(k, local);
            } catch (const std::bad_alloc&) {
                local = Block{};
                window.lose(k);
                return;
            }
            window.put(k, local);
        }
    }, study_bytes(s, total, threads), why);
    window.set_workers(pool.size());
    go.store(true);
    go.notify_all();
    deliver_in_order(window, blocks, compute, deliver, pool, [&] {
        if (started) started(static_cast<unsigned>(pool.size()), why);
    });
}

}  // namespace vaultmix::sweep
