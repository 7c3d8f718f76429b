#include "sweep/summary.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vaultmix::sweep {
namespace {

std::string number(double x) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

double median_of_sorted(const std::vector<double>& v) {
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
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

std::string summary_text(Tally& t) {
    std::string s = "vaultmix-sweep: " + std::to_string(t.cases) + " cases: " +
                    std::to_string(t.PTFIN.size()) + " converged, " + std::to_string(t.no_root) +
                    " no_root, " + std::to_string(t.not_converged) + " not_converged, " +
                    std::to_string(t.outside) + " outside the model\n";
    const std::uint64_t n = t.PTFIN.size();
    if (n == 0) {
        return s + "vaultmix-sweep: no converged case: no spread and no 95/95 bound\n";
    }
    std::sort(t.TFIN.begin(), t.TFIN.end());
    std::sort(t.PTFIN.begin(), t.PTFIN.end());
    s += "vaultmix-sweep: TFIN min " + number(t.TFIN.front()) + " median " +
         number(median_of_sorted(t.TFIN)) + " max " + number(t.TFIN.back()) + " degrees C\n";
    s += "vaultmix-sweep: PTFIN min " + number(t.PTFIN.front()) + " median " +
         number(median_of_sorted(t.PTFIN)) + " max " + number(t.PTFIN.back()) + " Pa\n";
    const std::uint64_t r = wilks_rank(n);
    if (r == 0) {
        s += "vaultmix-sweep: 95/95 upper bound of PTFIN cannot be given: " + std::to_string(n) +
             " converged cases, Wilks' one-sided bound needs at least 59\n";
    } else {
        s += "vaultmix-sweep: 95/95 upper bound of PTFIN " + number(t.PTFIN[n - r]) + " Pa (the " +
             ordinal(r) + " largest of " + std::to_string(n) + " converged cases, Wilks)\n";
    }
    return s;
}

}  // namespace vaultmix::sweep
