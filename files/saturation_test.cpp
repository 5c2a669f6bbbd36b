// Values beyond the 32-bit range saturate, at every bound that a wrap of 32 or 64 bits could
// hide, however many leading zeros spell them: in every scanner and in both readers.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/tokens.h"
#include "gtest/gtest.h"
#include "tests/support/console.h"
#include "tests/support/scratch.h"
#include "tests/support/texts.h"
#include "tests/support/token_readers.h"
#include "tests/support/working_directory.h"

namespace {

constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t smallest = std::numeric_limits<std::int32_t>::min();

struct Magnitude {
  const char* digits;
  std::int32_t positive;  // the value without a sign or after a plus
  std::int32_t negative;  // after a minus
};

const Magnitude magnitudes[] = {
    {"999999999", 999'999'999, -999'999'999},
    {"2147483646", largest - 1, smallest + 2},
    {"2147483647", largest, smallest + 1},
    {"2147483648", largest, smallest},
    {"2147483649", largest, smallest},
    {"4294967295", largest, smallest},
    {"4294967296", largest, smallest},
    {"4294967297", largest, smallest},
    // 2^32 + 42 and 2^64 + 42, which a wrap would read as 42.
    {"4294967338", largest, smallest},
    {"9223372036854775807", largest, smallest},
    {"9223372036854775808", largest, smallest},
    {"18446744073709551615", largest, smallest},
    {"18446744073709551616", largest, smallest},
    {"18446744073709551658", largest, smallest},
    {"1000000000000000000000000", largest, smallest},
};

struct Token {
  std::string text;
  std::int32_t value;
};

// Each magnitude behind each sign, with leading zeros up to 25 digits.
std::vector<Token> tokens() {
  std::vector<Token> all;
  for (const Magnitude& magnitude : magnitudes) {
    for (std::string digits = magnitude.digits; digits.size() <= 25; digits.insert(0, "0")) {
      all.push_back({digits, magnitude.positive});
      all.push_back({"+" + digits, magnitude.positive});
      all.push_back({"-" + digits, magnitude.negative});
    }
  }
  return all;
}

constexpr std::size_t window = 64;
constexpr std::size_t copies = window + 1;

// Copies of the token on lines of their own, behind every number of blanks up to a window's
// width, so that the vector scanner meets it at every offset of its windows; the last ends the
// text without a line break.
std::string copiesAtEveryOffset(const std::string& token) {
  std::string text;
  for (std::size_t blanks = 0; blanks < window; ++blanks) text.append(blanks, ' ') += token + '\n';
  text += token;
  return text;
}

// The verdict on a series of that many copies of `value`.
std::string verdictOnCopiesOf(std::int32_t value) {
  const std::string element = std::to_string(value);
  std::string verdict = texts::no + "[";
  for (int i = 0; i < 7; ++i) verdict.append(element).append(", ");
  verdict.append("... ").append(element).append(", ").append(element).append(", ");
  return verdict.append(element).append("] )\n\n");
}

TEST(SaturatedValues, AreReadAlikeByEveryTokenReader) {
  for (const Token& token : tokens()) {
    SCOPED_TRACE(token.text);
    const std::string text = copiesAtEveryOffset(token.text);
    // The readers are held to the rule, so the rule is held to the table first.
    ASSERT_EQ(referenceValuesOf(text), Series(copies, token.value));
    // A block of the usual size; one that ends in every token's digits; one that holds a window.
    for (const std::size_t blockSize : {defaultBlockSize, std::size_t{7}, std::size_t{64}}) {
      EXPECT_EQ(misreading(text, blockSize), "") << "at block size " << blockSize;
    }
  }
}

using SaturatedValuesInFiles = InScratchWorkingDirectory;

TEST_F(SaturatedValuesInFiles, AreReadAlikeByBothReaders) {
  for (const Token& token : tokens()) {
    SCOPED_TRACE(token.text);
    const std::string text = copiesAtEveryOffset(token.text);
    const Series expected(copies, token.value);
    const std::string verdict = verdictOnCopiesOf(token.value);
    writeFile("input/flat.txt", text);
    writeFile("input/formatted.txt", std::to_string(copies) + '\n' + text);
    Series series;
    EXPECT_EQ(printedBy([&] { loadFlatFile("flat", series); }),
              texts::loaded("input/flat.txt") + verdict);
    EXPECT_EQ(series, expected) << "flat reader";
    series.clear();
    EXPECT_EQ(printedBy([&] { loadFormattedFile("formatted", series); }),
              texts::loaded("input/formatted.txt") + verdict);
    EXPECT_EQ(series, expected) << "formatted reader";
  }
}

}  // namespace
