// Inverse distribution functions and the random draws of each distribution.
#include "sweep/distributions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sweep/random.hpp"

namespace vaultmix::sweep {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Horner's rule on the eight coefficients c[0] + c[1] x + ... + c[7] x^7.
double poly7(const double (&c)[8], double x) {
    double y = c[7];
    for (int k = 6; k >= 0; --k) y = y * x + c[k];
    return y;
}

// AS241's rational approximations: the centre |p - 1/2| <= 0.425, then the
// tails by r = sqrt(-log(min(p, 1 - p))) up to 5 and beyond.
constexpr double CENTRE_NUM[8] = {3.3871328727963666080e0, 1.3314166789178437745e2, 1.9715909503065514427e3,
                                  1.3731693765509461125e4, 4.5921953931549871457e4, 6.7265770927008700853e4,
                                  3.3430575583588128105e4, 2.5090809287301226727e3};
constexpr double CENTRE_DEN[8] = {1.0, 4.2313330701600911252e1, 6.8718700749205790830e2, 5.3941960214247511077e3,
                                  2.1213794301586595867e4, 3.9307895800092710610e4, 2.8729085735721942674e4,
                                  5.2264952788528545610e3};
constexpr double NEAR_NUM[8] = {1.42343711074968357734e0, 4.63033784615654529590e0, 5.76949722146069140550e0,
                                3.64784832476320460504e0, 1.27045825245236838258e0, 2.41780725177450611770e-1,
                                2.27238449892691845833e-2, 7.74545014278341407640e-4};
constexpr double NEAR_DEN[8] = {1.0, 2.05319162663775882187e0, 1.67638483018380384940e0, 6.89767334985100004550e-1,
                                1.48103976427480074590e-1, 1.51986665636164571966e-2, 5.47593808499534494600e-4,
                                1.05075007164441684324e-9};
constexpr double FAR_NUM[8] = {6.65790464350110377720e0, 5.46378491116411436990e0, 1.78482653991729133580e0,
                               2.96560571828504891230e-1, 2.65321895265761230930e-2, 1.24266094738807843860e-3,
                               2.71155556874348757815e-5, 2.01033439929228813265e-7};
constexpr double FAR_DEN[8] = {1.0, 5.99832206555887937690e-1, 1.36929880922735805310e-1, 1.48753612908506148525e-2,
                               7.86869131145613259100e-4, 1.84631831751005468180e-5, 1.42151175831644588870e-7,
                               2.04426310338993978564e-15};

double clamp_normal(double z) { return std::clamp(z, -LARGEST_NORMAL, LARGEST_NORMAL); }

// The lognormal's value at standard normal variate z.
double lognormal_at(const Draw& d, double z) { return std::exp(std::log(d.a) + std::log(d.b) * z); }

// The triangular distribution's inverse on [a, b] with mode c (each
// product under its own root, so that no product leaves the doubles).
double triangular_quantile(const Draw& d, double u) {
    const double span = d.b - d.a;
    const double x = u * span < d.c - d.a ? d.a + std::sqrt(u * span) * std::sqrt(d.c - d.a)
                                          : d.b - std::sqrt((1.0 - u) * span) * std::sqrt(d.b - d.c);
    return std::clamp(x, d.a, d.b);
}

// The normal (mean a, SD b) cut to (c, d): the quantile of the cut
// probability, taken on the side of the mean where the interval's
// probabilities keep their digits (the upper tail by symmetry).
double truncnormal_quantile(const Draw& d, double u) {
    const double lo = (d.c - d.a) / d.b, hi = (d.d - d.a) / d.b;
    double z;
    if (lo > 0.0) {
        const double p_hi = normal_cdf(-lo), p_lo = normal_cdf(-hi);
        z = -normal_quantile(p_lo + (1.0 - u) * (p_hi - p_lo));
    } else {
        const double p_lo = normal_cdf(lo), p_hi = normal_cdf(hi);
        z = normal_quantile(p_lo + u * (p_hi - p_lo));
    }
    const double x = d.a + d.b * z;
    return std::clamp(x, std::nextafter(d.c, INF), std::nextafter(d.d, -INF));
}

double choice_at(const Draw& d, double u) {
    const std::size_t n = d.choices.size();
    return d.choices[std::min(n - 1, static_cast<std::size_t>(u * static_cast<double>(n)))];
}

// a + (b - a) u for u in [0, 1), inside [a, b] whatever the rounding; a
// span beyond the largest double weighs the ends instead, so the draw stays
// finite.
double uniform_between(double a, double b, double u) {
    const double span = b - a;
    const double x = std::isfinite(span) ? a + span * u : a * (1.0 - u) + b * u;
    return std::clamp(x, a, b);
}

}  // namespace

double normal_quantile(double p) {
    if (!(p > 0.0)) return p == 0.0 ? -INF : std::numeric_limits<double>::quiet_NaN();
    if (!(p < 1.0)) return p == 1.0 ? INF : std::numeric_limits<double>::quiet_NaN();
    const double q = p - 0.5;
    if (std::fabs(q) <= 0.425) {
        const double r = 0.180625 - q * q;
        return q * poly7(CENTRE_NUM, r) / poly7(CENTRE_DEN, r);
    }
    double r = std::sqrt(-std::log(q < 0.0 ? p : 1.0 - p));
    const double x = r <= 5.0 ? (r -= 1.6, poly7(NEAR_NUM, r) / poly7(NEAR_DEN, r))
                              : (r -= 5.0, poly7(FAR_NUM, r) / poly7(FAR_DEN, r));
    return q < 0.0 ? -x : x;
}

double normal_cdf(double x) { return 0.5 * std::erfc(-x * 0.70710678118654752440); }

double draw_quantile(const Draw& d, double u) {
    switch (d.kind) {
    case Draw::Kind::uniform: return uniform_between(d.a, d.b, u);
    case Draw::Kind::normal: return d.a + d.b * clamp_normal(normal_quantile(u));
    case Draw::Kind::lognormal: return lognormal_at(d, clamp_normal(normal_quantile(u)));
    case Draw::Kind::triangular: return triangular_quantile(d, u);
    case Draw::Kind::truncnormal: return truncnormal_quantile(d, u);
    case Draw::Kind::choice: return choice_at(d, u);
    }
    return d.a;
}

double open_uniform01(std::mt19937_64& g) {
    return (static_cast<double>(g() >> 11) + 0.5) * 0x1.0p-53;
}

double random_draw(const Draw& d, std::mt19937_64& g) {
    switch (d.kind) {
    case Draw::Kind::uniform: return uniform_between(d.a, d.b, uniform01(g));
    case Draw::Kind::normal: return d.a + d.b * standard_normal(g);
    case Draw::Kind::lognormal: return lognormal_at(d, standard_normal(g));
    case Draw::Kind::choice: return choice_at(d, uniform01(g));
    default: return draw_quantile(d, open_uniform01(g));
    }
}

void draw_reach(const Draw& d, double& low, double& high) {
    switch (d.kind) {
    case Draw::Kind::normal:
        // The same operations as a draw at -+LARGEST_NORMAL: the same rounding.
        low = d.a + d.b * -LARGEST_NORMAL;
        high = d.a + d.b * LARGEST_NORMAL;
        return;
    case Draw::Kind::lognormal:
        low = lognormal_at(d, -LARGEST_NORMAL);
        high = lognormal_at(d, LARGEST_NORMAL);
        return;
    case Draw::Kind::truncnormal:
        low = std::nextafter(d.c, INF);
        high = std::nextafter(d.d, -INF);
        return;
    case Draw::Kind::choice:
        low = *std::min_element(d.choices.begin(), d.choices.end());
        high = *std::max_element(d.choices.begin(), d.choices.end());
        return;
    default:  // uniform, triangular: [a, b]
        low = d.a;
        high = d.b;
    }
}

bool is_distribution(std::string_view text) {
    for (const std::string_view name : {"uniform:", "normal:", "triangular:", "lognormal:", "truncnormal:", "choice:"}) {
        if (text.starts_with(name)) return true;
    }
    return false;
}

}  // namespace vaultmix::sweep
