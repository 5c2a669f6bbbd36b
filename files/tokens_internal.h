#ifndef MONOTONIC_FILES_TOKENS_INTERNAL_H_
#define MONOTONIC_FILES_TOKENS_INTERNAL_H_

// What the token scanner's sources, tokens.cpp, tokens_avx2.cpp and tokens_avx512.cpp, share, and
// whether this build has the vector scanners at all. Other folders include "files/tokens.h"
// instead.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/series.h"
#include "files/tokens.h"
#include "verdict/verdict.h"

// The vector scanner is written for x86-64 with the compilers' AVX2 and BMI intrinsics; every
// other processor, and an x86-64 one without them, reads with the scalar scanner alone.
#if defined(__x86_64__) && defined(__GNUC__)
#define MONOTONIC_VECTOR_SCANNER 1
#else
#define MONOTONIC_VECTOR_SCANNER 0
#endif

// The start and the end of a region of a source whose functions are compiled for `instructions`,
// a target attribute such as target("avx2,bmi"), for the vector scanners' sources.
#define MONOTONIC_PRAGMA(words) _Pragma(#words)
#if defined(__clang__)
#define MONOTONIC_BEGIN_TARGET(instructions) \
  MONOTONIC_PRAGMA(clang attribute push(__attribute__((instructions)), apply_to = function))
#define MONOTONIC_END_TARGET MONOTONIC_PRAGMA(clang attribute pop)
#else
#define MONOTONIC_BEGIN_TARGET(instructions) \
  MONOTONIC_PRAGMA(GCC push_options) MONOTONIC_PRAGMA(GCC instructions)
#define MONOTONIC_END_TARGET MONOTONIC_PRAGMA(GCC pop_options)
#endif

namespace files_internal {

// Any magnitude from 2^31 on is out of range for both signs, so the digit run is cut there and
// neither the arithmetic nor the conversion can overflow, however many digits follow.
inline constexpr std::uint64_t saturated = std::uint64_t{1} << 31;

// Bytes kept in front of a block, so that the vector scanner can read the sixteen bytes that end
// with the last digit of a token near the block's start; they hold blanks, never a token.
inline constexpr std::size_t blockLead = 16;

// Where the scanners put a value: at the series' end, or at the range's next place while it lasts.
inline void appendValue(Series& series, std::int32_t value) { series.push_back(value); }
// The values just put into `range`, from `from` on, judged with the one kept before them.
inline void judgePut(SeriesRange& range, const std::int32_t* from) {
  if (from != range.start) --from;
  range.rising = range.rising && isMonotonicallyIncreasing(std::span(from, range.next));
}
inline void appendValue(SeriesRange& range, std::int32_t value) {
  if (range.next == range.end) return;
  *range.next++ = value;
  judgePut(range, range.next - 1);
}
inline void appendValues(Series& series, const std::int32_t* values, std::size_t count) {
  series.insert(series.end(), values, values + count);
}
inline void appendValues(SeriesRange& range, const std::int32_t* values, std::size_t count) {
  const auto room = static_cast<std::size_t>(range.end - range.next);
  const std::int32_t* const from = range.next;
  range.next = std::copy_n(values, std::min(count, room), range.next);
  judgePut(range, from);
}

// A block on the stack, small enough for any stack, for when memory is too short for the usual.
using FallbackBlock = std::array<char, 4096 + blockLead>;

// Where a block is read into, and how many bytes at a time.
struct Block {
  char* data;
  std::size_t size;
};

// The block to read `size` bytes at a time into, for the scanners and the threaded reader's count,
// behind blockLead blanks: in `storage`, starting on a cache line, since the kernel copies a file
// there several times faster than 16 bytes past one, where the allocator puts large blocks. Where
// memory is too short for it, the block is in `fallback`, and its size shrinks to fit: the read is
// slower, but a series whose storage was reserved first is not lost for want of a block to read it
// through.
Block allocateBlock(std::size_t size, std::unique_ptr<char[]>& storage, FallbackBlock& fallback);

// countTokens a byte at a time over the bytes from `p` to `end`, where `inTokenBefore` says
// whether the byte before `p` was part of a token: the last few bytes that the word and the
// window counters leave. Sets `inToken` for the last byte.
std::size_t countTokensByByte(const char* p, const char* end, bool inTokenBefore, bool& inToken);

#if MONOTONIC_VECTOR_SCANNER
// The window path, in tokens_window.inc, compiled for AVX2 and BMI in tokens_avx2.cpp (the vector
// scanner) and for AVX-512 beside them in tokens_avx512.cpp (the wide scanner); on a processor
// without its instructions each would stop at the first of them. Appends the values of the tokens
// from `p` on while they lie well inside the block and `count` is short of `limit`, counting each.
// Returns where it stopped: at whitespace, or at a token for the careful path. Compiled for a
// Series and a SeriesRange.
// Beside it, in each scanner's own source, countTokens for the same scanner: by 32 bytes at a
// time with AVX2, by 64 with AVX-512.
namespace avx2 {
template <typename Output>
const char* appendTokensByWindow(const char* p, const char* end, Output& output, std::size_t& count,
                                 std::size_t limit);
std::size_t countTokensByWindow(std::string_view bytes, bool& inToken);
}  // namespace avx2
namespace avx512 {
template <typename Output>
const char* appendTokensByWindow(const char* p, const char* end, Output& output, std::size_t& count,
                                 std::size_t limit);
std::size_t countTokensByWindow(std::string_view bytes, bool& inToken);
}  // namespace avx512
#endif

}  // namespace files_internal

#endif  // MONOTONIC_FILES_TOKENS_INTERNAL_H_
