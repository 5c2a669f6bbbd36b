// The token scanner over a flat series held in memory, so that only the scanning is timed: each
// scanner that this processor runs, by its name, on the very same buffers. The processor and
// the vector instructions it offers go into the benchmark's context, so that runs on different
// machines can be told apart.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "benchmark/benchmark.h"
#include "files/tokens.h"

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
    text += std::to_string(std::numeric_limits<std::int32_t>::min() + i * step + jitter);
    text += separator;
  }
  return text;
}

void scanTokens(benchmark::State& state, ScanFunction scan) {
  const auto blockSize = static_cast<std::size_t>(state.range(0));
  const std::string text = seriesText(state.range(1) == 0 ? '\n' : ' ');
  std::stringbuf in(text, std::ios::in);
  Series series;
  series.reserve(valueCount);
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the loop variable drives the timing.
  for (auto _ : state) {
    in.pubseekpos(0, std::ios::in);
    series.clear();
    scan(in, series, std::numeric_limits<std::size_t>::max(), blockSize);
    benchmark::DoNotOptimize(series.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * valueCount);
}

// The tokens of one block of the same text, as the threaded reader's first pass counts each
// block that it has just read, which is still in the cache.
void countTokens(benchmark::State& state, CountFunction count) {
  const auto blockSize = static_cast<std::size_t>(state.range(0));
  const std::string text = seriesText(state.range(1) == 0 ? '\n' : ' ');
  const std::string_view block = std::string_view(text).substr(0, blockSize);
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the loop variable drives the timing.
  for (auto _ : state) {
    bool inToken = false;
    benchmark::DoNotOptimize(count(block, inToken));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}

// The value of the first line of /proc/cpuinfo that starts with `key`, or "unknown".
std::string cpuinfoField(std::string_view key) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    const std::size_t colon = line.find(':');
    if (line.starts_with(key) && colon != std::string::npos && colon + 2 <= line.size()) {
      return line.substr(colon + 2);
    }
  }
  return "unknown";
}

std::string vectorInstructions() {
  const std::string flags = ' ' + cpuinfoField("flags") + ' ';
  std::string offered;
  for (const char* flag : {"avx2", "bmi1", "avx512f", "avx512bw", "avx512vl", "avx512_vbmi2"}) {
    if (flags.find(std::string(" ") + flag + ' ') != std::string::npos) {
      offered += offered.empty() ? flag : std::string(" ") + flag;
    }
  }
  return offered.empty() ? "none of avx2, bmi1, avx512f, avx512bw, avx512vl, avx512_vbmi2"
                         : offered;
}

// Two benchmarks a scanner, named after it: scanTokens/vector/block:4096/blank:0 and
// countTokens/vector/block:4096/blank:0. The second argument is the layout: 0 for one value a
// line, 1 for single blanks between them.
const bool registered = [] {
  benchmark::AddCustomContext("processor", cpuinfoField("model name"));
  benchmark::AddCustomContext("vector instructions", vectorInstructions());
  for (const TokenScanner& scanner : availableScanners()) {
    benchmark::RegisterBenchmark(("scanTokens/" + std::string(scanner.name)).c_str(), scanTokens,
                                 scanner.appendTokenValues)
        ->ArgNames({"block", "blank"})
        ->ArgsProduct({{4 << 10, 16 << 10, 64 << 10, 128 << 10, 256 << 10, 1 << 20}, {0, 1}})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("countTokens/" + std::string(scanner.name)).c_str(), countTokens,
                                 scanner.countTokens)
        ->ArgNames({"block", "blank"})
        ->ArgsProduct({{4 << 10, 128 << 10}, {0, 1}})
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
