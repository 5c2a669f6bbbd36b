#ifndef MONOTONIC_FILES_TOKENS_H_
#define MONOTONIC_FILES_TOKENS_H_

// The token scanner under the flat and formatted readers: what the readers call, and the list of
// scanners that the tests, the fuzz targets and the benchmarks loop over.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <streambuf>
#include <string_view>

#include "base/series.h"

// Large enough that a read call costs little per value, small enough to stay in the cache.
inline constexpr std::size_t defaultBlockSize = std::size_t{1} << 17;

// Reads the whitespace-separated tokens of `in`, `blockSize` bytes at a time, and appends the
// value of each to `series`, until `limit` tokens have been read or the input ends. A token's
// value is the optionally signed decimal number it starts with, saturated to the 32-bit range,
// and 0 when no digit follows the sign; whatever follows the digits is ignored. Returns the
// number of tokens read. Throws what the stream buffer and the series throw.
std::size_t appendTokenValues(std::streambuf& in, Series& series,
                              std::size_t limit = std::numeric_limits<std::size_t>::max(),
                              std::size_t blockSize = defaultBlockSize);

// The part of a series that one thread fills alone, from `next` up to `end`. Values beyond it are
// counted but not kept, so that a file which holds more tokens than it did when the range was
// sized can never have them written outside it. Whether the values kept rise is judged as they
// are put, while they are still in the nearest cache: judged afterwards, the range would be read
// from memory once more.
struct SeriesRange {
  std::int32_t* next;
  std::int32_t* end;
  const std::int32_t* start = next;
  bool rising = true;
};

// The number of tokens in `bytes`, where `inToken` says whether the byte before them belongs to a
// token that they continue; it is left saying the same of their last byte.
std::size_t countTokens(std::string_view bytes, bool& inToken);

// appendTokenValues by one way of reading the blocks; the same into a range, which returns the
// number of tokens read, kept or not; the same into a range from bytes already in memory, read as
// one block, so the blockLead bytes in front of them must be readable and hold no token (see
// tokens_internal.h); and countTokens.
using ScanFunction = std::size_t (*)(std::streambuf& in, Series& series, std::size_t limit,
                                     std::size_t blockSize);
using FillFunction = std::size_t (*)(std::streambuf& in, SeriesRange& range, std::size_t limit,
                                     std::size_t blockSize);
using FillFromBytesFunction = std::size_t (*)(std::string_view bytes, SeriesRange& range,
                                              std::size_t limit);
using CountFunction = std::size_t (*)(std::string_view bytes, bool& inToken);

// A way of reading the blocks, which gives the same values as any other for every input.
struct TokenScanner {
  std::string_view name;
  ScanFunction appendTokenValues;
  FillFunction fillTokenValues;
  FillFromBytesFunction fillTokenValuesFromBytes;
  CountFunction countTokens;
};

// Each scanner that this processor runs, the fastest first, which is the one appendTokenValues
// reads with: the wide and the vector scanners where the processor has their instructions, and
// the scalar one, which every processor runs.
std::span<const TokenScanner> availableScanners();

// How many streams the scanner of this name has read in this process, for the tests: into a
// series (streamsReadBy), as a reader on one thread reads, and into a range (rangesFilledBy), as
// the threaded reader converts its chunks. The scanners give the same values, so only this tells
// which one a reader used.
std::size_t streamsReadBy(std::string_view scanner);
std::size_t rangesFilledBy(std::string_view scanner);

#endif  // MONOTONIC_FILES_TOKENS_H_
