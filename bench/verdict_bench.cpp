// The increase test over a series that rises to its end, so that every pair is compared.

#include <cstdint>
#include <limits>
#include <numeric>

#include "benchmark/benchmark.h"
#include "verdict/verdict.h"

namespace {

void judgeRisingSeries(benchmark::State& state) {
  Series series(static_cast<std::size_t>(state.range(0)));
  std::iota(series.begin(), series.end(), std::numeric_limits<std::int32_t>::min());
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the loop variable drives the timing.
  for (auto _ : state) benchmark::DoNotOptimize(isMonotonicallyIncreasing(series));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(judgeRisingSeries)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
