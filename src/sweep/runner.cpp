#include "sweep/runner.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <csignal>
#include <mutex>
#include <new>
#include <pthread.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <system_error>
#include <thread>

#include "sweep/case_run.hpp"
#include "sweep/plot.hpp"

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
    for (std::uint64_t i = b.first; i < b.first + b.count; ++i) {
        const DeckValues d = study.case_values(i);
        const CaseResult r = run_case(d, s.properties);
        rows.append(b.csv, d, r, i, row_end_text);
        b.summary.add(s.summary, i, d, r.search.end, r.physical, r.search.TFIN, r.search.PTFIN, r.at_switch);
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
        freed_.notify_one();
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

std::uint64_t blocks_alive(unsigned threads) { return 5ull * std::max(1u, threads); }

std::uint64_t block_size(std::uint64_t total, unsigned threads) {
    threads = std::max(1u, threads);
    const std::uint64_t most = std::clamp<std::uint64_t>(PENDING_BYTES / CASE_BYTES / blocks_alive(threads), 1, 2048);
    return std::clamp<std::uint64_t>(total / (threads * 8ull), 1, most);
}

namespace {

// Address space kept free while the workers are started: when the system
// refuses a thread for want of it (ulimit -v), the stacks have taken the
// rest, and the study's buffers (the pending rows bounded by PENDING_BYTES,
// the output buffer) still need room.
constexpr std::size_t ROOM_FOR_THE_STUDY = 2 * PENDING_BYTES;

// Whether `count` threads, each with its stack and a malloc arena of its own
// (64 MiB of address space set aside), could crowd a limit on the address
// space: well short of half of it is left for the rest.
bool address_space_is_tight(unsigned count) {
    rlimit space{}, stack{};
    if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) {
        return false;
    }
    std::uint64_t stack_size = std::uint64_t{8} << 20;  // the threads' default where it is unlimited
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY) {
        stack_size = stack.rlim_cur;
    }
    constexpr std::uint64_t ARENA = std::uint64_t{64} << 20;
    const std::uint64_t need = (std::uint64_t{count} + 1) * (stack_size + ARENA) + ROOM_FOR_THE_STUDY;
    return space.rlim_cur / 2 < need;
}

// Starts up to `count` workers with the process's signals held back; stops
// at the first the system refuses, with its reason in `why` (nullptr when
// all started). The room kept free is given back before the call returns,
// so a worker that waits for the caller's word before it allocates finds
// it. Where the address space is tight, the workers share the main malloc
// arena: a worker whose own arena could not be had would find no memory at
// its first row.
std::vector<std::thread> start_workers(unsigned count, const std::function<void()>& work, const char*& why) {
    why = nullptr;
    if (address_space_is_tight(count)) {
        ::mallopt(M_ARENA_MAX, 1);
    }
    void* const room = ::mmap(nullptr, ROOM_FOR_THE_STUDY, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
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
        for (unsigned t = 0; t < count; ++t) {
            pool.emplace_back(work);
        }
    } catch (const std::system_error& e) {
        why = std::strerror(e.code().value());
    } catch (const std::bad_alloc&) {  // a thread's own record could not be had
        why = std::strerror(ENOMEM);
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (room != MAP_FAILED) ::munmap(room, ROOM_FOR_THE_STUDY);
    return pool;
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
    // free for the study is given back.
    std::atomic<bool> go{false};
    std::vector<std::thread> pool = start_workers(threads, [&] {
        go.wait(false);
        Block local;
        for (std::uint64_t k; window.claim(k);) {
            compute(k, local);
            window.put(k, local);
        }
    }, why);
    go.store(true);
    go.notify_all();
    if (started) started(static_cast<unsigned>(pool.size()), why);
    if (pool.empty()) {
        Block b;  // no worker: this thread computes each block itself
        for (std::uint64_t k = 0; k < blocks; ++k) {
            compute(k, b);
            deliver(b);
        }
        return;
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
