// tokens_avx2.cpp: the vector scanner's fast path, which finds the tokens of 64-byte windows by
// their masks and converts the digits of eight tokens at once, with AVX2 and BMI; the block loop
// and the careful path around it are in tokens.cpp. It is the only source compiled for them
// alone.
//
// The window path itself, appendTokensByWindow, is tokens_window.inc, which the wide scanner's
// tokens_avx512.cpp compiles too; here are its two steps for AVX2: masksOf, which finds the kinds
// of a window's bytes from its two halves, and noteOffsets, which notes where the bits of a mask
// stand one bit at a time; and its countTokensByWindow, by 32 bytes at a time.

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
