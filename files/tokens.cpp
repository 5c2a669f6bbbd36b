#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <ios>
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
  const std::size_t storageSize = blockLead + blockSize + cacheLine;
  char* block = nullptr;
  try {
    // Left uninitialised: every byte is read into before it is looked at, and zeroing it first
    // would touch pages that a short file never reaches.
    storage = std::make_unique_for_overwrite<char[]>(storageSize);
    void* start = storage.get() + blockLead;
    std::size_t space = storageSize - blockLead;
    block = static_cast<char*>(std::align(cacheLine, blockSize, start, space));
  } catch (const std::bad_alloc&) {
    blockSize = std::min(blockSize, fallback.size() - blockLead);
    block = fallback.data() + blockLead;
  }
  std::fill_n(block - blockLead, blockLead, ' ');
  return block;
}

#if MONOTONIC_VECTOR_SCANNER

// What the vector scanner reads from where it stands: a window of 64 bytes, and sixteen bytes
// from the start of the digits of a token that ends in it, which is at most the window's last
// byte (after a sign, where the token ends with nothing more).
constexpr std::ptrdiff_t vectorWindow = 64;
constexpr std::ptrdiff_t vectorReach = vectorWindow - 1 + 16;

// For each count of digits from 0 to 16, the shuffle that moves that many bytes from the front of
// a vector to its back and fills the front with zeros, so that the digits read as leading zeros.
constexpr auto rightAligning = [] {
  std::array<std::array<std::uint8_t, 16>, 17> shuffles{};
  for (std::size_t count = 0; count <= 16; ++count) {
    for (std::size_t lane = 0; lane < 16; ++lane) {
      shuffles.at(count).at(lane) =
          lane < 16 - count ? 0x80 : static_cast<std::uint8_t>(lane - (16 - count));
    }
  }
  return shuffles;
}();

// Two masks of the 32 bytes at `p`, one bit a byte, the first byte's lowest: which bytes are
// whitespace in the low half of the result, which hold no digit in the high half.
__attribute__((target("avx2"))) std::uint64_t halfWindowMasks(const char* p) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  // A byte from '\t' to '\r' is one whose distance above '\t' is at most 4, and a digit one whose
  // distance above '0' is at most 9: each an unsigned minimum that leaves the distance as it is.
  const __m256i control = _mm256_sub_epi8(bytes, _mm256_set1_epi8('\t'));
  const __m256i space =
      _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')),
                      _mm256_cmpeq_epi8(_mm256_min_epu8(control, _mm256_set1_epi8(4)), control));
  const __m256i digit = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
  const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(space)) |
         (std::uint64_t{static_cast<std::uint32_t>(~_mm256_movemask_epi8(isDigit))} << 32);
}

// The number spelled by the `count` digits at `p`, for a count from 0 to 16; p has sixteen bytes.
__attribute__((target("avx2"))) std::uint64_t digitsValue(const char* p, std::size_t count) {
  __m128i digits =
      _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
  digits = _mm_shuffle_epi8(
      digits, _mm_loadu_si128(reinterpret_cast<const __m128i*>(rightAligning.at(count).data())));
  // Pairs of digits, then groups of four, then of eight, each the higher part times its weight
  // plus the lower.
  const __m128i pairs = _mm_maddubs_epi16(digits, _mm_set1_epi16(0x010A));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x0001'0064));
  const __m128i eights =
      _mm_madd_epi16(_mm_packus_epi32(fours, fours), _mm_set1_epi32(0x0001'2710));
  const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
  const auto low = static_cast<std::uint32_t>(_mm_extract_epi32(eights, 1));
  return std::uint64_t{high} * powersOfTen[8] + low;
}

// At most this many tokens end in a window: one a byte and whitespace after each.
constexpr std::size_t windowTokens = vectorWindow / 2;

// Reads the tokens of 64-byte windows from `p` on into `values` from `held` on, counting them in
// `held`, until `wanted` are held, a window could fill more than `capacity`, or a token is left
// to the careful path: one of more than sixteen digits, one as long as the window, and any in the
// last vectorReach bytes of the block. Returns where it stopped, at whitespace or a token.
__attribute__((target("avx2"))) const char* readWindows(const char* p, const char* end,
                                                        std::int32_t* values, std::size_t& held,
                                                        std::size_t wanted, std::size_t capacity) {
  while (held != wanted && held + windowTokens <= capacity && end - p >= vectorReach) {
    const std::uint64_t low = halfWindowMasks(p);
    const std::uint64_t high = halfWindowMasks(p + vectorWindow / 2);
    const std::uint64_t space = (low & 0xFFFF'FFFF) | (high << 32);
    const std::uint64_t nonDigit = (low >> 32) | (high & 0xFFFF'FFFF'0000'0000);
    // `p` stands at whitespace or at the start of a token, never inside one.
    std::uint64_t starts = ~space & ((space << 1) | 1);
    std::ptrdiff_t next = vectorWindow;
    while (starts != 0) {
      const auto start = static_cast<std::size_t>(std::countr_zero(starts));
      const std::uint64_t spaceFromStart = space >> start;
      if (spaceFromStart == 0) {
        // The token runs on past the window: the next window starts with it.
        next = static_cast<std::ptrdiff_t>(start);
        break;
      }
      const bool negative = p[start] == '-';
      const std::size_t digitsStart = start + ((negative || p[start] == '+') ? 1 : 0);
      const auto digitCount = static_cast<std::size_t>(std::countr_zero(nonDigit >> digitsStart));
      if (digitCount > 16) return p + start;
      values[held] =
          tokenValue(negative, std::min(digitsValue(p + digitsStart, digitCount), saturated));
      if (++held == wanted)
        return p + start + static_cast<std::size_t>(std::countr_zero(spaceFromStart));
      starts &= starts - 1;
    }
    // A token as long as the window is left to the careful path.
    if (next == 0) return p;
    p += next;
  }
  return p;
}

// appendPlainTokens with AVX2: finds the tokens of a window by its whitespace mask and reads the
// leading number of each, whatever follows its digits. The values are gathered in batches and
// appended a batch at a time, which keeps the series' end out of the loop.
__attribute__((target("avx2"))) const char* appendTokensByWindow(const char* p, const char* end,
                                                                 Series& series, std::size_t& count,
                                                                 std::size_t limit) {
  constexpr std::size_t batch = 512;
  std::array<std::int32_t, batch> values;
  for (;;) {
    std::size_t held = 0;
    const char* const stop = readWindows(p, end, values.data(), held, limit - count, batch);
    series.insert(series.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(held));
    count += held;
    // Only a full batch leaves more to read.
    if (held + windowTokens <= batch) return stop;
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
  static const bool available = static_cast<bool>(__builtin_cpu_supports("avx2"));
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
