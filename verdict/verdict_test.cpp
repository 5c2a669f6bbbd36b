// The increase test, and the verdict report with its echo, abbreviated from twelve elements on.

#include "verdict/verdict.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/console.h"
#include "tests/support/texts.h"
#include "verdict/verdict_internal.h"

namespace {

// Holds the increase test and the printed report to expected results, the report as text that
// printedBy captures. Series come from short literals or from oneTo, which tests then spoil at a
// chosen index. verdictOf feeds the test's own answer to the report, so its cases cover both
// together. Sentences are taken from texts, while each echo is spelt out beside its series.
constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();

// Element i holds i + 1, and 0 gives an empty series. `last` must not be negative, since the cast
// would make it a huge size.
Series oneTo(int last) {
  Series series(static_cast<std::size_t>(last));
  std::iota(series.begin(), series.end(), 1);
  return series;
}

std::string verdictOf(const Series& series) {
  return printedBy([&] { printVerdict(isMonotonicallyIncreasing(series), series); });
}

TEST(IsMonotonicallyIncreasing, DemandsEveryStepToRise) {
  Series hiddenDip = oneTo(14);
  // Index 7 holds 8 already, so this makes a tie, not a drop.
  hiddenDip[8] = 8;
  const struct {
    Series series;
    bool expected;
  } cases[] = {
      {{}, true},
      {{-5}, true},
      {{4, 4}, false},
      {{1, 5, 9}, true},
      {{1, 2, 3, 2}, false},
      {{3, 1, 2}, false},
      {{lowest, highest}, true},
      {{highest, lowest}, false},
      {{lowest, lowest + 1, highest - 1, highest}, true},
      {hiddenDip, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.series));
    EXPECT_EQ(isMonotonicallyIncreasing(c.series), c.expected);
  }
}

// Pairs are judged in chunks, so a dip must be found wherever it falls: at either edge of a
// chunk, in the short last one, or as the very last pair.
TEST(IsMonotonicallyIncreasing, FindsATieOrADropAtEveryPosition) {
  const Series rising = oneTo(300);
  EXPECT_TRUE(isMonotonicallyIncreasing(rising));
  // The 300 elements form 299 pairs: four chunks of 64 and a last one of 43. With `at` 64 the
  // failing pair ends the first chunk; with 65 it opens the second.
  for (std::size_t at = 1; at < rising.size(); ++at) {
    SCOPED_TRACE(at);
    Series tie = rising;
    tie[at] = tie[at - 1];
    EXPECT_FALSE(isMonotonicallyIncreasing(tie));
    Series drop = rising;
    // The next element still rises from here, so the pair ending at `at` is the only one that
    // fails and no other can hide a miss.
    drop[at] = lowest;
    EXPECT_FALSE(isMonotonicallyIncreasing(drop));
  }
}

TEST(PrintInputEcho, ShowsElevenInFullAndAbbreviatesFromTwelve) {
  const struct {
    Series series;
    const char* expected;
  } cases[] = {
      {{}, "[]"},
      {{-5}, "[-5]"},
      {{4, 4}, "[4, 4]"},
      {oneTo(11), "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]"},
      {oneTo(12), "[1, 2, 3, 4, 5, 6, 7, ... 10, 11, 12]"},
      {oneTo(13), "[1, 2, 3, 4, 5, 6, 7, ... 11, 12, 13]"},
      {oneTo(14), "[1, 2, 3, 4, 5, 6, 7, ... 12, 13, 14]"},
      {{lowest, highest}, "[-2147483648, 2147483647]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.series));
    EXPECT_EQ(printedBy([&] { verdict_internal::printInputEcho(c.series); }),
              std::string(" ( Your input was: ") + c.expected + " )\n\n");
  }
}

TEST(PrintVerdict, JoinsSentenceAndEchoOnOneLine) {
  EXPECT_EQ(verdictOf({1, 5, 9}), texts::yes + "[1, 5, 9] )\n\n");
  EXPECT_EQ(verdictOf({2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 25}),
            texts::no + "[2, 4, 6, 8, 10, 12, 14, ... 24, 26, 25] )\n\n");
}

TEST(PrintVerdict, ReportsAFailingPairThatTheEchoLeavesOut) {
  Series series = oneTo(14);
  // The tie lies at indexes 7 and 8, while the echo shows 0 to 6 and 11 to 13.
  series[8] = 8;
  EXPECT_EQ(verdictOf(series), texts::no + "[1, 2, 3, 4, 5, 6, 7, ... 12, 13, 14] )\n\n");
}

// An empty series counts as increasing, so "No" here shows that printVerdict does not judge again.
TEST(PrintVerdict, TrustsTheVerdictItIsGiven) {
  EXPECT_EQ(printedBy([] { printVerdict(false, {}); }), texts::no + "[] )\n\n");
}

}  // namespace
