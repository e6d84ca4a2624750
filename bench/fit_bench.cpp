// `tarvis fit --reject` on 200 000 scanned points against map coordinates with
// 50 blunders: the whole fit job (choice of the kind, data snooping with the
// normal equations updated point by point, refit, report), and data snooping alone.
#include "Commands.h"
#include "FitJob.h"
#include "FitStatistics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

constexpr int Blunders = 50;

// Pixels scattered over a 20 000 x 20 000 scan, map metres gently distorted, 1 cm
// noise (deterministic), and a blunder of 2 to 7 m at every 4000th point.
void MakePairs(int n, KaPointList& pixels, KaPointList& map) {
    for (int k = 0; k < n; ++k) {
        double const X = std::fmod(k * 7919.37, 20000.0);
        double const Y = std::fmod(k * 104.729 + 0.001 * k * k / 7.0, 20000.0);
        double const u = X / 10000 - 1, v = Y / 10000 - 1;
        double const w = 1 + 2e-3 * u - 1e-3 * v;
        double x = 5000500 + 500 * (u - 0.02 * v + 0.001 * u * u * v) / w + 0.01 * std::sin(1.7 * k);
        double y = 5000000 + 500 * (0.03 * u + v - 0.002 * u * v * v) / w + 0.01 * std::cos(2.3 * k);
        if (k % (n / Blunders) == n / Blunders / 2) {
            x += 2.0 + 0.1 * (k % 50);
            y -= 1.0 + 0.05 * (k % 70);
        }
        auto const id = static_cast<unsigned int>(k + 1);
        pixels.Add(new KaPoint(id, X, Y));
        map.Add(new KaPoint(id, x, y));
    }
}

void BM_FitJobWithSnooping(benchmark::State& state) {
    KaPointList pixels, map;
    MakePairs(static_cast<int>(state.range(0)), pixels, map);
    tarvis::FitOptions options;
    options.source = "scan.imo";
    options.target = "map.coo";
    options.type = "auto";
    options.reject = true;
    for (auto _ : state) {
        std::ostringstream out, err;
        tarvis::FitInput const input{pixels, map, pixels, {}};
        if (tarvis::FitPairedPoints(options, input, out, err) != tarvis::ExitOk)
            throw std::runtime_error(err.str());
        if (out.str().find("Removed: point") == std::string::npos)
            throw std::runtime_error("no blunder removed");
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <eKaTrafo2DType Kind>
void BM_Snooping(benchmark::State& state) {
    KaPointList pixels, map;
    MakePairs(static_cast<int>(state.range(0)), pixels, map);
    std::vector<tarvis::FitPair> pairs;
    for (KaPoint const *p = pixels.First(), *q = map.First(); p && q; p = p->Next(), q = q->Next())
        pairs.push_back({p->x, p->y, q->x, q->y});
    size_t removed = 0;
    for (auto _ : state) {
        tarvis::FitSystem system(Kind, pairs);
        removed = tarvis::SnoopBlunders(system, 0.001, 10).size();
        benchmark::DoNotOptimize(removed);
    }
    state.counters["removed"] = static_cast<double>(removed);
}

} // namespace

BENCHMARK(BM_FitJobWithSnooping)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(BM_Snooping, KaTrafo2DAffin)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(BM_Snooping, KaTrafo2DPolynomial)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
