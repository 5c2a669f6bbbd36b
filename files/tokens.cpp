#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <ios>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "files/tokens_internal.h"

#if MONOTONIC_VECTOR_SCANNER
#include <immintrin.h>
#endif

namespace {

// Where a token stands when a block ends inside it; the next block resumes there.
enum class Phase { between, digits, rest };

// Any magnitude from 2^31 on is out of range for both signs, so the digit run is cut there and
// neither the arithmetic below nor the conversion can overflow, however many digits follow.
constexpr std::uint64_t saturated = std::uint64_t{1} << 31;

constexpr std::array<std::uint64_t, 9> powersOfTen = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};

constexpr std::uint64_t eachByte(std::uint8_t value) { return 0x0101010101010101ULL * value; }

constexpr bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::int32_t tokenValue(bool negative, std::uint64_t magnitude) {
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(negative ? -value : std::min<std::int64_t>(value, INT32_MAX));
}

// The number that the eight digit values in `digits` spell, the first digit in the lowest byte.
constexpr std::uint64_t eightDigitsValue(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8);
  return (((digits & 0x000000FF000000FF) * (100 + (1'000'000ULL << 32))) +
          (((digits >> 16) & 0x000000FF000000FF) * (1 + (10'000ULL << 32)))) >>
         32;
}

// The word arithmetic below takes the first byte of a word to be its lowest, as it is on a
// little-endian machine; a big-endian load is turned round to match.
constexpr std::uint64_t byteSwapped(std::uint64_t word) {
  std::uint64_t swapped = 0;
  for (std::size_t i = 0; i < sizeof word; ++i) {
    swapped = (swapped << 8) | (word & 0xFF);
    word >>= 8;
  }
  return swapped;
}
static_assert(byteSwapped(0x0102030405060708) == 0x0807060504030201);

// The eight bytes at `p`, each less '0', so that digits become their values; p[0] is the lowest.
// The checks below at compile time take the bytes one at a time, which is also what makes the
// compiler refuse any read beyond the bytes they hand over.
constexpr std::uint64_t loadDigits(const char* p) {
  std::uint64_t word = 0;
  if (std::is_constant_evaluated()) {
    for (std::size_t i = sizeof word; i-- != 0;) {
      word = (word << 8) | static_cast<std::uint8_t>(p[i]);
    }
  } else {
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = byteSwapped(word);
  }
  return word ^ eachByte('0');
}

// The top bit of each byte of `digits` (bytes minus '0') that holds no digit. A carry out of a
// byte that is no digit only spoils the bytes after it, so the lowest bit set is always right.
constexpr std::uint64_t nonDigitBytes(std::uint64_t digits) {
  return ((digits + eachByte(0x76)) | digits) & eachByte(0x80);
}

// Every byte value in every lane, with digits in the lanes around it: the lowest byte that the
// mask takes must be the first that is no digit.
constexpr bool nonDigitBytesFindsTheFirstNonDigit() {
  for (const char fill : {'0', '9'}) {
    for (std::size_t lane = 0; lane < 8; ++lane) {
      for (int byte = 0; byte < 256; ++byte) {
        std::array<char, 8> bytes{};
        bytes.fill(fill);
        bytes.at(lane) = static_cast<char>(byte);
        const std::uint64_t mask = nonDigitBytes(loadDigits(bytes.data()));
        const auto first = static_cast<std::size_t>(std::countr_zero(mask)) / 8;
        if (first != (isDigit(bytes.at(lane)) ? 8 : lane)) return false;
      }
    }
  }
  return true;
}
static_assert(nonDigitBytesFindsTheFirstNonDigit());

// The number spelled by the first `count` digits of `digits`, for a count from 0 to 8.
constexpr std::uint64_t leadingDigitsValue(std::uint64_t digits, std::size_t count) {
  // Two shifts, since one by 64 bits would be undefined for a count of 0; the leading bytes
  // that come in are zeros.
  return eightDigitsValue((digits << (63 - 8 * count)) << 1);
}

// Adds the digits at `p` to `magnitude`, eight at a time while eight bytes remain, and returns
// the position of the first byte that is not a digit, or `end`.
const char* scanDigits(const char* p, const char* end, std::uint64_t& magnitude) {
  while (end - p >= 8) {
    const std::uint64_t digits = loadDigits(p);
    const auto count = static_cast<std::size_t>(std::countr_zero(nonDigitBytes(digits))) / 8;
    if (count == 8) {
      magnitude = std::min(magnitude * powersOfTen[8] + eightDigitsValue(digits), saturated);
      p += 8;
      continue;
    }
    magnitude =
        std::min(magnitude * powersOfTen[count] + leadingDigitsValue(digits, count), saturated);
    return p + count;
  }
  for (; p != end && isDigit(*p); ++p) {
    magnitude = std::min(magnitude * 10 + static_cast<std::uint64_t>(*p - '0'), saturated);
  }
  return p;
}

// A plain token is an optional sign and one to fifteen digits, followed by whitespace; nearly
// every token of a real series file is one. Reading it looks at no more than this many bytes
// from its start: the sign, sixteen bytes of digits and the whitespace after fifteen of them.
constexpr std::ptrdiff_t plainTokenReach = 17;

// Reads the plain token at `p`, which has at least plainTokenReach bytes from `p` on, into
// `value` without looking at the end of the block. Returns the position of the whitespace after
// it, or nullptr when there is no plain token at `p`: whitespace, or a token for the careful path.
constexpr const char* scanPlainToken(const char* p, std::int32_t& value) {
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  const std::uint64_t high = loadDigits(p);
  const std::uint64_t highEnd = nonDigitBytes(high);
  std::uint64_t magnitude = 0;
  if (highEnd != 0) {
    const auto count = static_cast<std::size_t>(std::countr_zero(highEnd)) / 8;
    if (count == 0) return nullptr;
    magnitude = leadingDigitsValue(high, count);
    p += count;
  } else {
    const std::uint64_t low = loadDigits(p + 8);
    const std::uint64_t lowEnd = nonDigitBytes(low);
    if (lowEnd == 0) return nullptr;
    const auto count = static_cast<std::size_t>(std::countr_zero(lowEnd)) / 8;
    magnitude = std::min(
        eightDigitsValue(high) * powersOfTen[count] + leadingDigitsValue(low, count), saturated);
    p += 8 + count;
  }
  if (!isSpace(*p)) return nullptr;
  value = tokenValue(negative, magnitude);
  return p;
}

// scanPlainToken over every shape of token within plainTokenReach bytes: each sign, each
// number of digits from `fewest` to `most`, each byte value after them. The bytes are exactly
// plainTokenReach long, so that any read beyond them stops the compilation.
constexpr bool scanPlainTokenKeepsToTheRule(char sign, std::size_t fewest, std::size_t most) {
  const std::size_t signLength = sign == '\0' ? 0 : 1;
  constexpr auto reach = static_cast<std::size_t>(plainTokenReach);
  for (std::size_t count = fewest; count <= most && signLength + count <= reach; ++count) {
    std::array<char, reach> bytes{};
    bytes.fill('0');
    if (signLength != 0) bytes[0] = sign;
    std::int64_t magnitude = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char digit = static_cast<char>('9' - i % 10);
      bytes.at(signLength + i) = digit;
      magnitude = std::min<std::int64_t>(magnitude * 10 + (digit - '0'), std::int64_t{1} << 31);
    }
    const std::int64_t expected =
        sign == '-' ? -magnitude : std::min<std::int64_t>(magnitude, INT32_MAX);
    const std::size_t after = signLength + count;
    // Where the digits fill the bytes, nothing follows them.
    const int lastByte = after < reach ? 255 : 0;
    for (int byte = 0; byte <= lastByte; ++byte) {
      if (after < reach) bytes.at(after) = static_cast<char>(byte);
      std::int32_t value = 0;
      const char* const next = scanPlainToken(bytes.data(), value);
      if (count >= 1 && count <= 15 && after < reach && isSpace(bytes.at(after))) {
        if (next != bytes.data() + after || value != expected) return false;
      } else if (next != nullptr) {
        return false;
      }
    }
  }
  return true;
}
static_assert(scanPlainTokenKeepsToTheRule('\0', 0, 8));
static_assert(scanPlainTokenKeepsToTheRule('\0', 9, 17));
static_assert(scanPlainTokenKeepsToTheRule('+', 0, 8));
static_assert(scanPlainTokenKeepsToTheRule('+', 9, 17));
static_assert(scanPlainTokenKeepsToTheRule('-', 0, 8));
static_assert(scanPlainTokenKeepsToTheRule('-', 9, 17));

// Appends the values of the plain tokens from `p` on while they lie well inside the block and
// `count` is short of `limit`, counting each. Returns where it stopped: at whitespace, or at a
// token for the careful path.
const char* appendPlainTokens(const char* p, const char* end, Series& series, std::size_t& count,
                              std::size_t limit) {
  if (end - p < plainTokenReach) return p;
  // The last position from which a plain token can be read without looking at the end.
  const char* const last = end - plainTokenReach;
  while (count != limit && p <= last) {
    std::int32_t value = 0;
    const char* const next = scanPlainToken(p, value);
    if (next == nullptr) {
      // Whitespace is seldom found where a token could start, so it is looked for only here.
      if (!isSpace(*p)) break;
      ++p;
      continue;
    }
    series.push_back(value);
    ++count;
    // Past the whitespace that ended the token, which is most often the only one.
    p = next + 1;
  }
  return p;
}

constexpr std::size_t cacheLine = 64;

// Bytes kept in front of a block, so that the vector scanner can read the sixteen bytes that end
// with the last digit of a token near the block's start; they hold blanks, never a token.
constexpr std::size_t blockLead = 16;

// A block on the stack, small enough for any stack, for when memory is too short for the usual.
using FallbackBlock = std::array<char, 4096 + blockLead>;

// The block to read `blockSize` bytes at a time into, behind blockLead blanks: in `storage`,
// starting on a cache line, since the kernel copies a file there several times faster than 16
// bytes past one, where the allocator puts large blocks. Where memory is too short for it, the
// block is in `fallback`, and `blockSize` shrinks to fit: the read is slower, but a series whose
// storage was reserved first is not lost for want of a block to read it through.
char* allocateBlock(std::size_t& blockSize, std::unique_ptr<char[]>& storage,
                    FallbackBlock& fallback) {
  char* block = nullptr;
  // A size too close to the largest to add the lead and the alignment to is beyond memory too.
  if (blockSize <= std::numeric_limits<std::size_t>::max() - blockLead - cacheLine) {
    const std::size_t storageSize = blockLead + blockSize + cacheLine;
    try {
      // Left uninitialised: every byte is read into before it is looked at, and zeroing it
      // first would touch pages that a short file never reaches.
      storage = std::make_unique_for_overwrite<char[]>(storageSize);
      void* start = storage.get() + blockLead;
      std::size_t space = storageSize - blockLead;
      block = static_cast<char*>(std::align(cacheLine, blockSize, start, space));
    } catch (const std::bad_alloc&) {
    }
  }
  if (block == nullptr) {
    blockSize = std::min(blockSize, fallback.size() - blockLead);
    block = fallback.data() + blockLead;
  }
  std::fill_n(block - blockLead, blockLead, ' ');
  return block;
}

#if MONOTONIC_VECTOR_SCANNER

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
__attribute__((target("avx2,bmi"))) std::uint64_t windowMask(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         (std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32);
}

// Each whitespace byte is the entry of a table indexed by its low four bits, and no other byte
// is: a byte with its top bit set looks up 0, and the entries that are no whitespace are 0 too.
__attribute__((target("avx2,bmi"))) __m256i spaceBytes(__m256i bytes) {
  const __m256i table =
      _mm256_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0, ' ', 0, 0,
                       0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0);
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, bytes), bytes);
}

// A digit is a byte whose distance above '0' is at most 9: an unsigned minimum that leaves the
// distance as it is.
__attribute__((target("avx2,bmi"))) __m256i digitBytes(__m256i bytes) {
  const __m256i digit = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
}

// A sign counts only where a token starts; elsewhere it is one of the bytes after the digits.
__attribute__((target("avx2,bmi"))) __m256i signBytes(__m256i bytes) {
  return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-')),
                         _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('+')));
}

// The masks of the window at `p`: its whitespace, the bytes that hold no digit, and its signs.
__attribute__((target("avx2,bmi"))) void windowMasks(const char* p, std::uint64_t& space,
                                                     std::uint64_t& nonDigit,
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
__attribute__((target("avx2,bmi"))) __m256i tokenPair(const char* lowEnd, const char* highEnd,
                                                      __m256i counts, __m256i& front) {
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
__attribute__((target("avx2,bmi"))) __m256i pairCounts(__m256i counts) {
  return _mm256_shuffle_epi8(counts, _mm256_set1_epi8(4 * token));
}

// Each lane of `digits` in groups of four digits, as four 32-bit numbers.
__attribute__((target("avx2,bmi"))) __m256i groupsOfFour(__m256i digits) {
  const __m256i pairs = _mm256_maddubs_epi16(digits, _mm256_set1_epi16(0x010A));
  return _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x0001'0064));
}

// The four tokens of two pairs, in the order of their 64-bit lanes (first's low lane, second's
// low lane, first's high lane, second's high lane), each saturated to 2^31 in its low half; a
// larger one has all ones there.
__attribute__((target("avx2,bmi"))) __m256i pairMagnitudes(__m256i first, __m256i second) {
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
__attribute__((target("avx2,bmi"))) __m256i interleaved(__m256i even, __m256i odd) {
  return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0b1010'1010);
}

// Converts the eight tokens gathered from `first` on, read from `base` on, into their values at
// `values`. Returns false, and converts nothing, when one of them has sixteen digits or more.
__attribute__((target("avx2,bmi"))) bool convertBatch(const char* base, const DigitOffsets& ends,
                                                      const DigitOffsets& starts, std::size_t first,
                                                      std::int32_t* values) {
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
__attribute__((target("avx2,bmi"))) void noteTokens(std::uint32_t offset, std::uint64_t marks,
                                                    std::size_t found, std::size_t count,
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
__attribute__((target("avx2,bmi"))) const char* readWindows(const char* p, const char* end,
                                                            GatheredValues& values,
                                                            std::size_t& found,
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

// appendPlainTokens with AVX2 and BMI: finds the tokens of a window by its masks and reads the
// leading number of each, whatever follows its digits. The values are gathered in batches and
// appended a batch at a time, which keeps the series' end out of the loop.
__attribute__((target("avx2,bmi"))) const char* appendTokensByWindow(const char* p, const char* end,
                                                                     Series& series,
                                                                     std::size_t& count,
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

#endif

// The scanner over blocks, with `appendFast` reading the plain tokens well inside a block.
template <const char* (*appendFast)(const char*, const char*, Series&, std::size_t&, std::size_t)>
std::size_t appendTokenValuesWith(std::streambuf& in, Series& series, std::size_t limit,
                                  std::size_t blockSize) {
  std::size_t count = 0;
  if (limit == 0) return count;
  blockSize = std::max<std::size_t>(blockSize, 1);
  std::unique_ptr<char[]> storage;
  FallbackBlock fallback;  // NOLINT(*-member-init): every byte is read into before it is used.
  char* const buffer = allocateBlock(blockSize, storage, fallback);
  Phase phase = Phase::between;
  bool negative = false;
  std::uint64_t magnitude = 0;
  for (;;) {
    const std::streamsize received = in.sgetn(buffer, static_cast<std::streamsize>(blockSize));
    if (received <= 0) break;
    const char* p = buffer;
    const char* const end = p + received;
    while (p != end) {
      if (phase == Phase::between) {
        p = appendFast(p, end, series, count, limit);
        if (count == limit) return count;
        while (p != end && isSpace(*p)) ++p;
        if (p == end) break;
        negative = *p == '-';
        if (negative || *p == '+') ++p;
        magnitude = 0;
        phase = Phase::digits;
      }
      if (phase == Phase::digits) {
        p = scanDigits(p, end, magnitude);
        if (p == end) break;
        phase = Phase::rest;
      }
      while (p != end && !isSpace(*p)) ++p;
      if (p == end) break;
      series.push_back(tokenValue(negative, magnitude));
      if (++count == limit) return count;
      phase = Phase::between;
    }
  }
  if (phase != Phase::between) {
    series.push_back(tokenValue(negative, magnitude));
    ++count;
  }
  return count;
}

}  // namespace

namespace internal {

bool vectorScannerAvailable() {
#if MONOTONIC_VECTOR_SCANNER
  static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
  return available;
#else
  return false;
#endif
}

std::size_t scalarAppendTokenValues(std::streambuf& in, Series& series, std::size_t limit,
                                    std::size_t blockSize) {
  return appendTokenValuesWith<appendPlainTokens>(in, series, limit, blockSize);
}

std::size_t vectorAppendTokenValues(std::streambuf& in, Series& series, std::size_t limit,
                                    std::size_t blockSize) {
#if MONOTONIC_VECTOR_SCANNER
  return appendTokenValuesWith<appendTokensByWindow>(in, series, limit, blockSize);
#else
  return scalarAppendTokenValues(in, series, limit, blockSize);
#endif
}

std::size_t appendTokenValues(std::streambuf& in, Series& series, std::size_t limit,
                              std::size_t blockSize) {
  return vectorScannerAvailable() ? vectorAppendTokenValues(in, series, limit, blockSize)
                                  : scalarAppendTokenValues(in, series, limit, blockSize);
}

}  // namespace internal
