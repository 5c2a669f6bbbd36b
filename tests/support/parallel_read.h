#ifndef MONOTONIC_TESTS_SUPPORT_PARALLEL_READ_H_
#define MONOTONIC_TESTS_SUPPORT_PARALLEL_READ_H_

// The threaded reader driven on bytes in memory, for the tests and the fuzz target that hold it
// to the one-pass scanner: each thread reads its own chunk at its offsets, as from a file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/series.h"
#include "files/parallel.h"
#include "verdict/verdict.h"

// Thread counts that put the chunks' borders at different places in a text; where a text is short,
// the most of them leaves chunks with no token, or inside a token that is longer than a chunk.
inline constexpr std::initializer_list<std::size_t> testedThreadCounts = {2, 3, 7, 16};

inline ParallelRead onThreads(std::size_t threads) {
  ParallelRead how;
  how.threads = threads;
  return how;
}

// On `threads` threads, over chunks of `bytes` bytes each: a border at every `bytes`-th byte of the
// input, the first after `firstBytes`.
inline ParallelRead inChunksOf(std::size_t threads, std::uint64_t bytes, std::uint64_t firstBytes) {
  ParallelRead how = onThreads(threads);
  how.chunkBytes = bytes;
  how.firstChunkBytes = firstBytes;
  return how;
}

inline ReadAt readAtOf(std::string_view bytes) {
  return [bytes](std::uint64_t offset, char* to, std::size_t size) -> std::size_t {
    if (offset >= bytes.size()) return 0;
    const std::size_t given =
        std::min<std::size_t>(size, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(to, bytes.data() + offset, given);
    return given;
  };
}

// What the threaded reader reads from `bytes` as `how` says, into a series with room for it.
// Throws std::logic_error, saying which, where the reader says that its two passes differed,
// which the same bytes never should, or where its verdict is not that of the values it read.
inline Series valuesReadInParallel(std::string_view bytes, const ParallelRead& how,
                                   std::size_t limit = std::numeric_limits<std::size_t>::max()) {
  Series series;
  series.reserve(std::min(bytes.size() / 2 + 1, limit));
  const std::optional<bool> increasing =
      readTokenValuesInParallel(readAtOf(bytes), 0, bytes.size(), series, how, limit);
  if (!increasing) throw std::logic_error("its two passes over the same bytes differed");
  if (*increasing != isMonotonicallyIncreasing(series)) {
    throw std::logic_error(std::string("it judged ") + (*increasing ? "Yes" : "No") +
                           " of values that say otherwise");
  }
  return series;
}

// The same over as many chunks as threads, each as long as the others, as the tables and the fuzz
// target cut their texts.
inline Series valuesReadInParallel(std::string_view bytes, std::size_t threads,
                                   std::size_t blockSize = defaultBlockSize,
                                   std::size_t limit = std::numeric_limits<std::size_t>::max(),
                                   const TokenScanner* scanner = nullptr, bool startThreads = true,
                                   bool readOnce = true) {
  const std::uint64_t even =
      std::max<std::uint64_t>(bytes.size() / std::max<std::size_t>(threads, 1), 1);
  ParallelRead how = inChunksOf(threads, even, even);
  how.blockSize = blockSize;
  how.scanner = scanner;
  how.startThreads = startThreads;
  how.readOnce = readOnce;
  return valuesReadInParallel(bytes, how, limit);
}

#endif  // MONOTONIC_TESTS_SUPPORT_PARALLEL_READ_H_
