#include "FitStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

namespace tarvis {
namespace {

// Pixels of a scan (rows downwards) against map coordinates, with noise of
// sigma in the target; the mapping of each kind is close to a mirrored affine one.
std::vector<FitPair> MakePairs(eKaTrafo2DType kind, int count, double sigma, unsigned int seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> pixel(0.0, 20000.0);
    std::normal_distribution<double> noise(0.0, sigma);
    std::vector<FitPair> pairs;
    for (int i = 0; i < count; ++i) {
        double const X = pixel(random), Y = pixel(random);
        double x = 0.05 * X - 0.0012 * Y, y = -0.0012 * X - 0.05 * Y;
        if (kind == KaTrafo2DHelmert)
            x = 0.05 * X - 0.0012 * Y, y = 0.0012 * X + 0.05 * Y;
        if (kind == KaTrafo2DProjektiv) {
            double const w = 1 + 2e-6 * X - 1.5e-6 * Y;
            x /= w, y /= w;
        }
        if (kind == KaTrafo2DPolynomial)
            x += 1e-9 * X * X - 2e-14 * X * Y * Y, y += 3e-14 * X * X * Y;
        pairs.push_back({X, Y, 5000000.0 + x + noise(random), 4999500.0 + y + noise(random)});
    }
    return pairs;
}

// The coefficients through the library's estimator, for comparison.
KaCalcTrafo2D LibraryFit(eKaTrafo2DType kind, std::vector<FitPair> const& pairs, std::set<size_t> const& skip) {
    KaPointList sources, targets;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (skip.count(i))
            continue;
        sources.Add(new KaPoint(static_cast<unsigned int>(i + 1), pairs[i].X, pairs[i].Y));
        targets.Add(new KaPoint(static_cast<unsigned int>(i + 1), pairs[i].x, pairs[i].y));
    }
    KaCalcTrafo2D fit(&targets);
    bool ok = false;
    switch (kind) {
    case KaTrafo2DHelmert:
        ok = fit.CalcTrafoHelmert(&sources);
        break;
    case KaTrafo2DAffin:
        ok = fit.CalcTrafoAffin(&sources);
        break;
    case KaTrafo2DProjektiv:
        ok = fit.CalcTrafoProjectiv(&sources);
        break;
    default:
        ok = fit.CalcTrafoPolynom(&sources);
        break;
    }
    EXPECT_TRUE(ok);
    fit.SetPPList(nullptr);
    return fit;
}

constexpr eKaTrafo2DType AllKinds[] = {KaTrafo2DHelmert, KaTrafo2DAffin, KaTrafo2DProjektiv, KaTrafo2DPolynomial};

TEST(FitSystem, AgreesWithTheEstimatorsBeforeAndAfterRemovals) {
    for (eKaTrafo2DType kind : AllKinds) {
        std::vector<FitPair> const pairs = MakePairs(kind, 40, 0.05, 7);
        FitSystem system(kind, pairs);
        ASSERT_TRUE(system.Solve()) << kind;
        std::set<size_t> removed;
        for (int round = 0; round < 2; ++round) {
            KaCalcTrafo2D const fit = LibraryFit(kind, pairs, removed);
            double traceQ = 0.0;
            for (size_t i = 0; i < pairs.size(); ++i) {
                double x = pairs[i].X, y = pairs[i].Y;
                fit.Transform(&x, &y);
                FitSystem::Residual const v = system.ResidualOf(i);
                EXPECT_NEAR(v.dx, x - pairs[i].x, 1e-7) << kind << " point " << i;
                EXPECT_NEAR(v.dy, y - pairs[i].y, 1e-7) << kind << " point " << i;
                if (system.IsActive(i)) {
                    EXPECT_GT(v.qx, 0.0);
                    EXPECT_LT(v.qx, 1.0);
                    traceQ += v.qx + v.qy;
                } else {
                    EXPECT_GT(v.qx, 1.0); // a prediction is less certain than an observation
                }
            }
            // The redundancy numbers add up to the redundancy.
            EXPECT_NEAR(traceQ, system.Redundancy(), 1e-8) << kind;
            // Downdating the normal equations gives the fit of the remaining points.
            for (size_t i : {3u, 17u, 29u}) {
                removed.insert(i);
                system.Remove(i);
            }
            system.Remove(3); // twice changes nothing
            EXPECT_EQ(system.ActiveCount(), 37);
            ASSERT_TRUE(system.Solve());
        }
        system.Restore(17);
        EXPECT_EQ(system.ActiveCount(), 38);
    }

    // Points on one line do not determine an affine fit.
    std::vector<FitPair> line;
    for (int i = 0; i < 6; ++i)
        line.push_back({1.0 * i, 2.0 * i, 3.0 * i, -1.0 * i});
    EXPECT_FALSE(FitSystem(KaTrafo2DAffin, line).Solve());
    EXPECT_TRUE(FitSystem(KaTrafo2DHelmert, line).Solve());
}

TEST(FitSystem, CriticalValuesOfTheNormalDistribution) {
    EXPECT_NEAR(NormalCriticalValue(0.05, 1), 1.959964, 1e-6);
    EXPECT_NEAR(NormalCriticalValue(0.001, 1), 3.290527, 1e-6);
    // 0.1 % over 24 observations: 2.0833e-5 in each tail.
    EXPECT_NEAR(NormalCriticalValue(0.001, 24), 4.09804, 1e-5);
    EXPECT_GT(NormalCriticalValue(0.001, 400000), 5.9);
}

TEST(SnoopBlunders, FindsTheBlundersAndOnlyThem) {
    // Twelve control points, 1 cm noise, one blunder of 25 m: the 3 x RMS rule
    // does not see it, data snooping does. The same with a fixed limit.
    for (eKaTrafo2DType kind : {KaTrafo2DHelmert, KaTrafo2DAffin, KaTrafo2DProjektiv}) {
        std::vector<FitPair> pairs = MakePairs(kind, 12, 0.01, 3);
        pairs[5].x += 25.0 / std::sqrt(2.0);
        pairs[5].y -= 25.0 / std::sqrt(2.0);
        FitSystem system(kind, pairs);
        auto const removed = SnoopBlunders(system, 0.001, KaTrafo2d::CoefficientCount(kind) / 2);
        ASSERT_EQ(removed.size(), 1u) << kind;
        EXPECT_EQ(removed[0].index, 5u);
        EXPECT_GT(removed[0].w, removed[0].critical);
        EXPECT_NEAR(removed[0].critical, NormalCriticalValue(0.001, 24), 1e-9);
        EXPECT_LT(std::hypot(system.ResidualOf(0).dx, system.ResidualOf(0).dy), 0.05);

        FitSystem limited(kind, pairs);
        auto const byLimit = RejectByLimits(limited, 1.0, 1.0, 3);
        ASSERT_EQ(byLimit.size(), 1u);
        EXPECT_EQ(byLimit[0].index, 5u);
    }

    // 20 000 clean points keep every point; thirty blunders of 10 to 40 sigma
    // among them are removed one by one, and nothing else.
    for (eKaTrafo2DType kind : {KaTrafo2DAffin, KaTrafo2DPolynomial}) {
        std::vector<FitPair> pairs = MakePairs(kind, 20000, 0.1, 11);
        FitSystem clean(kind, pairs);
        EXPECT_TRUE(SnoopBlunders(clean, 0.001, 10).empty()) << kind;

        std::set<size_t> blunders;
        for (size_t k = 0; k < 30; ++k) {
            size_t const i = 13 + 641 * k;
            blunders.insert(i);
            (k % 2 ? pairs[i].x : pairs[i].y) += (k % 3 ? -1.0 : 1.0) * (1.0 + 0.1 * static_cast<double>(k));
        }
        FitSystem system(kind, pairs);
        int calls = 0;
        auto const removed = SnoopBlunders(system, 0.001, 10, [&calls](int, int) { ++calls; });
        std::set<size_t> found;
        for (RemovedPoint const& r : removed)
            found.insert(r.index);
        EXPECT_EQ(found, blunders) << kind;
        EXPECT_EQ(calls, 30);
        EXPECT_EQ(system.ActiveCount(), 20000 - 30);
    }

    // Exact data: the blunder goes, rounding noise is no reason to go on.
    std::vector<FitPair> exact;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            exact.push_back({100.0 * i, 100.0 * j, 10 + 2.0 * i, 20 - 2.0 * j});
    exact[7].x += 1.0;
    FitSystem system(KaTrafo2DAffin, exact);
    auto const removed = SnoopBlunders(system, 0.001, 3);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].index, 7u);
}

} // namespace
} // namespace tarvis
