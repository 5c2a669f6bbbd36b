// tokens_avx2.cpp: the vector scanner's fast path, which finds the tokens of 64-byte windows by
// their masks and converts the digits of eight tokens at once, with AVX2 and BMI; the block loop
// and the careful path around it are in tokens.cpp.

#include "files/tokens_internal.h"

#if MONOTONIC_VECTOR_SCANNER

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "files/characters.h"

// Every function from here to the end of the file may use AVX2 and BMI: appendTokenValues reads
// with them only where the processor has them.
#define MONOTONIC_VECTOR_INSTRUCTIONS target("avx2,bmi")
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
MONOTONIC_BEGIN_TARGET(MONOTONIC_VECTOR_INSTRUCTIONS)

namespace {

using internal::blockLead;
using internal::saturated;

// The vector scanner looks at a window of 64 bytes at a time, and converts the digits of eight
// tokens at once, each from the sixteen bytes that end with its last digit.
constexpr std::ptrdiff_t vectorWindow = 64;
constexpr std::size_t batchTokens = 8;

// Those sixteen bytes, which for a token near the start of a block begin in the blanks in front.
constexpr std::size_t tokenBytes = sizeof(__m128i);
static_assert(blockLead >= tokenBytes);

// At most this many tokens have their digits end in a window: one a byte with whitespace after
// each, and one that ran on into it from the window before.
constexpr std::size_t windowTokens = vectorWindow / 2 + 1;

// One bit a byte of the 64 bytes whose two halves gave `low` and `high`, the first byte's lowest.
std::uint64_t windowMask(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         (std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32);
}

// Each whitespace byte is the entry of a table indexed by its low four bits, and no other byte
// is: a byte with its top bit set looks up 0, and the entries that are no whitespace are 0 too.
__m256i spaceBytes(__m256i bytes) {
  const __m256i table =
      _mm256_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0, ' ', 0, 0,
                       0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0);
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, bytes), bytes);
}

// A digit is a byte whose distance above '0' is at most 9: an unsigned minimum that leaves the
// distance as it is.
__m256i digitBytes(__m256i bytes) {
  const __m256i digit = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
}

// A sign counts only where a token starts; elsewhere it is one of the bytes after the digits.
__m256i signBytes(__m256i bytes) {
  return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-')),
                         _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('+')));
}

// The masks of the window at `p`: its whitespace, the bytes that hold no digit, and its signs.
void windowMasks(const char* p, std::uint64_t& space, std::uint64_t& nonDigit,
                 std::uint64_t& signs) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + vectorWindow / 2));
  space = windowMask(spaceBytes(low), spaceBytes(high));
  nonDigit = ~windowMask(digitBytes(low), digitBytes(high));
  signs = windowMask(signBytes(low), signBytes(high));
}

// How many tokens the windows gather before their digits are converted, eight at a time: few
// enough that the bytes they are converted from and the offsets noted for them are still in the
// nearest cache.
constexpr std::size_t gatheredTokens = 256;

// For each token gathered and not yet converted, an offset from where the gathering started:
// where its digits end, or where they start.
using DigitOffsets = std::array<std::uint32_t, gatheredTokens + batchTokens>;

// The slots noted at once: a window of a series file, whose numbers are mostly ten or eleven
// characters long, holds five or six.
constexpr std::size_t notedTogether = 6;

// The windows one gathering looks at, few enough for its 32-bit offsets.
constexpr std::size_t gatheredWindows = std::size_t{1} << 24;

// The digits of two tokens, one a 128-bit lane, from the sixteen bytes that end with each one's
// last digit: the trailing `counts` digits, less '0', behind zeros. Each lane of `counts` holds
// its token's number of digits, below sixteen, in every byte. The byte in front of the digits is
// the token's sign, or whitespace in front of the token; `front` gets it in every byte of the lane.
__m256i tokenPair(const char* lowEnd, const char* highEnd, __m256i counts, __m256i& front) {
  const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(highEnd - tokenBytes),
                                            reinterpret_cast<const __m128i*>(lowEnd - tokenBytes));
  // A byte is one of the last `count` of its lane when the count is larger than the number of
  // bytes after it, and the one in front has exactly `count` after it.
  const __m256i bytesAfter = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                              15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  front = _mm256_shuffle_epi8(bytes, _mm256_xor_si256(counts, _mm256_set1_epi8(15)));
  return _mm256_and_si256(_mm256_sub_epi8(bytes, _mm256_set1_epi8('0')),
                          _mm256_cmpgt_epi8(counts, bytesAfter));
}

// The count of the token in 32-bit lane `token` and that of the one four lanes on, in every byte
// of the low and the high lane.
template <int token>
__m256i pairCounts(__m256i counts) {
  return _mm256_shuffle_epi8(counts, _mm256_set1_epi8(4 * token));
}

// Each lane of `digits` in groups of four digits, as four 32-bit numbers.
__m256i groupsOfFour(__m256i digits) {
  const __m256i pairs = _mm256_maddubs_epi16(digits, _mm256_set1_epi16(0x010A));
  return _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x0001'0064));
}

// The four tokens of two pairs, in the order of their 64-bit lanes (first's low lane, second's
// low lane, first's high lane, second's high lane), each saturated to 2^31 in its low half; a
// larger one has all ones there.
__m256i pairMagnitudes(__m256i first, __m256i second) {
  // Each 64-bit lane holds the first eight digits' number in its low half, the last eight's in
  // its high half.
  const __m256i eights =
      _mm256_madd_epi16(_mm256_packus_epi32(groupsOfFour(first), groupsOfFour(second)),
                        _mm256_set1_epi32(0x0001'2710));
  const __m256i value = _mm256_add_epi64(_mm256_mul_epu32(eights, _mm256_set1_epi64x(100'000'000)),
                                         _mm256_srli_epi64(eights, 32));
  const __m256i tooLarge = _mm256_cmpgt_epi64(value, _mm256_set1_epi64x(saturated));
  return _mm256_or_si256(value, tooLarge);
}

// The low halves of the 64-bit lanes of `even`, then of `odd`, in turn.
__m256i interleaved(__m256i even, __m256i odd) {
  return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0b1010'1010);
}

// Converts the eight tokens gathered from `first` on, read from `base` on, into their values at
// `values`. Returns false, and converts nothing, when one of them has sixteen digits or more.
bool convertBatch(const char* base, const DigitOffsets& ends, const DigitOffsets& starts,
                  std::size_t first, std::int32_t* values) {
  const std::uint32_t* const end = ends.data() + first;
  const __m256i counts =
      _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(end)),
                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts.data() + first)));
  if (_mm256_testz_si256(counts, _mm256_set1_epi32(~15)) == 0) return false;
  __m256i front04;
  __m256i front26;
  __m256i front15;
  __m256i front37;
  // Paired so that the tokens come out of the two registers of magnitudes in turn.
  const __m256i t04 = tokenPair(base + end[0], base + end[4], pairCounts<0>(counts), front04);
  const __m256i t26 = tokenPair(base + end[2], base + end[6], pairCounts<2>(counts), front26);
  const __m256i t15 = tokenPair(base + end[1], base + end[5], pairCounts<1>(counts), front15);
  const __m256i t37 = tokenPair(base + end[3], base + end[7], pairCounts<3>(counts), front37);
  __m256i magnitude = interleaved(pairMagnitudes(t04, t26), pairMagnitudes(t15, t37));
  // Each pair's lanes give the 32-bit lanes of its two tokens.
  const __m256i fronts =
      _mm256_blend_epi32(_mm256_blend_epi32(front04, front15, 0b0010'0010),
                         _mm256_blend_epi32(front26, front37, 0b1000'1000), 0b1100'1100);
  const __m256i negative = _mm256_cmpeq_epi32(fronts, _mm256_set1_epi8('-'));
  // A positive value stops at 2^31 - 1, a negative one at 2^31, which negates to INT32_MIN.
  magnitude = _mm256_min_epu32(magnitude, _mm256_sub_epi32(_mm256_set1_epi32(INT32_MAX), negative));
  const __m256i value = _mm256_sub_epi32(_mm256_xor_si256(magnitude, negative), negative);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(values), value);
  return true;
}

// Notes where the `count` bits of `marks` stand, the ends or the starts of tokens' digits,
// for the window at `offset` from the gathering's start, in slots from `found` on,
// notedTogether at a time whatever the count: a slot past the tokens takes the window's end, and
// the next window or the last batch overwrites it.
void noteTokens(std::uint32_t offset, std::uint64_t marks, std::size_t found, std::size_t count,
                DigitOffsets& offsets) {
  for (std::size_t slot = found; slot < found + count; slot += notedTogether) {
#pragma GCC unroll 6
    for (std::size_t i = slot; i != slot + notedTogether; ++i) {
      // The instruction itself, which gives 64 for no bit as any other count: the compiler
      // would branch on the end of the bits, and the branch would miss once a window.
      offsets[i] = offset + static_cast<std::uint32_t>(_tzcnt_u64(marks));
      marks &= marks - 1;
    }
  }
}

using GatheredValues = std::array<std::int32_t, gatheredTokens + batchTokens>;

// Where the token whose digits end at `digitsEnd` starts, for a token that starts at `base` or
// after it.
constexpr const char* tokenStart(const char* base, const char* digitsEnd) {
  const char* start = digitsEnd;
  while (start != base && isDigit(start[-1])) --start;
  if (start != base && (start[-1] == '-' || start[-1] == '+')) --start;
  return start;
}

// Reads the tokens of 64-byte windows from `p` on into `values`, counting them in `found`, until
// `wanted` are found, the values could fill, or the block has no window left. A window carries
// into the next whether it ends in whitespace, after a sign or inside a run of digits, so that the
// windows follow each other whatever their tokens. Where the last window ends inside a token, the
// token is left to the next gathering or the careful path, and so are a token of sixteen digits
// or more and those after it. Returns where it stopped, at whitespace or a token.
const char* readWindows(const char* p, const char* end, GatheredValues& values, std::size_t& found,
                        std::size_t wanted) {
  const char* const base = p;
  const char* lastStart = p;
  DigitOffsets ends;
  // Where the digits of the same tokens start, which tells how many there are. A token whose
  // digits have started but not ended yet is noted here alone.
  DigitOffsets starts;
  found = 0;
  std::size_t started = 0;
  // `p` stands at whitespace or at the start of a token, never inside one.
  std::uint64_t afterSpace = 1;
  unsigned char inRun = 0;
  // A sign that ends a window has the token's digits start in the next.
  std::uint64_t signAtEnd = 0;
  for (auto windows = std::min(static_cast<std::size_t>((end - p) / vectorWindow), gatheredWindows);
       windows != 0 && found < wanted && found + windowTokens <= gatheredTokens; --windows) {
    std::uint64_t space = 0;
    std::uint64_t nonDigit = 0;
    std::uint64_t signs = 0;
    windowMasks(p, space, nonDigit, signs);
    const std::uint64_t tokenStarts = ~space & ((space << 1) | afterSpace);
    const std::uint64_t signStarts = tokenStarts & signs;
    // Each token's digits start where it does or just after its sign, even where none follow.
    const std::uint64_t digitStarts = (tokenStarts & ~signs) | (signStarts << 1) | signAtEnd;
    signAtEnd = signStarts >> 63;
    const auto startCount = static_cast<std::size_t>(std::popcount(digitStarts));
    noteTokens(static_cast<std::uint32_t>(p - base), digitStarts, started, startCount, starts);
    started += startCount;
    // The carry from the start of each token runs through its sign and digits to the first byte
    // after them.
    const std::uint64_t run = ~nonDigit | signStarts;
    unsigned long long sum = 0;
    inRun = _addcarry_u64(inRun, tokenStarts, run, &sum);
    const std::uint64_t digitStops = sum & ~run;
    afterSpace = space >> 63;
    const auto count = static_cast<std::size_t>(std::popcount(digitStops));
    noteTokens(static_cast<std::uint32_t>(p - base), digitStops, found, count, ends);
    found += count;
    if (tokenStarts != 0) lastStart = p + (63 - std::countl_zero(tokenStarts));
    p += vectorWindow;
  }
  if (afterSpace == 0) {
    // Tokens end before the token that the last window ends in, whose digits may have ended too.
    if (found != 0 && base + ends[found - 1] >= lastStart) --found;
    p = lastStart;
  }
  found = std::min(found, wanted);
  if (found == 0) return p;
  // The last batch is converted whole, its slots past the tokens with the last token again.
  std::fill_n(ends.begin() + static_cast<std::ptrdiff_t>(found), batchTokens, ends[found - 1]);
  std::fill_n(starts.begin() + static_cast<std::ptrdiff_t>(found), batchTokens, starts[found - 1]);
  for (std::size_t first = 0; first < found; first += batchTokens) {
    if (!convertBatch(base, ends, starts, first, values.data() + first)) {
      found = first;
      return tokenStart(base, base + ends[first]);
    }
  }
  return p;
}

}  // namespace

namespace internal {

// appendPlainTokens with AVX2 and BMI: finds the tokens of a window by its masks and reads the
// leading number of each, whatever follows its digits. The values are gathered in batches and
// appended a batch at a time, which keeps the series' end out of the loop.
const char* appendTokensByWindow(const char* p, const char* end, Series& series, std::size_t& count,
                                 std::size_t limit) {
  GatheredValues values;
  for (;;) {
    std::size_t found = 0;
    const char* const stop = readWindows(p, end, values, found, limit - count);
    series.insert(series.end(), values.begin(),
                  values.begin() + static_cast<std::ptrdiff_t>(found));
    count += found;
    // Only a full gathering leaves more to read.
    if (found + windowTokens <= gatheredTokens) return stop;
    p = stop;
  }
}

}  // namespace internal

MONOTONIC_END_TARGET

#endif  // MONOTONIC_VECTOR_SCANNER
