#include "sweep/solver.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vaultmix::sweep {
namespace {

using Function = std::function<double(double)>;

struct Point {
    double x, f;
};

// The first expansion step on a side: a tenth of the distance to a finite
// lower limit (as a ratio), or a tenth of the start's size.
constexpr double FIRST_STEP = 0.1;

// Step k >= 1 of the expansion on side `up`: a distance to the lower limit
// growing by a doubling power of e, or a doubling step without one.
double expansion_point(const RootQuery& q, int k, bool up) {
    const double scale = FIRST_STEP * std::ldexp(1.0, k - 1);
    if (std::isfinite(q.low_limit)) {
        const double r = std::exp(up ? scale : -scale);
        return q.low_limit + (q.start - q.low_limit) * r;
    }
    const double step = std::max(std::fabs(q.start), 1.0) * scale;
    return up ? q.start + step : q.start - step;
}

bool inside(const RootQuery& q, double x) {
    return std::isfinite(x) && x > q.low_limit && x < q.high_limit;
}

Point evaluate(const Function& f, double x, RootResult& r) {
    ++r.evaluations;
    return {x, f(x)};
}

// Whether two defined values bracket a root strictly (neither is zero).
bool opposite(double fa, double fb) {
    return (fa < 0.0 && fb > 0.0) || (fa > 0.0 && fb < 0.0);
}

// Grows the search outward from the start on both sides; stops at the first
// step that shows a sign change. Returns every point evaluated.
std::vector<Point> expand(const Function& f, const RootQuery& q, RootResult& r) {
    std::vector<Point> points{evaluate(f, q.start, r)};
    Point last[2] = {points[0], points[0]};
    bool active[2] = {true, true};
    for (int k = 1; k <= MAX_EXPANSIONS && (active[0] || active[1]); ++k) {
        bool changed = false;
        for (int side = 0; side < 2; ++side) {
            if (!active[side]) continue;
            const double x = expansion_point(q, k, side == 1);
            if (!inside(q, x) || x == last[side].x) {
                active[side] = false;
                continue;
            }
            const Point p = evaluate(f, x, r);
            points.push_back(p);
            // A side ends where the function stops being defined.
            if (std::isnan(p.f) && !std::isnan(last[side].f)) active[side] = false;
            changed = changed || opposite(last[side].f, p.f) || p.f == 0.0;
            last[side] = p;
        }
        if (changed) break;
    }
    return points;
}

// a + (b - a) t for a < b and 0 < t < 1, without overflow: b - a is taken
// in halves (exactly as the whole while it is a double), and a step beyond
// the largest double is taken from the midpoint.
double linear_point(double a, double b, double t) {
    const double half = b * 0.5 - a * 0.5;
    const double step = half * (2.0 * t);
    return std::isfinite(step) ? a + step : (a + half) + half * (2.0 * t - 1.0);
}

// near (far / near)^t for distances 0 < near < far, through logarithms when
// the ratio is beyond the largest double.
double geometric_point(double near, double far, double t) {
    const double ratio = far / near;
    if (std::isfinite(ratio)) return near * std::pow(ratio, t);
    return std::exp(std::log(near) * (1.0 - t) + std::log(far) * t);
}

// Whether [a, b] is scanned in the logarithm of the distance to a finite
// lower limit: when it lies above the limit and spans more than a factor of
// 4 of that distance.
bool geometric_scan(const RootQuery& q, double a, double b) {
    const double L = q.low_limit;
    return std::isfinite(L) && a > L && (b - L) / (a - L) > 4.0;
}

// The interior points of [a, b] at SCAN_INTERVALS equal steps: of the
// logarithm of the distance to the lower limit (geometric_scan), else of the
// value.
void scan(const Function& f, const RootQuery& q, double a, double b, std::vector<Point>& points,
          RootResult& r) {
    const double L = q.low_limit;
    const bool log = geometric_scan(q, a, b);
    for (int i = 1; i < SCAN_INTERVALS; ++i) {
        const double t = static_cast<double>(i) / SCAN_INTERVALS;
        const double x = log ? L + geometric_point(a - L, b - L, t) : linear_point(a, b, t);
        if (x > a && x < b) points.push_back(evaluate(f, x, r));
    }
}

// The scan of a wide bracket by sides of its pivot (the finite lower limit,
// else 0), for when its linear scan sees no root: each side inside the
// limits whose ends lie more than a factor of 4 apart in distance from the
// pivot is scanned at SCAN_INTERVALS equal steps of the logarithm of that
// distance, from the least normal double (or the least step off a pivot
// other than 0) on a side that reaches the pivot; and the start, when it is
// inside the bracket, is taken too, so that where f is defined only in a
// narrow window between those steps the window's edges are refined from it.
// Returns whether it evaluated f anywhere.
bool scan_sides(const Function& f, const RootQuery& q, std::vector<Point>& points, RootResult& r) {
    if (geometric_scan(q, q.low, q.high)) return false;  // scanned so already
    const double pivot = std::isfinite(q.low_limit) ? q.low_limit : 0.0;
    const double least = std::max(std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::epsilon() * std::fabs(pivot));
    const std::size_t before = points.size();
    for (const double side : {-1.0, 1.0}) {
        // Distances from the pivot, never a difference of the bracket's ends.
        const double near = std::max(least, side > 0.0 ? q.low - pivot : pivot - q.high);
        const double far = side > 0.0 ? q.high - pivot : pivot - q.low;
        if (!(far > 4.0 * near)) continue;
        for (int i = near == least ? 0 : 1; i < SCAN_INTERVALS; ++i) {
            const double x = pivot + side * geometric_point(near, far, static_cast<double>(i) / SCAN_INTERVALS);
            if (x > q.low && x < q.high && inside(q, x)) points.push_back(evaluate(f, x, r));
        }
    }
    if (points.size() > before && q.start > q.low && q.start < q.high && inside(q, q.start)) {
        points.push_back(evaluate(f, q.start, r));
    }
    return points.size() > before;
}

// Sorted by x, the brackets of consecutive defined points that hold a sign
// change, and the exact zeros as brackets of one point.
std::vector<std::pair<Point, Point>> candidates(std::vector<Point>& points) {
    std::sort(points.begin(), points.end(), [](const Point& u, const Point& v) { return u.x < v.x; });
    std::vector<std::pair<Point, Point>> found;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // A run of exact zeros (a plateau of roots) counts once.
        if (points[i].f == 0.0 && (i == 0 || points[i - 1].f != 0.0)) found.emplace_back(points[i], points[i]);
        if (i + 1 < points.size() && opposite(points[i].f, points[i + 1].f)) {
            found.emplace_back(points[i], points[i + 1]);
        }
    }
    return found;
}

// Where f stops being defined next to the points, each edge found by
// bisection (of the logarithm for a wide positive span) to 1e-12 relative;
// the points evaluated are added.
void refine_edges(const Function& f, std::vector<Point>& points, RootResult& r) {
    std::sort(points.begin(), points.end(), [](const Point& u, const Point& v) { return u.x < v.x; });
    const std::size_t n = points.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (std::isnan(points[i].f) == std::isnan(points[i + 1].f)) continue;
        double in = points[i].x, out = points[i + 1].x;
        if (std::isnan(points[i].f)) std::swap(in, out);
        while (std::fabs(out - in) > SOLVE_RELATIVE_TOLERANCE * std::fabs(in)) {
            const bool wide = in > 0.0 && out > 0.0 && (in > 2.0 * out || out > 2.0 * in);
            const double mid = wide ? std::sqrt(in) * std::sqrt(out) : in * 0.5 + out * 0.5;
            if (mid == in || mid == out) break;
            const Point p = evaluate(f, mid, r);
            points.push_back(p);
            (std::isnan(p.f) ? out : in) = mid;
        }
    }
}

// The candidates among the points; when there are none, after the edges of
// where f is defined are refined (a root may lie at one).
std::vector<std::pair<Point, Point>> brackets(const Function& f, std::vector<Point>& points, RootResult& r) {
    auto found = candidates(points);
    if (found.empty()) {
        refine_edges(f, points, r);
        found = candidates(points);
    }
    return found;
}

void summarise(const std::vector<Point>& points, RootResult& r) {
    bool any = false;
    for (const Point& p : points) {
        if (std::isnan(p.f)) continue;
        r.searched_low = any ? std::min(r.searched_low, p.x) : p.x;
        r.searched_high = any ? std::max(r.searched_high, p.x) : p.x;
        r.f_min = any ? std::min(r.f_min, p.f) : p.f;
        r.f_max = any ? std::max(r.f_max, p.f) : p.f;
        any = true;
    }
}

}  // namespace

void solve_bracket(const Function& f, double a, double fa, double b, double fb, RootResult& r) {
    r.end = RootEnd::found;
    if (fa == 0.0 || fb == 0.0) {
        r.x = fa == 0.0 ? a : b;
        r.fx = 0.0;
        return;
    }
    double c = a, fc = fa, d = b - a, e = d;
    for (int step = 0; step < MAX_SOLVE_STEPS; ++step) {
        if ((fb > 0.0) == (fc > 0.0)) {
            c = a, fc = fa, d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {  // b is the better end, [b, c] the bracket
            a = b, b = c, c = a;
            fa = fb, fb = fc, fc = fa;
        }
        const double tol = 0.5 * SOLVE_RELATIVE_TOLERANCE * std::max(std::fabs(b), std::fabs(c));
        const double m = 0.5 * (c - b);
        if (fb == 0.0 || std::fabs(c - b) <= 2.0 * tol || std::nextafter(b, c) == c) break;
        bool interpolated = false;
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p, q;
            if (a == c) {  // secant
                p = 2.0 * m * s, q = 1.0 - s;
            } else {  // inverse quadratic
                const double t = fa / fc, u = fb / fc;
                p = s * (2.0 * m * t * (t - u) - (b - a) * (u - 1.0));
                q = (t - 1.0) * (u - 1.0) * (s - 1.0);
            }
            if (p > 0.0) q = -q; else p = -p;
            if (2.0 * p < std::min(3.0 * m * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d, d = p / q;
                interpolated = true;
            }
        }
        if (!interpolated) d = e = m;  // bisection
        a = b, fa = fb;
        double next = std::fabs(d) > tol ? b + d : b + std::copysign(tol, m);
        if (!(next > std::min(b, c) && next < std::max(b, c))) next = b * 0.5 + c * 0.5;
        b = next;
        fb = f(b);
        ++r.evaluations;
        if (std::isnan(fb)) {
            r.end = RootEnd::undefined;
            break;
        }
    }
    r.x = b;
    r.fx = fb;
}

RootResult find_root(const Function& f, const RootQuery& q) {
    RootResult r;
    std::vector<Point> points;
    if (q.bracketed) {
        points = {evaluate(f, q.low, r), evaluate(f, q.high, r)};
        scan(f, q, q.low, q.high, points, r);
    } else {
        points = expand(f, q, r);
        for (const auto& [a, b] : candidates(points)) {
            if (a.x != b.x) scan(f, q, a.x, b.x, points, r);
        }
    }
    auto found = brackets(f, points, r);
    if (found.empty() && q.bracketed && scan_sides(f, q, points, r)) found = brackets(f, points, r);
    summarise(points, r);
    r.roots = static_cast<int>(found.size());
    if (found.empty()) {
        r.end = RootEnd::not_reached;
        return r;
    }
    // The nearest bracket at or below the start and at or above it.
    std::size_t below = found.size(), above = found.size();
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].first.x <= q.start) below = i;
        if (found[i].second.x >= q.start && above == found.size()) above = i;
    }
    RootResult best;
    bool have = false;
    for (const std::size_t i : {below, above}) {
        if (i == found.size() || (have && i == below)) continue;
        RootResult one = r;
        solve_bracket(f, found[i].first.x, found[i].first.f, found[i].second.x, found[i].second.f, one);
        r.evaluations = one.evaluations;
        if (!have || std::fabs(one.x - q.start) < std::fabs(best.x - q.start)) best = one;
        have = true;
    }
    best.evaluations = r.evaluations;
    return best;
}

}  // namespace vaultmix::sweep
