/*
 * Least-squares fitting of a 2D Helmert, affine, projective or cubic polynomial transformation
 * over paired points. Both sides are mapped into a frame of their own centre and spread.
 * `FitSystem` keeps the normal equations as running sums, so `Remove` and `Restore` subtract or
 * add one pair without rebuilding, and `Solve` refreshes the solution and inverse that
 * `ResidualOf` needs. `ResidualOf` returns an empty residual until a `Solve` has succeeded.
 * `SnoopBlunders` and `RejectByLimits` each remove one point per round and re-solve.
 * `NormalCriticalValue` supplies the snooping threshold, and `AffineDeterminantSign` tells whether
 * an affine fit mirrors.
 */
#include "FitStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tarvis {

namespace {

int CoefficientsOf(eKaTrafo2DType kind) {
    return KaTrafo2d::CoefficientCount(kind);
}

// Centre and spread of one side; the projective source is only scaled, as the
// estimator's linearisation fixes the denominator at the source origin.
void Frame(std::vector<FitPair> const& pairs, bool source, bool centred, double& cx, double& cy, double& s) {
    // With no pairs, the frame is the identity: centre 0, spread 1.
    cx = cy = 0.0;
    s = 1.0;
    if (pairs.empty())
        return;
    auto getX = [source](FitPair const& q) { return source ? q.X : q.x; };
    auto getY = [source](FitPair const& q) { return source ? q.Y : q.y; };
    if (centred) {
        for (FitPair const& q : pairs) {
            cx += getX(q);
            cy += getY(q);
        }
        cx /= static_cast<double>(pairs.size());
        cy /= static_cast<double>(pairs.size());
    }
    double spread = 0.0;
    for (FitPair const& q : pairs)
        spread = std::max({spread, std::fabs(getX(q) - cx), std::fabs(getY(q) - cy)});
    // Coincident points give a spread of 0, and infinite coordinates give a non-finite spread.
    // Both keep s = 1, so the division in `Rows` never divides by zero.
    if (spread > 0.0 && std::isfinite(spread))
        s = spread;
}

// The inverse of the symmetric positive definite u x u matrix n by Cholesky
// factors; false when a pivot is not clearly positive.
bool InvertPositiveDefinite(std::vector<double> const& n, int u, std::vector<double>& inverse) {
    auto const U = static_cast<size_t>(u);
    // `l` holds the lower-triangular factor L, with N = L Lᵀ, row-major. Only entries at or below
    // the diagonal are written.
    std::vector<double> l(U * U, 0.0);
    for (size_t i = 0; i < U; ++i) {
        for (size_t j = 0; j <= i; ++j) {
            double s = n[i * U + j];
            for (size_t k = 0; k < j; ++k)
                s -= l[i * U + k] * l[j * U + k];
            if (i == j) {
                // The pivot must exceed 1e-13 of its diagonal entry, so singular and nearly
                // singular systems fail. The negated comparison also fails on NaN.
                if (!(s > 1e-13 * n[i * U + i]) || !std::isfinite(s))
                    return false;
                l[i * U + i] = std::sqrt(s);
            } else {
                l[i * U + j] = s / l[j * U + j];
            }
        }
    }
    // inverse = L^-T L^-1, column by column.
    inverse.assign(U * U, 0.0);
    std::vector<double> y(U);
    for (size_t c = 0; c < U; ++c) {
        // Forward substitution solves L y = e_c for unit column c.
        for (size_t i = 0; i < U; ++i) {
            double s = i == c ? 1.0 : 0.0;
            for (size_t k = 0; k < i; ++k)
                s -= l[i * U + k] * y[k];
            y[i] = s / l[i * U + i];
        }
        // Back substitution solves Lᵀ z = y into column c. The `i-- > 0` form counts an unsigned
        // index down to 0.
        for (size_t i = U; i-- > 0;) {
            double s = y[i];
            for (size_t k = i + 1; k < U; ++k)
                s -= l[k * U + i] * inverse[k * U + c];
            inverse[i * U + c] = s / l[i * U + i];
        }
    }
    return true;
}

} // namespace

// Affine and polynomial rows for x and y use disjoint coefficients with equal values, which is
// what lets `ResidualOf` share one cofactor. The frames must exist before `Accumulate`, because
// `Rows` reads them. Every pair starts active.
FitSystem::FitSystem(eKaTrafo2DType kind, std::vector<FitPair> pairs)
    : m_kind(kind), m_u(CoefficientsOf(kind)), m_decoupled(kind == KaTrafo2DAffin || kind == KaTrafo2DPolynomial),
      m_pairs(std::move(pairs)), m_on(m_pairs.size(), 1), m_active(static_cast<int>(m_pairs.size())) {
    Frame(m_pairs, true, kind != KaTrafo2DProjektiv, m_scx, m_scy, m_ss);
    Frame(m_pairs, false, true, m_tcx, m_tcy, m_ts);
    m_normal.assign(static_cast<size_t>(m_u * m_u), 0.0);
    m_rhs.assign(static_cast<size_t>(m_u), 0.0);
    for (size_t i = 0; i < m_pairs.size(); ++i)
        Accumulate(i, 1.0);
}

// Gives each pair two sparse observation rows of (coefficient index, value) in the scaled frame.
// `observed` is the scaled target coordinate.
void FitSystem::Rows(size_t i, Row& rx, Row& ry) const {
    FitPair const& q = m_pairs[i];
    double const X = (q.X - m_scx) / m_ss, Y = (q.Y - m_scy) / m_ss;
    double const x = (q.x - m_tcx) / m_ts, y = (q.y - m_tcy) / m_ts;
    auto set = [](Row& row, std::initializer_list<std::pair<int, double>> items, double observed) {
        row.n = 0;
        for (auto const& [index, value] : items) {
            row.index[row.n] = index;
            row.value[row.n++] = value;
        }
        row.observed = observed;
    };
    switch (m_kind) {
    // Helmert: x = tx + aX - bY and y = ty + bX + aY, so a and b are shared by both rows.
    case KaTrafo2DHelmert: // tx, ty, a, b
        set(rx, {{0, 1.0}, {2, X}, {3, -Y}}, x);
        set(ry, {{1, 1.0}, {2, Y}, {3, X}}, y);
        break;
    case KaTrafo2DAffin:
        set(rx, {{0, 1.0}, {1, X}, {2, Y}}, x);
        set(ry, {{3, 1.0}, {4, X}, {5, Y}}, y);
        break;
    case KaTrafo2DProjektiv:
        set(rx, {{0, X}, {1, Y}, {2, 1.0}, {6, -x * X}, {7, -x * Y}}, x);
        set(ry, {{3, X}, {4, Y}, {5, 1.0}, {6, -y * X}, {7, -y * Y}}, y);
        break;
    default: {
        // Cubic polynomial: 10 monomials, coefficients 0..9 for x and 10..19 for y.
        double const t[10] = {1.0, X, Y, X * X, X * Y, Y * Y, X * X * X, X * X * Y, X * Y * Y, Y * Y * Y};
        rx.n = ry.n = 10;
        for (int k = 0; k < 10; ++k) {
            rx.index[k] = k;
            ry.index[k] = 10 + k;
            rx.value[k] = ry.value[k] = t[k];
        }
        rx.observed = x;
        ry.observed = y;
        break;
    }
    }
}

// Adds `sign` times the pair's rows to the sums: rowᵀ·row to the normal matrix and row·observed to
// the right-hand side. A sign of -1 takes back exactly what +1 added, up to rounding.
void FitSystem::Accumulate(size_t i, double sign) {
    Row rows[2];
    Rows(i, rows[0], rows[1]);
    auto const U = static_cast<size_t>(m_u);
    for (Row const& row : rows) {
        for (int a = 0; a < row.n; ++a) {
            auto const ia = static_cast<size_t>(row.index[a]);
            double const va = sign * row.value[a];
            m_rhs[ia] += va * row.observed;
            for (int b = 0; b < row.n; ++b)
                m_normal[ia * U + static_cast<size_t>(row.index[b])] += va * row.value[b];
        }
    }
}

void FitSystem::Remove(size_t i) {
    // Removing an inactive pair, or restoring an active one, does nothing, so the sums never count
    // a pair twice.
    if (!m_on[i])
        return;
    Accumulate(i, -1.0);
    m_on[i] = 0;
    --m_active;
}

void FitSystem::Restore(size_t i) {
    if (m_on[i])
        return;
    Accumulate(i, 1.0);
    m_on[i] = 1;
    ++m_active;
}

bool FitSystem::Solve() {
    std::vector<double> inverse;
    // On failure, the previous solution and inverse stay in place. The callers rely on this after
    // `Restore`.
    if (m_active == 0 || !InvertPositiveDefinite(m_normal, m_u, inverse))
        return false;
    auto const U = static_cast<size_t>(m_u);
    std::vector<double> solution(U, 0.0);
    for (size_t i = 0; i < U; ++i)
        for (size_t j = 0; j < U; ++j)
            solution[i] += inverse[i * U + j] * m_rhs[j];
    // The inverse is kept as the cofactor matrix Q that `Cofactor` reads.
    m_inverse = std::move(inverse);
    m_solution = std::move(solution);
    return true;
}

double FitSystem::Apply(Row const& row) const {
    double s = 0.0;
    for (int a = 0; a < row.n; ++a)
        s += row.value[a] * m_solution[static_cast<size_t>(row.index[a])];
    return s;
}

// a^T Q b over the sparse rows.
double FitSystem::Cofactor(Row const& a, Row const& b) const {
    auto const U = static_cast<size_t>(m_u);
    double s = 0.0;
    for (int i = 0; i < a.n; ++i) {
        double const* q = &m_inverse[static_cast<size_t>(a.index[i]) * U];
        double t = 0.0;
        for (int j = 0; j < b.n; ++j)
            t += q[b.index[j]] * b.value[j];
        s += a.value[i] * t;
    }
    return s;
}

FitSystem::Residual FitSystem::ResidualOf(size_t i) const {
    Residual r;
    // Before any successful `Solve`, the default residual is returned.
    if (m_solution.empty())
        return r;
    Row rx, ry;
    Rows(i, rx, ry);
    double const ex = Apply(rx) - rx.observed, ey = Apply(ry) - ry.observed;
    // ex and ey are scaled back to target units by the target spread.
    r.ex = ex * m_ts;
    r.ey = ey * m_ts;
    if (m_kind == KaTrafo2DProjektiv) {
        // e = w (transformed - observed) with the denominator w of the point.
        FitPair const& q = m_pairs[i];
        double const w = 1.0 + m_solution[6] * (q.X - m_scx) / m_ss + m_solution[7] * (q.Y - m_scy) / m_ss;
        double const inf = std::numeric_limits<double>::infinity();
        r.dx = w != 0.0 ? r.ex / w : inf;
        r.dy = w != 0.0 ? r.ey / w : inf;
    } else {
        r.dx = r.ex;
        r.dy = r.ey;
    }
    // Cofactors of the residuals: Qvv = I - A Q A^T for the active points
    // (for a point out of the fit, the cofactor of its prediction error, I + A Q A^T).
    double const sign = m_on[i] ? -1.0 : 1.0;
    r.qx = 1.0 + sign * Cofactor(rx, rx);
    // In the decoupled kinds the x and y rows share values, so their cofactors are equal and
    // uncorrelated.
    if (m_decoupled) {
        r.qy = r.qx;
        r.qxy = 0.0;
    } else {
        r.qy = 1.0 + sign * Cofactor(ry, ry);
        r.qxy = sign * Cofactor(rx, ry);
    }
    return r;
}

double NormalCriticalValue(double alpha, double tests) {
    // The tail is split over the tests and both sides. For alpha 0.05 and one test, it is 0.025
    // and k ≈ 1.96.
    double const tail = alpha / tests / 2.0; // P(Z > k)
    double lo = 0.0, hi = 40.0;
    // Bisection on [0, 40]: if the tail at `mid` is still too large, k lies higher. The loop stops
    // after 200 steps or once the interval is under 1e-12.
    for (int i = 0; i < 200 && hi - lo > 1e-12; ++i) {
        double const mid = 0.5 * (lo + hi);
        if (0.5 * std::erfc(mid / std::sqrt(2.0)) > tail)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

std::vector<RemovedPoint> SnoopBlunders(FitSystem& system, double alpha, int minPoints,
                                        RemovalProgress const& progress) {
    std::vector<RemovedPoint> removed;
    if (!system.Solve())
        return removed;
    struct Item {
        double ex, ey, qx, qy, qxy;
    };
    // `items` is indexed by pair index, and only the active entries are refreshed and read in each
    // round.
    std::vector<Item> items(system.Size());
    for (;;) {
        int const n = system.ActiveCount();
        int const r = system.Redundancy();
        // The minimum point count is kept, and `r - 2` must stay positive, because the per-point
        // sigma below divides by it.
        if (n <= minPoints || r <= 2)
            break;
        double omega = 0.0;
        for (size_t i = 0; i < system.Size(); ++i) {
            if (!system.IsActive(i))
                continue;
            FitSystem::Residual const v = system.ResidualOf(i);
            items[i] = {v.ex, v.ey, v.qx, v.qy, v.qxy};
            omega += v.ex * v.ex + v.ey * v.ey;
        }
        // Residuals at the level of rounding carry no information: the fit is exact.
        double const floor = 1e-12 * system.TargetSpread();
        double const sigma = std::sqrt(omega / r);
        if (!(sigma > floor) || !std::isfinite(sigma))
            break;
        constexpr double MinCofactor = 1e-9;
        double best = 0.0;
        size_t bestIndex = 0;
        for (size_t i = 0; i < system.Size(); ++i) {
            if (!system.IsActive(i))
                continue;
            Item const& v = items[i];
            double const det = v.qx * v.qy - v.qxy * v.qxy;
            // A near-zero cofactor means the point alone fixes coefficients, so its residual
            // cannot be tested and it is skipped.
            if (v.qx < MinCofactor || v.qy < MinCofactor || det < MinCofactor * MinCofactor)
                continue;
            // The point's share of the squared residuals, e^T Qvv^-1 e, leaves
            // with it; the rest has r - 2 degrees of freedom.
            double const share = (v.qy * v.ex * v.ex - 2.0 * v.qxy * v.ex * v.ey + v.qx * v.ey * v.ey) / det;
            // The sigma without the point, floored so an exact remainder cannot divide by zero.
            double const s = std::max(std::sqrt(std::max(omega - share, 0.0) / (r - 2)), floor);
            // The larger of the two normalised axis residuals decides, so a blunder on one axis is
            // not diluted by the other.
            double const w = std::max(std::fabs(v.ex) / std::sqrt(v.qx), std::fabs(v.ey) / std::sqrt(v.qy)) / s;
            if (w > best) {
                best = w;
                bestIndex = i;
            }
        }
        // There are two tests per active point, so the threshold rises as the number of points
        // grows.
        double const critical = NormalCriticalValue(alpha, 2.0 * n);
        if (!(best > critical))
            break;
        system.Remove(bestIndex);
        // If the reduced system is singular, the point goes back, the old solution is restored,
        // and removal stops.
        if (!system.Solve()) {
            system.Restore(bestIndex);
            system.Solve();
            break;
        }
        removed.push_back({bestIndex, best, critical});
        if (progress)
            progress(static_cast<int>(removed.size()), system.ActiveCount());
    }
    return removed;
}

std::vector<RemovedPoint> RejectByLimits(FitSystem& system, double limitX, double limitY, int minPoints,
                                         RemovalProgress const& progress) {
    std::vector<RemovedPoint> removed;
    if (!system.Solve())
        return removed;
    std::vector<std::pair<double, double>> d(system.Size());
    while (system.ActiveCount() > minPoints) {
        double sx = 0.0, sy = 0.0;
        for (size_t i = 0; i < system.Size(); ++i) {
            if (!system.IsActive(i))
                continue;
            FitSystem::Residual const v = system.ResidualOf(i);
            d[i] = {v.dx, v.dy};
            sx += v.dx * v.dx;
            sy += v.dy * v.dy;
        }
        double const n = system.ActiveCount();
        // A limit ≤ 0 means three times that axis's RMS over the active points. The actual
        // residuals dx and dy are used, not the weighted ex and ey.
        double const lx = limitX > 0.0 ? limitX : 3.0 * std::sqrt(sx / n);
        double const ly = limitY > 0.0 ? limitY : 3.0 * std::sqrt(sy / n);
        // Starting at 1 means only residuals beyond their limit compete. The largest ratio over
        // both axes picks the point.
        double worstRatio = 1.0;
        size_t worst = system.Size();
        for (size_t i = 0; i < system.Size(); ++i) {
            if (!system.IsActive(i))
                continue;
            for (auto [r, limit] : {std::pair{d[i].first, lx}, std::pair{d[i].second, ly}}) {
                if (std::fabs(r) <= limit)
                    continue;
                // A limit of 0 with a non-zero residual counts as infinitely far beyond it.
                double const ratio = limit > 0.0 ? std::fabs(r) / limit : std::numeric_limits<double>::infinity();
                if (ratio > worstRatio) {
                    worstRatio = ratio;
                    worst = i;
                }
            }
        }
        if (worst == system.Size())
            break;
        system.Remove(worst);
        if (!system.Solve()) {
            system.Restore(worst);
            system.Solve();
            break;
        }
        // There is no test statistic here, so w and the critical value are recorded as 0.
        removed.push_back({worst, 0.0, 0.0});
        if (progress)
            progress(static_cast<int>(removed.size()), system.ActiveCount());
    }
    return removed;
}

// The least-squares solution of the affine fit's linear part is A = Cts Css^-1
// with the covariances of the centred points, and Css is positive definite for
// points spread over the plane, so det A has the sign of det Cts.
int AffineDeterminantSign(std::vector<FitPair> const& pairs) {
    double sX = 0.0, sY = 0.0, tx = 0.0, ty = 0.0;
    for (FitPair const& q : pairs)
        sX += q.X, sY += q.Y, tx += q.x, ty += q.y;
    double const n = static_cast<double>(pairs.size());
    sX /= n, sY /= n, tx /= n, ty /= n;
    double xX = 0.0, xY = 0.0, yX = 0.0, yY = 0.0;
    for (FitPair const& q : pairs) {
        double const dX = q.X - sX, dY = q.Y - sY, dx = q.x - tx, dy = q.y - ty;
        xX += dx * dX, xY += dx * dY, yX += dy * dX, yY += dy * dY;
    }
    // Collinear source points make dY proportional to dX, so det is 0 and the function returns 0.
    // A NaN det also returns 0.
    double const det = xX * yY - xY * yX;
    return det < 0.0 ? -1 : det > 0.0 ? 1 : 0;
}

} // namespace tarvis
