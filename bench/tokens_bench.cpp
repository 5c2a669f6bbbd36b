// The token scanner over a flat series held in memory, so that only the scanning is timed.

#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "benchmark/benchmark.h"
#include "files/tokens_internal.h"

namespace {

constexpr std::int64_t valueCount = 1'000'000;

// Rising values spread over the whole 32-bit range, most of them ten or eleven characters long,
// as in the stress files; `separator` follows each.
std::string seriesText(char separator) {
  // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): the same series every run, so that runs compare.
  std::mt19937 random(7);
  const std::int64_t step = (std::int64_t{1} << 32) / valueCount;
  std::string text;
  for (std::int64_t i = 0; i < valueCount; ++i) {
    const auto jitter = static_cast<std::int64_t>(random() % (step / 2));
    text += std::to_string(INT32_MIN + i * step + jitter);
    text += separator;
  }
  return text;
}

void scanTokens(benchmark::State& state) {
  const bool vector = state.range(2) != 0;
  if (vector && !internal::vectorScannerAvailable()) {
    state.SkipWithError("this processor has no vector scanner");
    return;
  }
  const auto scan = vector ? internal::vectorAppendTokenValues : internal::scalarAppendTokenValues;
  const auto blockSize = static_cast<std::size_t>(state.range(0));
  const std::string text = seriesText(state.range(1) == 0 ? '\n' : ' ');
  std::stringbuf in(text, std::ios::in);
  Series series;
  series.reserve(valueCount);
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the loop variable drives the timing.
  for (auto _ : state) {
    in.pubseekpos(0, std::ios::in);
    series.clear();
    scan(in, series, SIZE_MAX, blockSize);
    benchmark::DoNotOptimize(series.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * valueCount);
}

// The second argument is the layout: 0 for one value a line, 1 for single blanks between them;
// the third the scanner: 0 for the scalar one, 1 for the vector one, on the very same buffers.
BENCHMARK(scanTokens)
    ->ArgNames({"block", "blank", "vector"})
    ->ArgsProduct({{4 << 10, 16 << 10, 64 << 10, 128 << 10, 256 << 10, 1 << 20}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
