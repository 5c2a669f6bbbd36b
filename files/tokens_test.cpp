// The token scanner: the value of each kind of token, whitespace, the limit and short blocks, with
// every reader of tokens held to the token rule at block sizes around its words and windows.

#include "files/tokens.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "files/tokens_internal.h"
#include "gtest/gtest.h"
#include "tests/support/token_readers.h"
#include "tests/support/token_rule.h"

namespace {

// What appendTokenValues reads from `text`, after checking that every reader reads it as the
// token rule does.
Series valuesOf(const std::string& text, std::size_t blockSize = defaultBlockSize,
                std::size_t limit = noTokenLimit) {
  EXPECT_EQ(misreading(text, blockSize, limit), "");
  std::stringbuf in(text);
  Series series;
  appendTokenValues(in, series, limit, blockSize);
  return series;
}

TEST(AvailableScanners, NameEachScannerOnceAndEndWithTheOneEveryProcessorRuns) {
  const auto scanners = availableScanners();
  ASSERT_FALSE(scanners.empty());
  EXPECT_EQ(scanners.back().name, "scalar");
  std::vector<std::string_view> names(scanners.size());
  std::transform(scanners.begin(), scanners.end(), names.begin(),
                 [](const TokenScanner& scanner) { return scanner.name; });
#if MONOTONIC_VECTOR_SCANNER
  // The tests of every scanner would quietly test fewer of them if one went missing where it runs.
  const bool hasVector = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
  const bool hasWide = hasVector && __builtin_cpu_supports("avx512f") &&
                       __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                       __builtin_cpu_supports("avx512vbmi2");
  std::vector<std::string_view> expected;
  if (hasWide) expected.emplace_back("wide");
  if (hasVector) expected.emplace_back("vector");
  expected.emplace_back("scalar");
  EXPECT_EQ(names, expected);
#endif
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST(AppendTokenValues, TakesTheLeadingNumberOfEachToken) {
  const struct {
    const char* token;
    std::int32_t expected;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"-17", -17},
      {"+5", 5},
      {"007", 7},
      {"-0", 0},
      {"12abc", 12},
      {"3.9", 3},
      {"1e3", 1},
      {"0x1F", 0},
      {"1,000", 1},
      // The bytes just past the digits: ':' follows '9', '/' comes before '0'.
      {"12:30", 12},
      {"1:", 1},
      {":5", 0},
      {"9/", 9},
      {"/9", 0},
      {"12345678:", 12345678},
      {"123456789:1", 123456789},
      {"-123456789012:", -2147483647 - 1},
      {"abc", 0},
      {"-", 0},
      {"+", 0},
      {"--5", 0},
      {"+-5", 0},
      {"5-", 5},
      {"\xEF\xBB\xBF"
       "7",
       0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 2147483647},
      {"-2147483649", -2147483647 - 1},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
      {"000000000000000000000000000123", 123},
      {"123456789012345678901234567890", 2147483647},
      {"12345678", 12345678},
      {"123456789", 123456789},
      {"1234567x9", 1234567},
      {"12345678x", 12345678},
      {"123456789012345", 2147483647},
      {"1234567890123456", 2147483647},
      {"12345678901234567", 2147483647},
      {"-000000000000042", -42},
      {"+0000000000000042", 42},
      {"-0000000000000000042", -42},
  };
  // Alone, a token ends its block; followed by blanks it is also read far from the block's end,
  // where the scanner takes its fast path.
  const std::string blanks(40, ' ');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(valuesOf(c.token), Series{c.expected});
    EXPECT_EQ(valuesOf(c.token + blanks), Series{c.expected});
    EXPECT_EQ(valuesOf(std::string(blanks).append(c.token).append("\n").append(blanks)),
              Series{c.expected});
  }
}

TEST(AppendTokenValues, SeparatesTokensByEveryKindOfWhitespace) {
  EXPECT_EQ(valuesOf("1 2\t3\n4\r\n5\v6\f7"), (Series{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(valuesOf("\n\n  8  \n\n"), Series{8});
  EXPECT_EQ(valuesOf("5 x 7"), (Series{5, 0, 7}));
  EXPECT_EQ(valuesOf(""), Series{});
  EXPECT_EQ(valuesOf(" \t\r\n "), Series{});
}

// Block sizes around those where a block's end falls inside a word or a window of the scanner,
// and the real one.
const std::initializer_list<std::size_t> blockSizes = {
    1,  2,  3,  5,  7,  8,  9,  15, 16,  17,   18,
    19, 20, 31, 32, 33, 63, 64, 65, 100, 4096, defaultBlockSize};

// Checks that every reader reads `text`, up to `limit` tokens, at every block size as the token
// rule says.
void expectTheRuleAtEveryBlockSize(const std::string& text, std::size_t limit = noTokenLimit) {
  for (const std::size_t blockSize : blockSizes) {
    SCOPED_TRACE(blockSize);
    EXPECT_EQ(misreading(text, blockSize, limit), "");
  }
}

TEST(AppendTokenValues, TakesEveryByteValueButWhitespaceForATokenCharacter) {
  EXPECT_EQ(valuesOf(std::string{'5', '\0', '7', ' ', '8'}), (Series{5, 8}));
  EXPECT_EQ(valuesOf("5\0337 8"), (Series{5, 8}));
  // Each byte value as a separator, in front of a token, after its sign, after its digits and
  // after fifteen digits; and once more on a line of its own, so that many tokens lie far from
  // the end of a block, where the scanner takes its fast paths.
  std::string text;
  for (int value = 0; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    std::string tokens;
    for (const char* part : {"5", "7 8 ", "9 -", "3 12", "4 +", " 123456789012345", " -12345678"}) {
      tokens.append(part).append(byte);
    }
    tokens += '\n';
    text.append(tokens).append(tokens).append(40, ' ').append(tokens);
  }
  expectTheRuleAtEveryBlockSize(text);
}

TEST(AppendTokenValues, ReadsATokenThatEndsAShortLastBlock) {
  // A block of blanks leaves them in the buffer behind the short block that follows; a scanner
  // that read past the block's end would take the first of them for the token's end.
  for (const std::string token : {"-123456789012345", "+123456789012345", "123456789012345",
                                  "1234567890123456", "-12345678", "7"}) {
    for (const std::size_t blockSize : blockSizes) {
      if (blockSize <= token.size()) continue;
      SCOPED_TRACE(token + " at block size " + std::to_string(blockSize));
      EXPECT_EQ(misreading(std::string(blockSize, ' ') + token, blockSize), "");
      EXPECT_EQ(misreading(std::string(blockSize, ' ') + "3 " + token, blockSize), "");
    }
  }
}

TEST(AppendTokenValues, ReadsOddTokensAlikeOnBothPaths) {
  // Tokens that each scanner must leave to its careful path, or read by a rule of its own, mixed
  // with plain ones so that windows and words hold them at every offset.
  const char* const odd[] = {"-",
                             "+",
                             "--5",
                             "+-5",
                             "5-",
                             "12abc",
                             "3.9",
                             "1:",
                             "12:30",
                             "/9",
                             "\357\273\2777",
                             "\200",
                             "\3775",
                             "-\0333",
                             "0000000000000000",
                             "9999999999999999",
                             "-9999999999999999",
                             "99999999999999999",
                             "00000000000000000042",
                             "-2147483648",
                             "2147483648",
                             "-2147483649",
                             "123456789012345678901234567890",
                             "1234567890123456x",
                             "+1234567890123456",
                             "7"};
  // Tokens as long as a window and longer, whose value a scanner that lost their first byte
  // would change.
  const std::string longTokens = '5' + std::string(63, 'x') + " -" + std::string(70, '7') + '\n';
  std::string text;
  std::mt19937 random(99);  // NOLINT(cert-msc32-c,cert-msc51-cpp): a failure must repeat.
  for (int round = 0; round < 40; ++round) {
    text += longTokens;
    for (const char* token : odd) {
      text += token;
      text += " \t\n\v\f\r"[random() % 6];
      if (random() % 3 == 0) text += std::to_string(static_cast<std::int32_t>(random())) + ' ';
    }
  }
  expectTheRuleAtEveryBlockSize(text);
  expectTheRuleAtEveryBlockSize(text, 333);
}

// Every length of digits to beyond a vector's sixteen, with each sign, so that the tokens fall at
// every offset of a 64-byte window and of a batch of eight, and some cross a window's end at
// their sign or inside their digits.
std::string tokensOfEveryLengthAndSign() {
  std::string text;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t digits = 1; digits <= 18; ++digits) {
      for (const char* sign : {"", "-", "+"}) {
        text += sign;
        for (std::size_t i = 0; i < digits; ++i) text += static_cast<char>('0' + (digits + i) % 10);
        text += " \n\t"[(digits + static_cast<std::size_t>(round)) % 3];
      }
    }
  }
  return text;
}

// The most tokens a window can end: one whose digits ran on from the window before, then 32 of
// one byte, the last without digits, so that it ends where it starts; and the most whose digits
// can start in one: those of a sign that ended the window before, then 32 of one digit. Each
// shifted through every alignment, with digits that differ from token to token; and, besides,
// windows where every other token has no digits.
std::string fullestWindows() {
  const auto digit = [](int i) { return static_cast<char>('1' + i % 9); };
  std::string text;
  for (std::size_t shift = 0; shift < 64; ++shift) {
    text.append(shift, ' ').append("-98765");
    for (int i = 0; i < 32; ++i) text.append(i % 2 == 0 ? " x" : " 7");
    text.append(1, '\n').append(shift, ' ').append("-98765");
    for (int i = 0; i < 31; ++i) text.append(1, ' ').append(1, digit(i));
    text.append(" x\n").append(shift, ' ').append("-");
    for (int i = 0; i < 32; ++i) text.append(1, ' ').append(1, digit(i));
    text += '\n';
  }
  return text;
}

TEST(AppendTokenValues, ReadsPlainTokensWhereverTheyFallInTheVectorScannersWindows) {
  const std::string text = tokensOfEveryLengthAndSign() + fullestWindows();
  expectTheRuleAtEveryBlockSize(text);
  // Limits that fall inside a batch of eight and around one and two full gatherings.
  const Series expected = referenceValuesOf(text);
  for (const std::size_t limit : {1U, 7U, 8U, 9U, 15U, 255U, 256U, 257U, 511U, 512U, 513U, 1000U}) {
    SCOPED_TRACE(limit);
    EXPECT_EQ(valuesOf(text, defaultBlockSize, limit),
              Series(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(limit)));
  }
}

TEST(AppendTokenValues, ReadsTokensThatStartABlock) {
  // The vector scanner reads the sixteen bytes that end with a token's last digit, which for a
  // token at the start of a block begin before the block.
  for (const std::size_t blockSize : {64U, 65U, 100U, 4096U}) {
    SCOPED_TRACE(blockSize);
    std::string text(blockSize, ' ');
    for (int i = 0; i < 20; ++i) text += std::to_string(-7 * i) + ' ' + std::to_string(i) + ' ';
    EXPECT_EQ(misreading(text, blockSize), "");
    // A block of digits before it must not show through as digits of the token.
    std::string afterDigits(blockSize - 1, '5');
    afterDigits.append(" ").append(text.substr(blockSize));
    EXPECT_EQ(misreading(afterDigits, blockSize), "");
  }
}

TEST(AppendTokenValues, StopsAtTheLimit) {
  EXPECT_EQ(valuesOf("10 20 30 40", defaultBlockSize, 3), (Series{10, 20, 30}));
  EXPECT_EQ(valuesOf("10 20", defaultBlockSize, 0), Series{});
  EXPECT_EQ(valuesOf("10 20", 1, 5), (Series{10, 20}));
  // Far from the end of a block too, where whole tokens are read without looking at it.
  std::string many;
  Series firstFifty;
  for (std::int32_t i = 0; i < 100; ++i) {
    many += std::to_string(i) + '\n';
    if (i < 50) firstFifty.push_back(i);
  }
  EXPECT_EQ(valuesOf(many, defaultBlockSize, 50), firstFifty);
}

// No block of that size fits in memory, but the values must still be read, through the small one.
TEST(AppendTokenValues, ReadsThroughASmallBlockWhenTheAskedOneCannotBeHad) {
  for (const std::size_t blockSize :
       {std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max() - 79}) {
    SCOPED_TRACE(blockSize);
    EXPECT_EQ(valuesOf("10 20 30", blockSize), (Series{10, 20, 30}));
  }
}

TEST(AppendTokenValues, AppendsToWhatTheSeriesHolds) {
  std::stringbuf in("3 4");
  Series series{1, 2};
  appendTokenValues(in, series);
  EXPECT_EQ(series, (Series{1, 2, 3, 4}));
}

TEST(AppendTokenValues, ReadsTokensSplitAcrossBlocksAsOne) {
  std::string awkward =
      "  -2147483648 2147483647\r\n+0012345678901 12345678 -9x8 abc - + 1e3 3.9\t\t\n"
      "\xEF\xBB\xBF"
      "5 99999999999999999999 -000000000000000000042 1234567890123456789x 7\r\n\r\n"
      "000000000000009 -0000000000000009 +00000000000000009 12345678 123456789x 1-2 -+3\n";
  std::mt19937 random(2024);  // NOLINT(cert-msc32-c,cert-msc51-cpp): a failure must repeat.
  std::uniform_int_distribution<int> digits(0, 9);
  for (int i = 0; i < 300; ++i) {
    awkward += (i % 7 == 0 ? " -" : " ") + std::to_string(random());
    if (i % 11 == 0) awkward += std::to_string(digits(random)) + "z";
  }
  expectTheRuleAtEveryBlockSize(awkward);
}

}  // namespace
