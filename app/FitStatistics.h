#pragma once

// Least-squares statistics of the 2D fits of the tarvis program: the normal
// equations of a kind in a centred and scaled frame, kept up to date while
// points leave the fit, the cofactors of the residuals (the redundancy numbers)
// and blunder removal, by data snooping or by limits.

#include "Tarvis.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace tarvis {

// One pair of identical points: source (X, Y) and target (x, y).
struct FitPair {
    double X, Y, x, y;
};

// The observation equations of a kind, two per point, as the estimators set them
// up (the projective kind linearised by multiplying with its denominator), in a
// frame where both point sets are centred (the projective source only scaled)
// and scaled to a spread of 1. The normal equations are summed once; removing a
// point subtracts its two rows.
class FitSystem {
public:
    // kind: Helmert, Affin, Projektiv or Polynomial.
    FitSystem(eKaTrafo2DType kind, std::vector<FitPair> pairs);

    eKaTrafo2DType Kind() const { return m_kind; }
    int Unknowns() const { return m_u; }
    size_t Size() const { return m_pairs.size(); }
    int ActiveCount() const { return m_active; }
    bool IsActive(size_t i) const { return m_on[i] != 0; }
    // The redundancy r = 2n - u of the active points.
    int Redundancy() const { return 2 * m_active - m_u; }
    // The spread of the target points (largest distance of a coordinate from the centre).
    double TargetSpread() const { return m_ts; }

    // Takes point i out of the fit, or puts it back.
    void Remove(size_t i);
    void Restore(size_t i);

    // Solves the normal equations of the active points; false when they are not
    // positive definite (too few points, or points that do not determine the
    // kind). Residuals are those of the last successful Solve.
    bool Solve();

    struct Residual {
        double dx = 0.0, dy = 0.0; // transformed source minus target, in target units
        double ex = 0.0, ey = 0.0; // residuals of the observation equations, in target units
                                   // (dx, dy themselves but for the projective kind)
        double qx = 0.0, qy = 0.0, qxy = 0.0; // their cofactors; qx, qy are the redundancy
                                              // numbers of an active point
    };
    Residual ResidualOf(size_t i) const;

private:
    struct Row {
        int n = 0;
        int index[10] = {};
        double value[10] = {};
        double observed = 0.0;
    };
    void Rows(size_t i, Row& rx, Row& ry) const;
    void Accumulate(size_t i, double sign);
    double Apply(Row const& row) const;
    double Cofactor(Row const& a, Row const& b) const;

    eKaTrafo2DType m_kind;
    int m_u;
    bool m_decoupled; // x and y rows share one design (affine, polynomial)
    std::vector<FitPair> m_pairs;
    std::vector<char> m_on;
    int m_active = 0;
    double m_scx = 0.0, m_scy = 0.0, m_ss = 1.0; // source frame
    double m_tcx = 0.0, m_tcy = 0.0, m_ts = 1.0; // target frame
    std::vector<double> m_normal;                // u x u
    std::vector<double> m_rhs;                   // u
    std::vector<double> m_inverse;               // u x u, of the last Solve
    std::vector<double> m_solution;              // u, of the last Solve
};

// The sign of the determinant of the affine fit's linear part from source to
// target: -1 for a mirror image, 1 for none, 0 when the points cannot tell. For
// points spread over the plane on both sides.
int AffineDeterminantSign(std::vector<FitPair> const& pairs);

// The critical value k of the standard normal distribution for which
// P(|Z| > k) = alpha / tests: the two-sided test of each of `tests` observations
// at the overall error rate alpha (Bonferroni).
double NormalCriticalValue(double alpha, double tests);

struct RemovedPoint {
    size_t index = 0;
    double w = 0.0;        // data snooping: the largest normalised residual of the point
    double critical = 0.0; // data snooping: the critical value it exceeded
};

// Progress of a removal: points removed so far, points still in the fit.
using RemovalProgress = std::function<void(int removed, int active)>;

// Data snooping: after each fit the normalised residuals w = e / (s sqrt(q)) of
// all observations, with q the redundancy numbers and s the standard deviation
// of unit weight of the fit without the point tested; while the largest |w|
// exceeds the critical value for alpha over the 2n observations, its point
// leaves the fit, one at a time. Stops at minPoints points, at a redundancy of 2
// (s needs one more), or when the fit is exact to rounding. Points whose
// residuals have no redundancy cannot be tested and stay. The system is solved
// at the end; an empty result when it could not be solved at the start.
std::vector<RemovedPoint> SnoopBlunders(FitSystem& system, double alpha, int minPoints,
                                        RemovalProgress const& progress = {});

// The rule of limits: while some residual exceeds its axis's limit, the point
// with the largest ratio of residual to limit leaves the fit, one at a time,
// never below minPoints points. A limit of 0 stands for three times the RMS
// residual of that axis in the current fit.
std::vector<RemovedPoint> RejectByLimits(FitSystem& system, double limitX, double limitY, int minPoints,
                                         RemovalProgress const& progress = {});

} // namespace tarvis
