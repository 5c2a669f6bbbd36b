#ifndef MONOTONIC_FILES_TOKENS_INTERNAL_H_
#define MONOTONIC_FILES_TOKENS_INTERNAL_H_

// The token scanner under the flat and formatted readers: what the readers call, the list of
// scanners that the tests, the fuzz target and the benchmarks loop over, and what its two
// sources, tokens.cpp and tokens_avx2.cpp, share.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <streambuf>
#include <string_view>

#include "verdict/series.h"

// The vector scanner is written for x86-64 with the compilers' AVX2 and BMI intrinsics; every
// other processor, and an x86-64 one without them, reads with the scalar scanner alone.
#if defined(__x86_64__) && defined(__GNUC__)
#define MONOTONIC_VECTOR_SCANNER 1
#else
#define MONOTONIC_VECTOR_SCANNER 0
#endif

namespace internal {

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
// sized can never have them written outside it.
struct SeriesRange {
  std::int32_t* next;
  std::int32_t* end;
};

// The number of tokens in `bytes`, where `inToken` says whether the byte before them belongs to a
// token that they continue; it is left saying the same of their last byte.
std::size_t countTokens(std::string_view bytes, bool& inToken);

// appendTokenValues by one way of reading the blocks; the same into a range, which returns the
// number of tokens read, kept or not; and countTokens.
using ScanFunction = std::size_t (*)(std::streambuf& in, Series& series, std::size_t limit,
                                     std::size_t blockSize);
using FillFunction = std::size_t (*)(std::streambuf& in, SeriesRange& range, std::size_t limit,
                                     std::size_t blockSize);
using CountFunction = std::size_t (*)(std::string_view bytes, bool& inToken);

// A way of reading the blocks, which gives the same values as any other for every input.
struct TokenScanner {
  std::string_view name;
  ScanFunction appendTokenValues;
  FillFunction fillTokenValues;
  CountFunction countTokens;
};

// Each scanner that this processor runs, the fastest first, which is the one appendTokenValues
// reads with: the vector scanner where the processor has its instructions, and the scalar one,
// which every processor runs.
std::span<const TokenScanner> availableScanners();

// What tokens.cpp and tokens_avx2.cpp share.

// Any magnitude from 2^31 on is out of range for both signs, so the digit run is cut there and
// neither the arithmetic nor the conversion can overflow, however many digits follow.
inline constexpr std::uint64_t saturated = std::uint64_t{1} << 31;

// Bytes kept in front of a block, so that the vector scanner can read the sixteen bytes that end
// with the last digit of a token near the block's start; they hold blanks, never a token.
inline constexpr std::size_t blockLead = 16;

// Where the scanners put a value: at the series' end, or at the range's next place while it lasts.
inline void appendValue(Series& series, std::int32_t value) { series.push_back(value); }
inline void appendValue(SeriesRange& range, std::int32_t value) {
  if (range.next != range.end) *range.next++ = value;
}
inline void appendValues(Series& series, const std::int32_t* values, std::size_t count) {
  series.insert(series.end(), values, values + count);
}
inline void appendValues(SeriesRange& range, const std::int32_t* values, std::size_t count) {
  const auto room = static_cast<std::size_t>(range.end - range.next);
  range.next = std::copy_n(values, std::min(count, room), range.next);
}

#if MONOTONIC_VECTOR_SCANNER
// The vector scanner's fast path, in tokens_avx2.cpp, for a processor with AVX2 and BMI (on any
// other it would stop at the first such instruction): appends the values of the tokens from `p`
// on while they lie well inside the block and `count` is short of `limit`, counting each.
// Returns where it stopped: at whitespace, or at a token for the careful path.
// Compiled for a Series and a SeriesRange.
template <typename Output>
const char* appendTokensByWindow(const char* p, const char* end, Output& output, std::size_t& count,
                                 std::size_t limit);

// countTokens by 32 bytes at a time, in tokens_avx2.cpp.
std::size_t countTokensByWindow(std::string_view bytes, bool& inToken);
#endif

}  // namespace internal

#endif  // MONOTONIC_FILES_TOKENS_INTERNAL_H_
