// Tokens too long for the vector scanner's conversion, wherever they fall in its windows, its
// batches, its gatherings and the blocks it reads: every scanner must read each one, and the
// tokens around it, as the plain token rule does.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/tokens.h"
#include "gtest/gtest.h"
#include "tests/support/token_readers.h"

namespace {

// Thousands of texts are checked, so only the first few failures are told in full.
struct Tally {
  int texts = 0;
  int misread = 0;
};

template <typename Describe>
void check(Tally& tally, const std::string& text, Describe describe,
           std::size_t blockSize = defaultBlockSize, std::size_t limit = noTokenLimit) {
  ++tally.texts;
  const std::string error = misreading(text, blockSize, limit);
  if (error.empty()) return;
  if (++tally.misread <= 5) ADD_FAILURE() << describe() << ": " << error;
}

void expectNoneMisread(const Tally& tally) {
  EXPECT_EQ(tally.misread, 0) << "texts misread, of " << tally.texts;
}

// A token of `digits` digits behind `sign` whose value changes if a scanner loses its sign or
// starts it anywhere after its first byte: a leading 1 makes it saturate, leading zeros keep it
// small, and either way the last digits read 42.
std::string longToken(std::string_view sign, std::size_t digits, bool leadingZeros) {
  std::string token(sign);
  token += leadingZeros ? '0' : '1';
  token.append(digits - 3, '0');
  return token + "42";
}

constexpr std::size_t window = 64;

// `length` bytes that end in whitespace: blanks, or one-digit tokens, one every other byte.
std::string filler(std::size_t length, bool withTokens) {
  std::string bytes(length, ' ');
  if (!withTokens) return bytes;
  for (std::size_t i = length % 2; i + 1 < length; i += 2) bytes[i] = '7';
  return bytes;
}

// What may follow a long token: nothing, so that the text ends in it; two short tokens; those
// and enough more to fill the next two windows, so that the windows go on past it; or bytes
// that are no digits, which carry the token on into the next window.
const std::string afterLongToken[] = {"", " 5 6", " 5 6 " + filler(2 * window, true),
                                      std::string(window, 'x') + " 5 6"};

const char* const signs[] = {"", "-", "+"};

// Long tokens behind `before`, a window's first bytes, with `sign` and their leading digit, each
// with its last digit in the window where it starts, in each of the next three and in the sixth
// after it, at the window's first two, middle and last two bytes; and each of what may follow.
void checkEveryEnd(Tally& tally, const std::string& before, bool tokensBefore,
                   std::string_view sign, bool leadingZeros) {
  const std::size_t offset = before.size();
  for (const std::size_t lastWindow : {0U, 1U, 2U, 3U, 6U}) {
    for (const std::size_t lastByte : {0U, 1U, 31U, 62U, 63U}) {
      const std::size_t end = lastWindow * window + lastByte + 1;
      if (end < offset + sign.size() + 16) continue;
      const std::string token = longToken(sign, end - offset - sign.size(), leadingZeros);
      for (const std::string& after : afterLongToken) {
        const auto describe = [&] {
          return "offset " + std::to_string(offset) + (tokensBefore ? " after tokens" : "") + ", " +
                 token + " then " + std::to_string(after.size()) + " bytes";
        };
        check(tally, std::string(before).append(token).append(after), describe);
      }
    }
  }
}

TEST(LongTokens, AreReadFromEveryOffsetOfAWindowToEveryLaterOne) {
  Tally tally;
  for (std::size_t offset = 0; offset < window; ++offset) {
    for (const bool tokensBefore : {false, true}) {
      for (const std::string_view sign : signs) {
        for (const bool leadingZeros : {false, true}) {
          checkEveryEnd(tally, filler(offset, tokensBefore), tokensBefore, sign, leadingZeros);
        }
      }
    }
  }
  expectNoneMisread(tally);
}

// The tokens are converted in batches of eight, two at once by the wide scanner, from gatherings
// of 256 at the most; a long token ends a batch or a gathering early, in any of the sixteen slots
// that are converted at once, and where a gathering ends in the middle of one, the next must
// start at its first byte.
TEST(LongTokens, AreReadAtEveryPlaceOfABatchAndAtTheEndOfAGathering) {
  Tally tally;
  std::vector<std::size_t> tokensBefore;
  for (std::size_t count = 0; count <= 17; ++count) tokensBefore.push_back(count);
  for (std::size_t count = 214; count <= 234; ++count) tokensBefore.push_back(count);
  for (const std::size_t count : tokensBefore) {
    const std::string tokens = filler(2 * count, true);
    for (const std::size_t blanks : {0U, 1U, 17U, 40U, 63U}) {
      for (const std::string_view sign : {"", "-"}) {
        for (const std::size_t digits : {16U, 17U, 63U, 64U, 65U, 130U, 300U}) {
          const std::string token = longToken(sign, digits, false);
          for (const std::string& after : afterLongToken) {
            const std::string text =
                std::string(tokens).append(blanks, ' ').append(token).append(after);
            // The token read last, first, or not at all; and every one.
            for (const std::size_t limit : {count, count + 1, count + 2, noTokenLimit}) {
              check(
                  tally, text,
                  [&] {
                    return std::to_string(count) + " tokens and " + std::to_string(blanks) +
                           " blanks, then " + token + " then " + std::to_string(after.size()) +
                           " bytes, limit " + std::to_string(limit);
                  },
                  defaultBlockSize, limit);
            }
          }
        }
      }
    }
  }
  expectNoneMisread(tally);
}

// How many bytes of a token of `length` bytes to put in the first of two blocks: from its first
// byte to all of it and the whitespace after it. A block of the usual size takes long to fill,
// so there only the counts around a vector's and a window's size are tried.
std::vector<std::size_t> bytesInTheFirstBlock(std::size_t length, std::size_t blockSize) {
  std::vector<std::size_t> counts;
  for (std::size_t count = 1; count <= std::min(length + 1, blockSize); ++count) {
    if (blockSize <= 4096 || count == 1 || count == 16 || count == 17 || count == 64 ||
        count == 65 || count >= length) {
      counts.push_back(count);
    }
  }
  return counts;
}

// A block ends inside a long token, at every distance from either of its ends, and the block
// after it goes on with the token's last digits, with short tokens among its first sixteen
// bytes, which the vector scanner reads together with the blanks in front of the block.
// `token` with every count of its bytes in the first of two blocks of `blockSize`, behind blanks
// or short tokens, and followed by each of a few endings.
void checkAcrossTheEndOfABlock(Tally& tally, std::size_t blockSize, bool tokensBefore,
                               const std::string& token) {
  for (const std::size_t inBlock : bytesInTheFirstBlock(token.size(), blockSize)) {
    const std::string before = filler(blockSize - inBlock, tokensBefore);
    // A block of the usual size takes long to fill: there the token ends in whitespace.
    for (const char* after : {" 5 -6 7 ", "x 5 6 ", "\n"}) {
      if (blockSize > 4096 && after[0] != ' ') continue;
      const auto describe = [&] {
        return "block size " + std::to_string(blockSize) + ", " + token + " with " +
               std::to_string(inBlock) + " bytes in the first block" +
               (tokensBefore ? " after tokens" : "") + ", then \"" + after + '"';
      };
      check(tally, before + token + after + filler(window, true), describe, blockSize);
    }
  }
}

TEST(LongTokens, AreReadAcrossTheEndOfABlock) {
  Tally tally;
  const std::size_t blockSizes[] = {64, 128, 192, 4096, defaultBlockSize};
  for (const std::size_t blockSize : blockSizes) {
    for (const bool tokensBefore : {false, true}) {
      for (const std::string_view sign : {"", "-"}) {
        for (const std::size_t digits : {16U, 40U, 64U, 65U, 200U}) {
          checkAcrossTheEndOfABlock(tally, blockSize, tokensBefore, longToken(sign, digits, false));
        }
      }
    }
  }
  expectNoneMisread(tally);
}

}  // namespace
