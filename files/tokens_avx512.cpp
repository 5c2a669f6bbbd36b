// tokens_avx512.cpp: the wide scanner's fast path, the vector scanner's window path
// (tokens_window.inc) with its three steps in AVX-512: masksOf takes the kinds of a window's bytes
// from one 64-byte load, noteOffsets compresses the positions of a mask's bits into place sixteen
// at a time, where the vector scanner finds them one bit at a time, and convertBatchesAtOnce
// converts two batches of eight tokens, four a register, where the vector scanner converts one. Its
// countTokensByWindow counts a window's tokens from the same mask of whitespace. It is the only
// source compiled for AVX-512.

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

// Every function from here to the end of the file may use AVX-512 (F, BW, VL and VBMI2) besides
// AVX2 and BMI: appendTokenValues reads with them only where the processor has them all.
MONOTONIC_BEGIN_TARGET(target("avx2,bmi,avx512f,avx512bw,avx512vl,avx512vbmi2"))
// Include nothing below this line but the window path, which includes nothing itself: a header's
// inline functions and templates would be compiled for AVX-512 here, and the linker may keep this
// copy for the other scanners too, which would then stop on a processor without it. Every header
// goes above the region.

namespace {

// How many slots noteOffsets notes at once: the 32-bit offsets of one 512-bit register.
constexpr std::size_t slotsNotedAtOnce = sizeof(__m512i) / sizeof(std::uint32_t);

// How many batches of eight tokens convertBatchesAtOnce converts at a time: the four tokens of
// each of four 512-bit registers, one a 128-bit lane.
constexpr std::size_t batchesConvertedAtOnce = 2;

}  // namespace

#define MONOTONIC_WINDOW_TARGET avx512
#include "files/tokens_window.inc"
#undef MONOTONIC_WINDOW_TARGET

namespace {

// The 32-bit and the 64-bit lanes of a register, all kept by the zero-masked forms of the steps
// below, which are then the plain instructions: g++ 12 warns that the plain forms' undefined fill
// may be used uninitialized.
constexpr __mmask16 everyLane = 0xFFFF;
constexpr __mmask8 every64BitLane = 0xFF;

// Each whitespace byte is the entry of a table indexed by its low four bits, and no other byte
// is: a byte with its top bit set looks up 0, and the entries that are no whitespace are 0 too.
std::uint64_t spaceMask(__m512i bytes) {
  const __m512i table = _mm512_maskz_broadcast_i32x4(
      everyLane, _mm_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0));
  return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, bytes), bytes);
}

WindowMasks masksOf(const char* window) {
  const __m512i bytes = _mm512_loadu_si512(window);
  // A digit is below 10 once '0' is taken away.
  const __m512i fromZero = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
  return {spaceMask(bytes), _mm512_cmpge_epu8_mask(fromZero, _mm512_set1_epi8(10)),
          _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-')) |
              _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('+'))};
}

std::size_t noteOffsets(std::uint32_t offset, std::uint64_t marks, std::size_t first,
                        DigitOffsets& offsets) {
  const auto count = static_cast<std::size_t>(std::popcount(marks));
  // The position of each set bit, in their order, in the bytes from the lowest on.
  const __m512i positions = _mm512_set_epi8(
      63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
      40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
      17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  __m512i positionsLeft = _mm512_maskz_compress_epi8(marks, positions);
  const __m512i window = _mm512_set1_epi32(static_cast<int>(offset));
  // The first sixteen are noted whatever the count, since a window of a series file seldom holds
  // more and a branch on none would miss.
  for (std::size_t slot = first;; slot += slotsNotedAtOnce) {
    const __m512i widened = _mm512_maskz_cvtepu8_epi32(
        everyLane, _mm512_maskz_extracti32x4_epi32(0xF, positionsLeft, 0));
    _mm512_storeu_si512(offsets.data() + slot, _mm512_add_epi32(window, widened));
    if (slot + slotsNotedAtOnce >= first + count) return count;
    // The next sixteen positions down to the lowest bytes.
    positionsLeft = _mm512_maskz_alignr_epi32(everyLane, positionsLeft, positionsLeft, 4);
  }
}

// The digits of the four tokens `token`, `token` + 4, + 8 and + 12 of those whose digits end at
// `ends`, one a 128-bit lane, from the sixteen bytes that end with each one's last digit: the
// trailing `counts` digits, less '0', behind zeros. Each lane of `counts` holds its token's
// number of digits, below sixteen, in every byte.
struct TokenQuad {
  __m512i digits;
  // The byte in front of the digits, in every byte of the lane: the token's sign, or whitespace
  // in front of the token.
  __m512i front;
};

template <int token>
TokenQuad tokenQuad(const char* base, const std::uint32_t* ends, __m512i counts) {
  const auto bytesOf = [&](int lane) {
    return _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(base + ends[token + 4 * lane] - tokenBytes));
  };
  __m512i bytes = _mm512_zextsi128_si512(bytesOf(0));
  bytes = _mm512_inserti32x4(bytes, bytesOf(1), 1);
  bytes = _mm512_inserti32x4(bytes, bytesOf(2), 2);
  bytes = _mm512_inserti32x4(bytes, bytesOf(3), 3);
  // The count of each lane's token, in every byte of the lane.
  counts = _mm512_shuffle_epi8(counts, _mm512_set1_epi8(4 * token));
  // A byte is one of the last `count` of its lane when the count is larger than the number of
  // bytes after it, and the one in front has exactly `count` after it.
  const __m512i bytesAfter = _mm512_maskz_broadcast_i32x4(
      everyLane, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
  return {_mm512_maskz_sub_epi8(_mm512_cmpgt_epi8_mask(counts, bytesAfter), bytes,
                                _mm512_set1_epi8('0')),
          _mm512_shuffle_epi8(bytes, _mm512_xor_si512(counts, _mm512_set1_epi8(15)))};
}

// Each lane of `digits` in groups of four digits, as four 32-bit numbers.
__m512i groupsOfFour(__m512i digits) {
  const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(byteWeights(10)));
  return _mm512_madd_epi16(pairs, _mm512_set1_epi32(wordWeights(100)));
}

// The eight tokens of two quads, in the order of their 64-bit lanes (first's lowest lane,
// second's lowest lane, first's next lane and so on), each saturated to 2^31.
__m512i quadMagnitudes(__m512i first, __m512i second) {
  // Each 64-bit lane holds the first eight digits' number in its low half, the last eight's in
  // its high half.
  const __m512i eights =
      _mm512_madd_epi16(_mm512_packus_epi32(groupsOfFour(first), groupsOfFour(second)),
                        _mm512_set1_epi32(wordWeights(10'000)));
  const __m512i value = _mm512_add_epi64(
      _mm512_maskz_mul_epu32(every64BitLane, eights, _mm512_set1_epi64(100'000'000)),
      _mm512_maskz_srli_epi64(every64BitLane, eights, 32));
  return _mm512_maskz_min_epu64(every64BitLane, value, _mm512_set1_epi64(saturated));
}

// Two batches from four quads, so that the tokens come out of the two registers of magnitudes
// in turn. All sixteen values are stored, and the batches before the first that holds a token
// of sixteen digits or more are counted: two, the first alone, or none.
std::size_t convertBatchesAtOnce(const char* base, const GatheredOffsets& offsets,
                                 std::size_t first, std::int32_t* values) {
  const std::uint32_t* const ends = offsets.ends.data() + first;
  const __m512i counts =
      _mm512_sub_epi32(_mm512_loadu_si512(ends), _mm512_loadu_si512(offsets.starts.data() + first));
  const TokenQuad q0 = tokenQuad<0>(base, ends, counts);
  const TokenQuad q1 = tokenQuad<1>(base, ends, counts);
  const TokenQuad q2 = tokenQuad<2>(base, ends, counts);
  const TokenQuad q3 = tokenQuad<3>(base, ends, counts);
  // The low halves of the 64-bit lanes of the even tokens' magnitudes, then of the odd ones'.
  __m512i magnitude = _mm512_mask_blend_epi32(
      0xAAAA, quadMagnitudes(q0.digits, q2.digits),
      _mm512_maskz_slli_epi64(every64BitLane, quadMagnitudes(q1.digits, q3.digits), 32));
  // Each quad's lanes give the 32-bit lanes of its four tokens.
  const __m512i fronts = _mm512_mask_blend_epi32(
      0x8888,
      _mm512_mask_blend_epi32(0x4444, _mm512_mask_blend_epi32(0x2222, q0.front, q1.front),
                              q2.front),
      q3.front);
  const __mmask16 negative = _mm512_cmpeq_epi32_mask(fronts, _mm512_set1_epi8('-'));
  // A positive value stops at 2^31 - 1, a negative one at 2^31, which negates to the least value.
  magnitude = _mm512_maskz_min_epu32(
      everyLane, magnitude,
      _mm512_mask_set1_epi32(_mm512_set1_epi32(std::numeric_limits<std::int32_t>::max()), negative,
                             std::numeric_limits<std::int32_t>::min()));
  _mm512_storeu_si512(
      values, _mm512_mask_sub_epi32(magnitude, negative, _mm512_setzero_si512(), magnitude));
  const __mmask16 longTokens = _mm512_test_epi32_mask(counts, _mm512_set1_epi32(~15));
  if (longTokens == 0) return 2;
  return (longTokens & 0xFF) == 0 ? 1 : 0;
}

}  // namespace

// A token starts at each byte that is no whitespace after one that is, as in gatherOffsets: the
// starts of a window are the bits of one mask, counted at once.
std::size_t files_internal::avx512::countTokensByWindow(std::string_view bytes, bool& inToken) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  std::size_t count = 0;
  std::uint64_t afterSpace = inToken ? 0 : 1;
  for (; end - p >= vectorWindow; p += vectorWindow) {
    const std::uint64_t space = spaceMask(_mm512_loadu_si512(p));
    count += static_cast<std::size_t>(std::popcount(~space & ((space << 1) | afterSpace)));
    afterSpace = space >> 63;
  }
  return count + files_internal::countTokensByByte(p, end, afterSpace == 0, inToken);
}

MONOTONIC_END_TARGET

#endif  // MONOTONIC_VECTOR_SCANNER
