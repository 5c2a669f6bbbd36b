// tokens_avx2.cpp: the vector scanner's fast path, which finds the tokens of 64-byte windows by
// their masks and converts the digits of eight tokens at once, with AVX2 and BMI; the block loop
// and the careful path around it are in tokens.cpp. It is the only source compiled for them
// alone.
//
// The window path itself, appendTokensByWindow, is tokens_window.inc, which the wide scanner's
// tokens_avx512.cpp compiles too; here are its three steps for AVX2: masksOf, which finds the
// kinds of a window's bytes from its two halves, noteOffsets, which notes where the bits of a
// mask stand one bit at a time, and convertBatchesAtOnce, which converts one batch of eight
// tokens, two a register; and its countTokensByWindow, by 32 bytes at a time.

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
MONOTONIC_BEGIN_TARGET(target("avx2,bmi"))
// Include nothing below this line but the window path, which includes nothing itself: a header's
// inline functions and templates would be compiled for AVX2 here, and the linker may keep this
// copy for the scalar scanner too, which would then stop on a processor without AVX2. Every
// header goes above the region.

namespace {

// How many slots noteOffsets notes at once: a window of a series file, whose numbers are mostly
// ten or eleven characters long, holds five or six.
constexpr std::size_t slotsNotedAtOnce = 6;

// How many batches of eight tokens convertBatchesAtOnce converts at a time: the two tokens of
// each of four 256-bit registers, one a 128-bit lane.
constexpr std::size_t batchesConvertedAtOnce = 1;

}  // namespace

#define MONOTONIC_WINDOW_TARGET avx2
#include "files/tokens_window.inc"
#undef MONOTONIC_WINDOW_TARGET

namespace {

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

WindowMasks masksOf(const char* window) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window));
  const __m256i high =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + vectorWindow / 2));
  return {bitPerByte(spaceBytes(low), spaceBytes(high)),
          ~bitPerByte(digitBytes(low), digitBytes(high)),
          bitPerByte(signBytes(low), signBytes(high))};
}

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

// One batch, converted whole or, where it holds a token of sixteen digits or more, not at all.
std::size_t convertBatchesAtOnce(const char* base, const GatheredOffsets& offsets,
                                 std::size_t first, std::int32_t* values) {
  const std::uint32_t* const end = offsets.ends.data() + first;
  const __m256i counts = _mm256_sub_epi32(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(end)),
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets.starts.data() + first)));
  if (_mm256_testz_si256(counts, _mm256_set1_epi32(~15)) == 0) return 0;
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
  return 1;
}

}  // namespace

// A token starts at each byte that is no whitespace after one that is: each 32 bytes are set
// beside the 32 that start one byte before them, and the starts are summed in a byte a lane for
// up to 255 rounds, then in 64-bit sums.
std::size_t files_internal::avx2::countTokensByWindow(std::string_view bytes, bool& inToken) {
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

MONOTONIC_END_TARGET

#endif  // MONOTONIC_VECTOR_SCANNER
