#include "sweep/spearman.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace vaultmix::sweep {

std::vector<double> average_ranks(const std::vector<double>& x) {
    std::vector<std::uint32_t> order(x.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return x[a] < x[b]; });
    std::vector<double> rank(x.size());
    for (std::size_t k = 0; k < order.size();) {
        std::size_t end = k + 1;
        while (end < order.size() && x[order[end]] == x[order[k]]) {
            ++end;
        }
        // Positions k..end-1 hold ranks k+1..end: their mean.
        const double shared = 0.5 * (static_cast<double>(k + 1) + static_cast<double>(end));
        for (std::size_t j = k; j < end; ++j) {
            rank[order[j]] = shared;
        }
        k = end;
    }
    return rank;
}

namespace {

// The correlation of x and y about the means mx and my; NaN when either
// does not vary.
double correlation_about(const std::vector<double>& x, const std::vector<double>& y, double mx, double my) {
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        const double dx = x[k] - mx, dy = y[k] - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    if (sxx == 0.0 || syy == 0.0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
}

}  // namespace

double spearman(const std::vector<double>& x, const std::vector<double>& y) {
    const std::vector<double> rx = average_ranks(x), ry = average_ranks(y);
    // Average ranks always have the mean (n + 1) / 2.
    const double mean = 0.5 * (static_cast<double>(x.size()) + 1.0);
    return correlation_about(rx, ry, mean, mean);
}

double pearson(const std::vector<double>& x, const std::vector<double>& y) {
    const auto constant = [](const std::vector<double>& v) {
        return std::all_of(v.begin(), v.end(), [&](double e) { return e == v.front(); });
    };
    if (x.empty() || constant(x) || constant(y)) return std::numeric_limits<double>::quiet_NaN();
    const double n = static_cast<double>(x.size());
    double mx = 0.0, my = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        mx += x[k];
        my += y[k];
    }
    return correlation_about(x, y, mx / n, my / n);
}

namespace {

using Matrix = std::vector<std::vector<double>>;

// The inverse of the symmetric positive definite `a` by Cholesky's
// factors; false when a pivot falls to rounding (a singular matrix).
bool invert_spd(const Matrix& a, Matrix& inverse) {
    const std::size_t m = a.size();
    Matrix l(m, std::vector<double>(m, 0.0));
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
            double sum = a[i][j];
            for (std::size_t k = 0; k < j; ++k) sum -= l[i][k] * l[j][k];
            if (i != j) {
                l[i][j] = sum / l[j][j];
            } else if (sum <= 1e-12 * a[i][i]) {
                return false;
            } else {
                l[i][i] = std::sqrt(sum);
            }
        }
    }
    inverse.assign(m, std::vector<double>(m, 0.0));
    std::vector<double> z(m);
    for (std::size_t c = 0; c < m; ++c) {
        // L z = e_c, then L^T x = z.
        for (std::size_t i = 0; i < m; ++i) {
            double sum = i == c ? 1.0 : 0.0;
            for (std::size_t k = 0; k < i; ++k) sum -= l[i][k] * z[k];
            z[i] = sum / l[i][i];
        }
        for (std::size_t i = m; i-- > 0;) {
            double sum = z[i];
            for (std::size_t k = i + 1; k < m; ++k) sum -= l[k][i] * inverse[k][c];
            inverse[i][c] = sum / l[i][i];
        }
    }
    return true;
}

// The cross products of the centred columns `columns` of the rows of
// `width` average ranks (mean (n + 1) / 2).
Matrix rank_cross_products(std::span<const double> ranks, std::size_t width, const std::vector<std::size_t>& columns) {
    const std::size_t m = columns.size(), n = ranks.size() / width;
    const double mean = 0.5 * (static_cast<double>(n) + 1.0);
    Matrix c(m, std::vector<double>(m, 0.0));
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
            double sum = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                sum += (ranks[k * width + columns[i]] - mean) * (ranks[k * width + columns[j]] - mean);
            }
            c[i][j] = c[j][i] = sum;
        }
    }
    return c;
}

// Whether column `j` of the rows holds more than one value.
bool varies(std::span<const double> ranks, std::size_t width, std::size_t j) {
    for (std::size_t k = width; k < ranks.size(); k += width) {
        if (ranks[k + j] != ranks[j]) return true;
    }
    return false;
}

}  // namespace

RankRegression rank_regression(std::span<const double> ranks, std::size_t width,
                               std::span<const std::size_t> inputs, std::size_t output) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RankRegression r{std::vector<double>(inputs.size(), nan), std::vector<double>(inputs.size(), nan), nan};
    // The inputs that vary, then the output.
    std::vector<std::size_t> active, columns;
    for (std::size_t j = 0; j < inputs.size(); ++j) {
        if (varies(ranks, width, inputs[j])) {
            active.push_back(j);
            columns.push_back(inputs[j]);
        }
    }
    columns.push_back(output);
    const std::size_t y = active.size();
    if (active.empty() || ranks.size() / width <= y + 1) return r;
    const Matrix c = rank_cross_products(ranks, width, columns);
    if (c[y][y] == 0.0) return r;
    // The inputs' block alone must be regular: an output the inputs explain
    // fully (R^2 = 1, a monotone response to one input) is the commonest
    // study, not a singular one.
    Matrix inputs_block(y, std::vector<double>(y));
    for (std::size_t a = 0; a < y; ++a) {
        for (std::size_t b = 0; b < y; ++b) inputs_block[a][b] = c[a][b];
    }
    Matrix q;
    if (!invert_spd(inputs_block, q)) return r;
    // The regression coefficients b = Q c_xy (Q the inverse of the inputs'
    // cross products); the output's residual sum of squares s; the partial
    // correlation of input j is b_j / sqrt(Q_jj s + b_j^2).
    std::vector<double> coefficient(y, 0.0);
    double explained = 0.0;
    for (std::size_t a = 0; a < y; ++a) {
        for (std::size_t b = 0; b < y; ++b) coefficient[a] += q[a][b] * c[b][y];
        explained += coefficient[a] * c[a][y];
    }
    const double residual = std::max(0.0, c[y][y] - explained);
    for (std::size_t a = 0; a < y; ++a) {
        const double b = coefficient[a];
        r.prcc[active[a]] = std::clamp(b / std::sqrt(q[a][a] * residual + b * b), -1.0, 1.0);
        r.srrc[active[a]] = b * std::sqrt(c[a][a] / c[y][y]);
    }
    r.r2 = std::min(1.0, explained / c[y][y]);
    return r;
}

}  // namespace vaultmix::sweep
