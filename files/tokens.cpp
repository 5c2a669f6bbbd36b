// tokens.cpp: the token scanner over blocks, with its scalar fast path and the careful path
// that reads whatever the fast paths leave; the window fast path of the vector and the wide
// scanners is in tokens_window.inc, compiled in tokens_avx2.cpp and tokens_avx512.cpp.
//
// Every scanner is appendTokenValuesWith, each with its own fast path. It reads the stream a
// block at a time into a buffer aligned to a cache line, with blockLead blanks in front of it
// (allocateBlock), and readBlock, between tokens, hands the block to the fast path, which reads
// whole tokens as long as they lie well inside the block, without ever looking at the block's end;
// fillTokenValuesFromBytesWith hands readBlock bytes already in memory instead. The scalar
// one, appendTokensByWord, reads a plain token, a sign and one to fifteen digits followed by
// whitespace, from two 8-byte words while plainTokenReach bytes remain.
//
// Where a fast path stops, readCarefully reads one token a byte at a time (its digits a word at a
// time, scanDigits): a token that the fast path refused (sixteen digits or more, or for the word
// path anything but a plain token), a token near the end of a block, and a token that a block's
// end cuts in two, whose state it carries to the next block in CarefulToken. So the fast paths
// stay free of bounds checks, and every odd case has one slow, plain reader. allScanners lists
// the scanners, each with the test of whether this processor runs it.

#include "files/tokens.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <ios>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

#include "files/characters.h"
#include "files/tokens_internal.h"

namespace {

// Where a token stands when a block ends inside it; the next block resumes there.
enum class Phase { between, digits, rest };

using files_internal::allocateBlock;
using files_internal::Block;
using files_internal::FallbackBlock;
using files_internal::saturated;

constexpr std::array<std::uint64_t, 9> powersOfTen = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};

constexpr std::uint64_t eachByte(std::uint8_t value) { return 0x0101010101010101ULL * value; }

constexpr std::int32_t tokenValue(bool negative, std::uint64_t magnitude) {
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(
      negative ? -value : std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

// The weights of the four two-digit numbers of eight digits, first to last 10^6, 10^4, 100 and 1,
// as pairs for one multiplication each: a word that holds the first number in its lowest byte and
// the third four bytes on gets their weighted sum in its high half, and so do the second and the
// fourth.
constexpr std::uint64_t firstAndThirdWeights = 100 + (1'000'000ULL << 32);
constexpr std::uint64_t secondAndFourthWeights = 1 + (10'000ULL << 32);

// The number that the eight digit values in `digits` spell, the first digit in the lowest byte.
constexpr std::uint64_t eightDigitsValue(std::uint64_t digits) {
  // Each even byte becomes the two-digit number that it starts.
  digits = digits * 10 + (digits >> 8);
  return (((digits & 0x000000FF000000FF) * firstAndThirdWeights) +
          (((digits >> 16) & 0x000000FF000000FF) * secondAndFourthWeights)) >>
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

// The top bit of each byte of `digits` (bytes minus '0') that holds no digit: adding 0x80 - 10
// sets it in a byte of 10 or more, and a byte of 0x80 or more has it already. A carry out of a
// byte that is no digit only spoils the bytes after it, so the lowest bit set is always right.
constexpr std::uint64_t nonDigitBytes(std::uint64_t digits) {
  return ((digits + eachByte(0x80 - 10)) | digits) & eachByte(0x80);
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

// The top bit of each byte of `word` that is whitespace: a space, or a byte from '\t' to '\r',
// which is less than 5 after '\t' is taken away. Each test is made on the byte's low seven bits
// alone, so that no carry crosses into the next byte, and a byte from 0x80 up is never whitespace.
constexpr std::uint64_t spaceBytes(std::uint64_t word) {
  const std::uint64_t low = word & eachByte(0x7F);
  const std::uint64_t high = word & eachByte(0x80);
  // (low - '\t') below 5 for '\t' to '\r': add 0x80 - '\t' (the top bit then says low >= '\t'),
  // and 0x80 - '\t' - 5 (the top bit then says low >= '\t' + 5).
  const std::uint64_t fromTab = low + eachByte(0x80 - '\t');
  const std::uint64_t pastReturn = low + eachByte(0x80 - '\t' - 5);
  const std::uint64_t controls = fromTab & ~pastReturn;
  // A space is the one byte whose low bits, less ' ', are zero: adding 0x7F sets the top bit of
  // every other.
  const std::uint64_t spaces = ~((low ^ eachByte(' ')) + eachByte(0x7F));
  return (controls | spaces) & ~high & eachByte(0x80);
}

// Every byte value in every lane, among blanks and among letters.
constexpr bool spaceBytesFindsEveryWhitespaceByte() {
  for (const char fill : {' ', 'a'}) {
    for (std::size_t lane = 0; lane < 8; ++lane) {
      for (int byte = 0; byte < 256; ++byte) {
        std::array<char, 8> bytes{};
        bytes.fill(fill);
        bytes.at(lane) = static_cast<char>(byte);
        std::uint64_t word = 0;
        for (std::size_t i = sizeof word; i-- != 0;) {
          word = (word << 8) | static_cast<std::uint8_t>(bytes.at(i));
        }
        const std::uint64_t mask = spaceBytes(word);
        for (std::size_t i = 0; i < 8; ++i) {
          if (((mask >> (8 * i + 7)) & 1) != static_cast<std::uint64_t>(isSpace(bytes.at(i)))) {
            return false;
          }
        }
      }
    }
  }
  return true;
}
static_assert(spaceBytesFindsEveryWhitespaceByte());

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

// A token for the checks below: `sign` (none for '\0') and `count` digits, in zeros up to
// plainTokenReach bytes, with the value that the rule gives it.
struct ShapedToken {
  std::array<char, static_cast<std::size_t>(plainTokenReach)> bytes;
  std::int64_t expected;
};

constexpr ShapedToken shapedToken(char sign, std::size_t count) {
  const std::size_t signLength = sign == '\0' ? 0 : 1;
  ShapedToken token{};
  token.bytes.fill('0');
  if (signLength != 0) token.bytes[0] = sign;
  std::int64_t magnitude = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char digit = static_cast<char>('9' - i % 10);
    token.bytes.at(signLength + i) = digit;
    magnitude = std::min<std::int64_t>(magnitude * 10 + (digit - '0'), std::int64_t{1} << 31);
  }
  token.expected =
      sign == '-' ? -magnitude
                  : std::min<std::int64_t>(magnitude, std::numeric_limits<std::int32_t>::max());
  return token;
}

// scanPlainToken over every shape of token within plainTokenReach bytes: each sign, each
// number of digits from `fewest` to `most`, each byte value after them. The bytes are exactly
// plainTokenReach long, so that any read beyond them stops the compilation.
constexpr bool scanPlainTokenKeepsToTheRule(char sign, std::size_t fewest, std::size_t most) {
  const std::size_t signLength = sign == '\0' ? 0 : 1;
  constexpr auto reach = static_cast<std::size_t>(plainTokenReach);
  for (std::size_t count = fewest; count <= most && signLength + count <= reach; ++count) {
    ShapedToken token = shapedToken(sign, count);
    const std::size_t after = signLength + count;
    // Where the digits fill the bytes, nothing follows them.
    const int lastByte = after < reach ? 255 : 0;
    for (int byte = 0; byte <= lastByte; ++byte) {
      if (after < reach) token.bytes.at(after) = static_cast<char>(byte);
      std::int32_t value = 0;
      const char* const next = scanPlainToken(token.bytes.data(), value);
      if (count >= 1 && count <= 15 && after < reach && isSpace(token.bytes.at(after))) {
        if (next != token.bytes.data() + after || value != token.expected) return false;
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

// The scalar scanner's fast path, appendTokensByWord beside the vector scanner's
// appendTokensByWindow: appends the values of the plain tokens from `p` on while they lie well
// inside the block and `count` is short of `limit`, counting each. Returns where it stopped: at
// whitespace, or at a token for the careful path.
template <typename Output>
const char* appendTokensByWord(const char* p, const char* end, Output& output, std::size_t& count,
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
    files_internal::appendValue(output, value);
    ++count;
    // Past the whitespace that ended the token, which is most often the only one.
    p = next + 1;
  }
  return p;
}

constexpr std::size_t cacheLine = 64;

// The careful path reads a token a byte (or, in its digits, a word) at a time wherever it lies:
// the tokens that the fast paths leave, those near a block's end, and those that a block's end
// cuts in two. This is how far it has read the token it is in, carried from block to block.
struct CarefulToken {
  Phase phase = Phase::between;
  bool negative = false;
  std::uint64_t magnitude = 0;
};

// Reads on from `p` in the token that `token` says, or from the whitespace before the next one.
// Returns the whitespace that ends the token, its phase back to between, or `end` when the block
// ends first.
const char* readCarefully(const char* p, const char* end, CarefulToken& token) {
  if (token.phase == Phase::between) {
    while (p != end && isSpace(*p)) ++p;
    if (p == end) return p;
    token.negative = *p == '-';
    if (token.negative || *p == '+') ++p;
    token.magnitude = 0;
    token.phase = Phase::digits;
  }
  if (token.phase == Phase::digits) {
    p = scanDigits(p, end, token.magnitude);
    if (p == end) return p;
    token.phase = Phase::rest;
  }
  while (p != end && !isSpace(*p)) ++p;
  if (p != end) token.phase = Phase::between;
  return p;
}

// How many streams the scanner with this fast path has read, into a series or, with the fast path
// for a range, into the threaded reader's ranges: the scanners give the same values, so only
// this shows the tests which one the readers use. Relaxed, since only the counts matter.
template <auto appendFast>
std::atomic<std::size_t> streamsRead{0};

// Reads the tokens of one block from `p` to `end` into `output`, with `appendFast` reading the
// plain tokens well inside it and the careful path the rest; `token` carries the one that the
// block's end cuts. Returns whether `limit` tokens have been read.
template <typename Output,
          const char* (*appendFast)(const char*, const char*, Output&, std::size_t&, std::size_t)>
bool readBlock(const char* p, const char* const end, Output& output, std::size_t& count,
               std::size_t limit, CarefulToken& token) {
  while (p != end) {
    if (token.phase == Phase::between) {
      p = appendFast(p, end, output, count, limit);
      if (count == limit) return true;
    }
    p = readCarefully(p, end, token);
    if (p == end) break;
    files_internal::appendValue(output, tokenValue(token.negative, token.magnitude));
    if (++count == limit) return true;
  }
  return false;
}

// Puts the value of the token that the input ended in, if it ended in one.
template <typename Output>
void readLastToken(const CarefulToken& token, Output& output, std::size_t& count) {
  if (token.phase != Phase::between) {
    files_internal::appendValue(output, tokenValue(token.negative, token.magnitude));
    ++count;
  }
}

// The scanner over blocks read from a stream.
template <typename Output,
          const char* (*appendFast)(const char*, const char*, Output&, std::size_t&, std::size_t)>
std::size_t appendTokenValuesWith(std::streambuf& in, Output& output, std::size_t limit,
                                  std::size_t blockSize) {
  streamsRead<appendFast>.fetch_add(1, std::memory_order_relaxed);
  std::size_t count = 0;
  if (limit == 0) return count;
  std::unique_ptr<char[]> storage;
  FallbackBlock fallback;  // NOLINT(*-member-init): every byte is read into before it is used.
  const Block block = allocateBlock(std::max<std::size_t>(blockSize, 1), storage, fallback);
  CarefulToken token;
  // A stream buffer hands over less than asked only where its input ends, and a file's reads on
  // until then: a terminal, which ends the input at each Ctrl-D, must not be asked again.
  for (bool ended = false; !ended;) {
    const auto asked = static_cast<std::streamsize>(block.size);
    const std::streamsize received = in.sgetn(block.data, asked);
    if (received <= 0) break;
    ended = received < asked;
    if (readBlock<Output, appendFast>(block.data, block.data + received, output, count, limit,
                                      token)) {
      return count;
    }
  }
  readLastToken(token, output, count);
  return count;
}

// The same over bytes already in memory, as one block.
template <const char* (*appendFast)(const char*, const char*, SeriesRange&, std::size_t&,
                                    std::size_t)>
std::size_t fillTokenValuesFromBytesWith(std::string_view bytes, SeriesRange& range,
                                         std::size_t limit) {
  streamsRead<appendFast>.fetch_add(1, std::memory_order_relaxed);
  std::size_t count = 0;
  if (limit == 0) return count;
  CarefulToken token;
  if (readBlock<SeriesRange, appendFast>(bytes.data(), bytes.data() + bytes.size(), range, count,
                                         limit, token)) {
    return count;
  }
  readLastToken(token, range, count);
  return count;
}

// countTokens a word at a time.
std::size_t countTokensByWord(std::string_view bytes, bool& inToken) {
  // A token starts at each byte that is no whitespace after one that is, so the count is the
  // number of such pairs, taken eight bytes at a time: the top bit of each byte says whether it
  // is whitespace, and a shift by one byte brings in the byte before it.
  std::size_t count = 0;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  std::uint64_t before = inToken ? 0 : 0x80;
  while (end - p >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = byteSwapped(word);
    const std::uint64_t spaces = spaceBytes(word);
    const std::uint64_t starts = ~spaces & ((spaces << 8) | before) & eachByte(0x80);
    // The sum of the eight bytes, each 0 or 1, gathered in the top byte by one multiplication:
    // std::popcount is a library call on a processor that may lack the instruction.
    count += static_cast<std::size_t>(((starts >> 7) * eachByte(1)) >> 56);
    before = spaces >> 56;
    p += 8;
  }
  return count + files_internal::countTokensByByte(p, end, before == 0, inToken);
}

// The scanners in the order of their speed, each with the test of whether this processor runs it.
struct ScannerEntry {
  TokenScanner scanner;
  bool (*runs)();
  const std::atomic<std::size_t>* streamsRead;
  const std::atomic<std::size_t>* rangesFilled;
};

constexpr bool everyProcessorRuns() { return true; }

#if MONOTONIC_VECTOR_SCANNER
bool processorHasVectorInstructions() {
  // The benchmarks ask before main, when the compiler's own start-up check may not have run yet.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
}

// Each extension that tokens_avx512.cpp is compiled for. The checks also ask whether the system
// saves the 512-bit registers, and see the processor that an emulator shows: valgrind's has no
// AVX-512, so under it the vector scanner reads.
bool processorHasWideInstructions() {
  return processorHasVectorInstructions() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512vbmi2");
}
#endif

constexpr ScannerEntry allScanners[] = {
#if MONOTONIC_VECTOR_SCANNER
    {{"wide", appendTokenValuesWith<Series, files_internal::avx512::appendTokensByWindow<Series>>,
      appendTokenValuesWith<SeriesRange, files_internal::avx512::appendTokensByWindow<SeriesRange>>,
      fillTokenValuesFromBytesWith<files_internal::avx512::appendTokensByWindow<SeriesRange>>,
      files_internal::avx512::countTokensByWindow},
     processorHasWideInstructions,
     &streamsRead<files_internal::avx512::appendTokensByWindow<Series>>,
     &streamsRead<files_internal::avx512::appendTokensByWindow<SeriesRange>>},
    {{"vector", appendTokenValuesWith<Series, files_internal::avx2::appendTokensByWindow<Series>>,
      appendTokenValuesWith<SeriesRange, files_internal::avx2::appendTokensByWindow<SeriesRange>>,
      fillTokenValuesFromBytesWith<files_internal::avx2::appendTokensByWindow<SeriesRange>>,
      files_internal::avx2::countTokensByWindow},
     processorHasVectorInstructions,
     &streamsRead<files_internal::avx2::appendTokensByWindow<Series>>,
     &streamsRead<files_internal::avx2::appendTokensByWindow<SeriesRange>>},
#endif
    {{"scalar", appendTokenValuesWith<Series, appendTokensByWord<Series>>,
      appendTokenValuesWith<SeriesRange, appendTokensByWord<SeriesRange>>,
      fillTokenValuesFromBytesWith<appendTokensByWord<SeriesRange>>, countTokensByWord},
     everyProcessorRuns,
     &streamsRead<appendTokensByWord<Series>>,
     &streamsRead<appendTokensByWord<SeriesRange>>},
};

// The count that `counter` names of the scanner of this name; 0 for a name that no scanner has.
std::size_t countOf(std::string_view scanner,
                    const std::atomic<std::size_t>* ScannerEntry::*counter) {
  const ScannerEntry* const entry =
      std::find_if(std::begin(allScanners), std::end(allScanners),
                   [&](const ScannerEntry& each) { return each.scanner.name == scanner; });
  if (entry == std::end(allScanners)) return 0;
  return (entry->*counter)->load(std::memory_order_relaxed);
}

}  // namespace

files_internal::Block files_internal::allocateBlock(std::size_t size,
                                                    std::unique_ptr<char[]>& storage,
                                                    FallbackBlock& fallback) {
  Block block{nullptr, size};
  // A size too close to the largest to add the lead and the alignment to is beyond memory too.
  if (size <= std::numeric_limits<std::size_t>::max() - blockLead - cacheLine) {
    const std::size_t storageSize = blockLead + size + cacheLine;
    try {
      // Left uninitialised: every byte is read into before it is looked at, and zeroing it
      // first would touch pages that a short file never reaches.
      storage = std::make_unique_for_overwrite<char[]>(storageSize);
      void* start = storage.get() + blockLead;
      std::size_t space = storageSize - blockLead;
      block.data = static_cast<char*>(std::align(cacheLine, size, start, space));
    } catch (const std::bad_alloc&) {
    }
  }
  if (block.data == nullptr) {
    block = {fallback.data() + blockLead, std::min(size, fallback.size() - blockLead)};
  }
  std::fill_n(block.data - blockLead, blockLead, ' ');
  return block;
}

std::size_t files_internal::countTokensByByte(const char* p, const char* end, bool inTokenBefore,
                                              bool& inToken) {
  std::size_t count = 0;
  for (; p != end; ++p) {
    const bool inTokenHere = !isSpace(*p);
    count += static_cast<std::size_t>(!inTokenBefore && inTokenHere);
    inTokenBefore = inTokenHere;
  }
  inToken = inTokenBefore;
  return count;
}

std::span<const TokenScanner> availableScanners() {
  static const std::vector<TokenScanner> available = [] {
    std::vector<TokenScanner> scanners;
    for (const ScannerEntry& entry : allScanners) {
      if (entry.runs()) scanners.push_back(entry.scanner);
    }
    return scanners;
  }();
  return available;
}

std::size_t streamsReadBy(std::string_view scanner) {
  return countOf(scanner, &ScannerEntry::streamsRead);
}

std::size_t rangesFilledBy(std::string_view scanner) {
  return countOf(scanner, &ScannerEntry::rangesFilled);
}

std::size_t appendTokenValues(std::streambuf& in, Series& series, std::size_t limit,
                              std::size_t blockSize) {
  return availableScanners().front().appendTokenValues(in, series, limit, blockSize);
}

std::size_t countTokens(std::string_view bytes, bool& inToken) {
  return availableScanners().front().countTokens(bytes, inToken);
}
