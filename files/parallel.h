#ifndef MONOTONIC_FILES_PARALLEL_H_
#define MONOTONIC_FILES_PARALLEL_H_

// Reading the tokens of a large file on several threads: the readers in files.cpp choose it and
// give it the file; the unit tests, the fuzz target and the benchmarks drive it directly on bytes
// of their own, at thread counts of their choosing, which is why it has a header of its own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "base/series.h"
#include "files/tokens.h"

// Reads up to `size` bytes at `offset` into `to` and returns how many it read, fewer only where
// the input ends. Called from several threads at once. Throws std::ios_base::failure when the
// read fails.
using ReadAt = std::function<std::size_t(std::uint64_t offset, char* to, std::size_t size)>;

// How a parallel read goes; the readers set only the threads.
struct ParallelRead {
  // The threads that take the chunks in turn, in file order, or this one alone where
  // `startThreads` is false, as where no thread can be started.
  std::size_t threads = 1;
  bool startThreads = true;
  // The bytes that each read asks for where a chunk is not read whole at once.
  std::size_t blockSize = defaultBlockSize;
  // The bytes of the first chunk and of each other one, chosen by the bytes and the threads where
  // 0; the tests choose them to put the borders where they want.
  std::uint64_t firstChunkBytes = 0;
  std::uint64_t chunkBytes = 0;
  // The scanner whose fill and count the threads read with: the fastest where none is named.
  const TokenScanner* scanner = nullptr;
  // Whether a chunk is converted from the bytes that its count read, where the chunks before it
  // are counted soon enough to give it its place: false reads every chunk again to convert it, as
  // where its place comes too late, for the tests of a file that changes between the passes.
  bool readOnce = true;
  // Runs between the pass that counts the tokens and the pass that converts them, where a test
  // changes the file.
  std::function<void()> betweenPasses;
};

// Reads the tokens of the bytes from `begin` to `end`, up to `limit` of them, into `series`, which
// must be empty, in two passes over the same chunks on up to `how.threads` threads: one counts
// the tokens of each chunk, taking the chunks in file order and no more of them once those before
// hold `limit` tokens, and converts each of those chunks into its own range and judges it, from
// the bytes that it counted, once the chunks before have given it its place; the other reads
// again and converts those chunks whose place came too late, and the seams between the ranges
// are judged after. No thread is started before the series has its memory: without room reserved
// for all that it will hold, the first pass counts on this thread and converts nothing, and the
// series takes exactly what the count needs.
// Where a border's search for whitespace passes the next chunk's start, the bytes are read in one
// pass on this thread instead. Returns whether the series read is strictly increasing, or nothing
// when the passes did not read the same bytes, or the input ended before `end`; the series is then
// to be thrown away. Throws what `read` and the series throw.
std::optional<bool> readTokenValuesInParallel(
    const ReadAt& read, std::uint64_t begin, std::uint64_t end, Series& series,
    const ParallelRead& how, std::size_t limit = std::numeric_limits<std::size_t>::max());

#endif  // MONOTONIC_FILES_PARALLEL_H_
