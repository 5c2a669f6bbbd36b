// tokens_avx512.cpp: the wide scanner's fast path, the vector scanner's window path
// (tokens_window.inc) with its two steps in AVX-512: masksOf takes the kinds of a window's bytes
// from one 64-byte load, and noteOffsets compresses the positions of a mask's bits into place
// sixteen at a time, where the vector scanner finds them one bit at a time. Its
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

}  // namespace

#define MONOTONIC_WINDOW_TARGET avx512
#include "files/tokens_window.inc"
#undef MONOTONIC_WINDOW_TARGET

namespace {

// The 32-bit lanes of a register, all kept by the zero-masked forms of the steps below, which are
// then the plain instructions: g++ 12 warns that the plain forms' undefined fill may be used
// uninitialized.
constexpr __mmask16 everyLane = 0xFFFF;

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
