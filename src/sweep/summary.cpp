#include "sweep/summary.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace vaultmix::sweep {
namespace {

std::string number(double x) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

std::string ordinal(std::uint64_t r) {
    const char* suffix = "th";
    if (r % 100 < 11 || r % 100 > 13) {
        if (r % 10 == 1) suffix = "st";
        if (r % 10 == 2) suffix = "nd";
        if (r % 10 == 3) suffix = "rd";
    }
    return std::to_string(r) + suffix;
}

std::string cases_text(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " case" : " cases"); }

// Keeps the `capacity` values that come first in `before` order in a heap
// whose front is the last of them.
template <class Before>
void keep(std::vector<double>& heap, std::uint64_t capacity, double x, Before before) {
    if (heap.size() < capacity) {
        heap.push_back(x);
        std::push_heap(heap.begin(), heap.end(), before);
    } else if (capacity != 0 && before(x, heap.front())) {
        std::pop_heap(heap.begin(), heap.end(), before);
        heap.back() = x;
        std::push_heap(heap.begin(), heap.end(), before);
    }
}

// The median of n values whose smallest n/2 + 1 (at least) are in `low`.
double median(std::vector<double>& low, std::uint64_t n) {
    std::sort(low.begin(), low.end());
    return n % 2 == 1 ? low[n / 2] : 0.5 * (low[n / 2 - 1] + low[n / 2]);
}

}  // namespace

std::uint64_t wilks_rank(std::uint64_t n, double coverage, double confidence) {
    // Samples above the quantile are binomial(n, 1 - coverage); the r-th
    // largest bounds the quantile when at least r lie above it:
    // 1 - sum_{j<r} C(n,j) p^j q^(n-j) >= confidence. Terms in logarithms.
    const double p = 1.0 - coverage;
    const double log_p = std::log(p), log_q = std::log(coverage);
    const double nd = static_cast<double>(n);
    double log_term = nd * log_q;  // j = 0
    double below = 0.0;            // P(fewer than r above), for r = j + 1 after adding term j
    std::uint64_t rank = 0;
    for (std::uint64_t j = 0; j < n; ++j) {
        if (j > 0) {
            const double jd = static_cast<double>(j);
            log_term += std::log((nd - jd + 1.0) / jd) + log_p - log_q;
        }
        below += std::exp(log_term);
        if (1.0 - below >= confidence) {
            rank = j + 1;
        } else {
            break;
        }
    }
    return rank;
}

Tally::Tally(std::uint64_t cases)
    : cases_(cases), low_capacity_(cases / 2 + 1), top_capacity_(wilks_rank(cases)) {}

void Tally::add_in_model(double TFIN, double PTFIN) {
    if (in_model_ == 0) {
        TFIN_min_ = TFIN_max_ = TFIN;
        PTFIN_min_ = PTFIN_max_ = PTFIN;
    }
    ++in_model_;
    TFIN_min_ = std::min(TFIN_min_, TFIN);
    TFIN_max_ = std::max(TFIN_max_, TFIN);
    PTFIN_min_ = std::min(PTFIN_min_, PTFIN);
    PTFIN_max_ = std::max(PTFIN_max_, PTFIN);
    keep(TFIN_low_, low_capacity_, TFIN, std::less<double>());
    keep(PTFIN_low_, low_capacity_, PTFIN, std::less<double>());
    keep(PTFIN_top_, top_capacity_, PTFIN, std::greater<double>());
}

std::string Tally::text() {
    const std::uint64_t converged = cases_ - no_root - not_converged;
    std::string s = "vaultmix-sweep: " + cases_text(cases_) + ": " + std::to_string(converged) +
                    " converged, " + std::to_string(no_root) + " no_root, " +
                    std::to_string(not_converged) + " not_converged, " + std::to_string(outside) +
                    " outside the model\n";
    const std::uint64_t n = in_model_;
    if (n == 0) {
        s += "vaultmix-sweep: no converged case inside the model: no spread of TFIN and PTFIN\n";
    } else {
        const std::string over = " over the " + std::to_string(n) + " converged " +
                                 (n == 1 ? "case" : "cases") + " inside the model: min ";
        s += "vaultmix-sweep: TFIN" + over + number(TFIN_min_) + " median " +
             number(median(TFIN_low_, n)) + " max " + number(TFIN_max_) + " degrees C\n";
        s += "vaultmix-sweep: PTFIN" + over + number(PTFIN_min_) + " median " +
             number(median(PTFIN_low_, n)) + " max " + number(PTFIN_max_) + " Pa\n";
    }
    // Wilks' statistic ranks all cases: one without a final pressure inside
    // the model may lie above any quantile, so it ranks above every value.
    const std::uint64_t r = top_capacity_;
    const std::uint64_t above = cases_ - n;
    const std::string head = "vaultmix-sweep: 95/95 upper bound of PTFIN ";
    if (r == 0) {
        s += head + "cannot be given: " + cases_text(cases_) +
             ", Wilks' one-sided bound needs at least 59\n";
    } else if (above >= r) {
        s += head + "cannot be given: it is the " + ordinal(r) + " largest of " + cases_text(cases_) +
             ", and " + std::to_string(above) + " of them (" + std::to_string(no_root) + " no_root, " +
             std::to_string(not_converged) + " not_converged, " + std::to_string(converged_outside) +
             " converged outside the model) have no final pressure inside the model, which counts"
             " above every converged value\n";
    } else {
        std::sort(PTFIN_top_.begin(), PTFIN_top_.end(), std::greater<double>());
        s += head + number(PTFIN_top_[r - above - 1]) + " Pa (the " + ordinal(r) + " largest of " +
             cases_text(cases_) + ", Wilks";
        if (above != 0) {
            s += "; the " + std::to_string(above) +
                 " without a final pressure inside the model counted above every converged value";
        }
        s += ")\n";
    }
    return s;
}

}  // namespace vaultmix::sweep
