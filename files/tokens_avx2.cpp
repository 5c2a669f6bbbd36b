// tokens_avx2.cpp: the vector scanner's fast path, which finds the tokens of 64-byte windows by
// their masks and converts the digits of eight tokens at once, with AVX2 and BMI; the block loop
// and the careful path around it are in tokens.cpp. It is the only source compiled for them.
//
// appendTokensByWindow reads a gathering at a time (readGathering): gatherOffsets goes through
// the windows, carrying from one to the next whether it ended inside a token (WindowCarry), and
// notes where each token's digits start and end (noteOffsets), up to gatheringCapacity tokens;
// convertBatches then converts them eight at a time, each from the sixteen bytes that end with
// its last digit, which for a token near the block's start reach into the blanks in front of it.
// It takes any token for its leading number, whatever follows the digits. The batch that holds a
// token of sixteen digits or more, and all after it, go back to the careful path, from the first
// byte of that batch's first token (tokenStart).

#include "files/tokens_internal.h"

#if MONOTONIC_VECTOR_SCANNER

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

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
// Include nothing below this line: a header's inline functions and templates would be compiled
// for AVX2 here, and the linker may keep this copy for the scalar scanner too, which would then
// stop on a processor without AVX2. Every header goes above the region.

namespace {

using files_internal::blockLead;
using files_internal::saturated;

// The vector scanner looks at a window of 64 bytes at a time, and converts the digits of eight
// tokens at once, each from the sixteen bytes that end with its last digit.
constexpr std::ptrdiff_t vectorWindow = 64;
constexpr std::size_t tokensPerBatch = 8;

// Those sixteen bytes, which for a token near the start of a block begin in the blanks in front.
constexpr std::size_t tokenBytes = sizeof(__m128i);
static_assert(blockLead >= tokenBytes);

// The most tokens that can have their digits end in one window: one a byte with whitespace after
// each, and one that ran on into it from the window before.
constexpr std::size_t windowTokenCapacity = vectorWindow / 2 + 1;

// The tokens that one gathering of windows holds before their digits are converted, eight at a
// time: few enough that the bytes they are converted from and the offsets noted for them are
// still in the nearest cache.
constexpr std::size_t gatheringCapacity = 256;

// The windows that one gathering may look at, few enough for its 32-bit offsets.
constexpr std::size_t gatheringWindowCapacity = std::size_t{1} << 24;

// One bit a byte of the 64 bytes whose two halves gave `low` and `high`, the first byte's lowest.
std::uint64_t bitPerByte(__m256i low, __m256i high) {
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

// The bytes of one window by their kind, a bit each.
struct WindowMasks {
  std::uint64_t space;
  std::uint64_t nonDigit;
  std::uint64_t signs;
};

WindowMasks masksOf(const char* window) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window));
  const __m256i high =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + vectorWindow / 2));
  return {bitPerByte(spaceBytes(low), spaceBytes(high)),
          ~bitPerByte(digitBytes(low), digitBytes(high)),
          bitPerByte(signBytes(low), signBytes(high))};
}

// For each token gathered and not yet converted, an offset from where the gathering started:
// where its digits end, or where they start.
using DigitOffsets = std::array<std::uint32_t, gatheringCapacity + tokensPerBatch>;

struct GatheredOffsets {
  DigitOffsets ends;
  // Where the digits of the same tokens start, which tells how many there are. A token whose
  // digits have started but not ended yet is noted here alone.
  DigitOffsets starts;
};

// How many slots are noted at once: a window of a series file, whose numbers are mostly ten or
// eleven characters long, holds five or six.
constexpr std::size_t slotsNotedAtOnce = 6;

// Notes where the bits of `marks` stand, the ends or the starts of tokens' digits, for the window
// at `offset` from the gathering's start, in slots from `first` on, slotsNotedAtOnce at a time
// whatever their count: a slot past the tokens takes the window's end, and the next window or the
// last batch overwrites it. Returns how many bits there were.
std::size_t noteOffsets(std::uint32_t offset, std::uint64_t marks, std::size_t first,
                        DigitOffsets& offsets) {
  const auto count = static_cast<std::size_t>(std::popcount(marks));
  for (std::size_t slot = first; slot < first + count; slot += slotsNotedAtOnce) {
#pragma GCC unroll 6
    for (std::size_t i = slot; i != slot + slotsNotedAtOnce; ++i) {
      // The instruction itself, which gives 64 for no bit as any other count: the compiler
      // would branch on the end of the bits, and the branch would miss once a window.
      offsets[i] = offset + static_cast<std::uint32_t>(_tzcnt_u64(marks));
      marks &= marks - 1;
    }
  }
  return count;
}

// What a window hands on to the next, so that the windows follow each other whatever their
// tokens: whether it ended in whitespace, after a sign or inside a run of digits.
struct WindowCarry {
  // Set at the start, since a gathering starts at whitespace or at a token, never inside one.
  std::uint64_t afterSpace = 1;
  // A sign that ends a window has the token's digits start in the next.
  std::uint64_t signAtEnd = 0;
  unsigned char inRun = 0;
};

// How far one gathering read: to `stop`, at whitespace or at a token, with `tokens` tokens before.
struct Gathering {
  const char* stop;
  std::size_t tokens;
};

// Notes the digits' starts and ends of the tokens of 64-byte windows from `base` on, until
// `wanted` are found, the gathering is full, or the block has no window left. Where the last
// window ends inside a token, the gathering stops at that token, for the next gathering or the
// careful path.
Gathering gatherOffsets(const char* base, const char* end, std::size_t wanted,
                        GatheredOffsets& offsets) {
  const char* p = base;
  const char* lastStart = base;
  std::size_t found = 0;
  std::size_t started = 0;
  WindowCarry carry;
  for (auto windows =
           std::min(static_cast<std::size_t>((end - p) / vectorWindow), gatheringWindowCapacity);
       windows != 0 && found < wanted && found + windowTokenCapacity <= gatheringCapacity;
       --windows) {
    const WindowMasks masks = masksOf(p);
    const auto offset = static_cast<std::uint32_t>(p - base);
    const std::uint64_t tokenStarts = ~masks.space & ((masks.space << 1) | carry.afterSpace);
    const std::uint64_t signStarts = tokenStarts & masks.signs;
    // Each token's digits start where it does or just after its sign, even where none follow.
    const std::uint64_t digitStarts =
        (tokenStarts & ~masks.signs) | (signStarts << 1) | carry.signAtEnd;
    carry.signAtEnd = signStarts >> 63;
    started += noteOffsets(offset, digitStarts, started, offsets.starts);
    // The carry from the start of each token runs through its sign and digits to the first byte
    // after them.
    const std::uint64_t run = ~masks.nonDigit | signStarts;
    unsigned long long sum = 0;
    carry.inRun = _addcarry_u64(carry.inRun, tokenStarts, run, &sum);
    carry.afterSpace = masks.space >> 63;
    found += noteOffsets(offset, sum & ~run, found, offsets.ends);
    if (tokenStarts != 0) lastStart = p + (63 - std::countl_zero(tokenStarts));
    p += vectorWindow;
  }
  if (carry.afterSpace == 0) {
    // Tokens end before the token that the last window ends in, whose digits may have ended too.
    if (found != 0 && base + offsets.ends[found - 1] >= lastStart) --found;
    p = lastStart;
  }
  return {p, std::min(found, wanted)};
}

// The digits of two tokens, one a 128-bit lane, from the sixteen bytes that end with each one's
// last digit: the trailing `counts` digits, less '0', behind zeros. Each lane of `counts` holds
// its token's number of digits, below sixteen, in every byte.
struct TokenPair {
  __m256i digits;
  // The byte in front of the digits, in every byte of the lane: the token's sign, or whitespace
  // in front of the token.
  __m256i front;
};

TokenPair tokenPair(const char* lowEnd, const char* highEnd, __m256i counts) {
  const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(highEnd - tokenBytes),
                                            reinterpret_cast<const __m128i*>(lowEnd - tokenBytes));
  // A byte is one of the last `count` of its lane when the count is larger than the number of
  // bytes after it, and the one in front has exactly `count` after it.
  const __m256i bytesAfter = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                              15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return {_mm256_and_si256(_mm256_sub_epi8(bytes, _mm256_set1_epi8('0')),
                           _mm256_cmpgt_epi8(counts, bytesAfter)),
          _mm256_shuffle_epi8(bytes, _mm256_xor_si256(counts, _mm256_set1_epi8(15)))};
}

// The count of the token in 32-bit lane `token` and that of the one four lanes on, in every byte
// of the low and the high lane.
template <int token>
__m256i pairCounts(__m256i counts) {
  return _mm256_shuffle_epi8(counts, _mm256_set1_epi8(4 * token));
}

// The multiply-and-add weights of adjacent parts, the earlier one in the low half: each pair
// becomes the earlier part times `earlierWeight` plus the later one, which is how decimal digits
// combine into numbers of twice as many digits.
constexpr std::int16_t byteWeights(std::int16_t earlierWeight) {
  return static_cast<std::int16_t>(earlierWeight + (1 << 8));
}
constexpr std::int32_t wordWeights(std::int32_t earlierWeight) { return earlierWeight + (1 << 16); }

// Each lane of `digits` in groups of four digits, as four 32-bit numbers.
__m256i groupsOfFour(__m256i digits) {
  const __m256i pairs = _mm256_maddubs_epi16(digits, _mm256_set1_epi16(byteWeights(10)));
  return _mm256_madd_epi16(pairs, _mm256_set1_epi32(wordWeights(100)));
}

// The four tokens of two pairs, in the order of their 64-bit lanes (first's low lane, second's
// low lane, first's high lane, second's high lane), each saturated to 2^31 in its low half; a
// larger one has all ones there.
__m256i pairMagnitudes(__m256i first, __m256i second) {
  // Each 64-bit lane holds the first eight digits' number in its low half, the last eight's in
  // its high half.
  const __m256i eights =
      _mm256_madd_epi16(_mm256_packus_epi32(groupsOfFour(first), groupsOfFour(second)),
                        _mm256_set1_epi32(wordWeights(10'000)));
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
bool convertBatch(const char* base, const GatheredOffsets& offsets, std::size_t first,
                  std::int32_t* values) {
  const std::uint32_t* const end = offsets.ends.data() + first;
  const __m256i counts = _mm256_sub_epi32(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(end)),
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets.starts.data() + first)));
  if (_mm256_testz_si256(counts, _mm256_set1_epi32(~15)) == 0) return false;
  // Paired so that the tokens come out of the two registers of magnitudes in turn.
  const TokenPair t04 = tokenPair(base + end[0], base + end[4], pairCounts<0>(counts));
  const TokenPair t26 = tokenPair(base + end[2], base + end[6], pairCounts<2>(counts));
  const TokenPair t15 = tokenPair(base + end[1], base + end[5], pairCounts<1>(counts));
  const TokenPair t37 = tokenPair(base + end[3], base + end[7], pairCounts<3>(counts));
  __m256i magnitude =
      interleaved(pairMagnitudes(t04.digits, t26.digits), pairMagnitudes(t15.digits, t37.digits));
  // Each pair's lanes give the 32-bit lanes of its two tokens.
  const __m256i fronts =
      _mm256_blend_epi32(_mm256_blend_epi32(t04.front, t15.front, 0b0010'0010),
                         _mm256_blend_epi32(t26.front, t37.front, 0b1000'1000), 0b1100'1100);
  const __m256i negative = _mm256_cmpeq_epi32(fronts, _mm256_set1_epi8('-'));
  // A positive value stops at 2^31 - 1, a negative one at 2^31, which negates to the least value.
  magnitude = _mm256_min_epu32(
      magnitude,
      _mm256_sub_epi32(_mm256_set1_epi32(std::numeric_limits<std::int32_t>::max()), negative));
  const __m256i value = _mm256_sub_epi32(_mm256_xor_si256(magnitude, negative), negative);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(values), value);
  return true;
}

// Converts the first `count` gathered tokens into `values`, eight at a time. Returns how many it
// converted: all of them, or those before the batch that holds a token of sixteen digits or more.
std::size_t convertBatches(const char* base, GatheredOffsets& offsets, std::size_t count,
                           std::int32_t* values) {
  // The last batch is converted whole, its slots past the tokens with the last token again.
  const auto past = static_cast<std::ptrdiff_t>(count);
  std::fill_n(offsets.ends.begin() + past, tokensPerBatch, offsets.ends[count - 1]);
  std::fill_n(offsets.starts.begin() + past, tokensPerBatch, offsets.starts[count - 1]);
  for (std::size_t first = 0; first < count; first += tokensPerBatch) {
    if (!convertBatch(base, offsets, first, values + first)) return first;
  }
  return count;
}

using GatheredValues = std::array<std::int32_t, gatheringCapacity + tokensPerBatch>;

// Where the token whose digits end at `digitsEnd` starts, for a token that starts at `base` or
// after it.
constexpr const char* tokenStart(const char* base, const char* digitsEnd) {
  const char* start = digitsEnd;
  while (start != base && isDigit(start[-1])) --start;
  if (start != base && (start[-1] == '-' || start[-1] == '+')) --start;
  return start;
}

// Reads up to `wanted` tokens of windows from `p` on into `values`: one gathering, converted.
// The batch of eight that holds a token of sixteen digits or more, and all after it, are left
// to the careful path.
Gathering readGathering(const char* p, const char* end, std::size_t wanted,
                        GatheredValues& values) {
  GatheredOffsets offsets;
  const Gathering gathering = gatherOffsets(p, end, wanted, offsets);
  if (gathering.tokens == 0) return gathering;
  const std::size_t converted = convertBatches(p, offsets, gathering.tokens, values.data());
  if (converted == gathering.tokens) return gathering;
  return {tokenStart(p, p + offsets.ends[converted]), converted};
}

}  // namespace

namespace files_internal {

// Finds the tokens of a window by its masks and reads the leading number of each, whatever
// follows its digits. The values are gathered and appended a gathering at a time, which keeps the
// series' end out of the loop.
template <typename Output>
const char* appendTokensByWindow(const char* p, const char* end, Output& output, std::size_t& count,
                                 std::size_t limit) {
  GatheredValues values;
  for (;;) {
    const Gathering gathering = readGathering(p, end, limit - count, values);
    appendValues(output, values.data(), gathering.tokens);
    count += gathering.tokens;
    // Only a full gathering leaves more to read.
    if (gathering.tokens + windowTokenCapacity <= gatheringCapacity) return gathering.stop;
    p = gathering.stop;
  }
}

// A token starts at each byte that is no whitespace after one that is: each 32 bytes are set
// beside the 32 that start one byte before them, and the starts are summed in a byte a lane for
// up to 255 rounds, then in 64-bit sums.
std::size_t countTokensByWindow(std::string_view bytes, bool& inToken) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  if (p == end) return 0;
  auto count = static_cast<std::size_t>(!inToken && !isSpace(*p));
  ++p;
  constexpr std::ptrdiff_t lane = sizeof(__m256i);
  const __m256i zero = _mm256_setzero_si256();
  while (end - p >= lane) {
    const char* const stop = p + lane * std::min<std::ptrdiff_t>((end - p) / lane, 255);
    __m256i starts = zero;
    for (; p != stop; p += lane) {
      const __m256i here = spaceBytes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
      const __m256i before =
          spaceBytes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1)));
      starts = _mm256_sub_epi8(starts, _mm256_andnot_si256(here, before));
    }
    const __m256i sums = _mm256_sad_epu8(starts, zero);
    count +=
        static_cast<std::size_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                 _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  }
  return count + files_internal::countTokensByByte(p, end, !isSpace(p[-1]), inToken);
}

template const char* appendTokensByWindow(const char*, const char*, Series&, std::size_t&,
                                          std::size_t);
template const char* appendTokensByWindow(const char*, const char*, SeriesRange&, std::size_t&,
                                          std::size_t);

}  // namespace files_internal

MONOTONIC_END_TARGET

#endif  // MONOTONIC_VECTOR_SCANNER
