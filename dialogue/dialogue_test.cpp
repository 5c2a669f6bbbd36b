// The prompts, their validators and keyboard entry, each on its own, with std::cin and std::cout
// swapped for strings.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ios>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/stream_failures.h"
#include "dialogue/dialogue_internal.h"
#include "files/catalogue.h"
#include "gtest/gtest.h"
#include "tests/support/console.h"
#include "tests/support/texts.h"

namespace {

using namespace dialogue_internal;

// Checks the dialogue's prompts by feeding them typed text and comparing the exact output, the
// answer and the characters left unread. The fixture swaps the buffer behind std::cin, and the
// table tests refill that one buffer for each row, so a row must reset both the text and the
// stream's state before it asks. What a prompt leaves unread matters as much as its answer, since
// the next prompt starts there. The remaining tests call the ordinal and range helpers directly,
// without a console.
constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();

// Puts a string stream behind std::cin for the length of each test; printedBy catches what the
// prompts write.
class Console : public ::testing::Test {
 protected:
  // Setting a new buffer returns the old one, which is kept for TearDown, and also clears the
  // state of std::cin, so each test starts on a good stream.
  void SetUp() override { cinBuffer_ = std::cin.rdbuf(input_.rdbuf()); }

  void TearDown() override {
    // The real buffer must be back before the fixture is destroyed, or std::cin would keep a
    // pointer into the dead input_.
    std::cin.rdbuf(cinBuffer_);
    std::cin.clear();
  }

  // Starts over with `typed` as the whole of standard input, on a good stream.
  void type(const std::string& typed) {
    // This replaces the text inside the same buffer object and rewinds it, so std::cin needs no
    // second swap.
    input_.str(typed);
    // Refilling the buffer does not touch the flags of std::cin. An end of input left by an
    // earlier row would make the next prompt give up without reading.
    std::cin.clear();
  }

  // What the prompts left unread.
  static std::string unread() {
    // Iterating over the buffer rather than the stream ignores the flags of std::cin, so leftovers
    // show even after the end of input was noted. The call consumes what it returns.
    return {std::istreambuf_iterator<char>(std::cin.rdbuf()), std::istreambuf_iterator<char>()};
  }

  // Types `typed`, has `prompt` ask, and checks what it printed, its answer and what it left.
  template <typename Prompt, typename Answer>
  void expectAnswer(const std::string& typed, Prompt prompt, const std::string& expectedOutput,
                    const Answer& expected, const std::string& left) {
    type(typed);
    // The type comes from the expected value, an optional in the tables here, so it starts out
    // without an answer.
    Answer answer;
    EXPECT_EQ(printedBy([&] { answer = prompt(); }), expectedOutput);
    EXPECT_EQ(answer, expected);
    // This has to come last, because it empties the buffer that the prompt reads from.
    EXPECT_EQ(unread(), left);
  }

 private:
  std::istringstream input_;
  // Not owned: the buffer std::cin had before the test, held just to be put back.
  std::streambuf* cinBuffer_ = nullptr;
};

using PromptNumber = Console;

// A failed read does not consume the offending character; discarding the line does. For "x 2\n3\n"
// the x fails, the 2 goes with its line, and the answer is 3. At the end of input, "-" prints no
// error, because looking for a digit already met the end. "x" does print one, since the end is
// found while its line is being dropped. "5" is read but rejected, so it gets the error too.
TEST_F(PromptNumber, ReadsABaseTenIntegerAndLeavesTheRestOfTheLine) {
  const struct {
    const char* typed;
    NumberValidator isValid;
    const char* expectedOutput;
    // No value means that the input ended before an acceptable answer came.
    std::optional<std::int32_t> expected;
    const char* left;
  } cases[] = {
      {"2\n", isChoiceUpTo<3>, "> ", 2, "\n"},
      {"2 5\n", isChoiceUpTo<3>, "> ", 2, " 5\n"},
      {"\n \t\n\r\n\v\f2\n", isChoiceUpTo<3>, "> ", 2, "\n"},
      {"x\n2\n", isChoiceUpTo<3>, "> bad\n> ", 2, "\n"},
      {"5\n2\n", isChoiceUpTo<3>, "> bad\n> ", 2, "\n"},
      {"x 2\n3\n", isChoiceUpTo<3>, "> bad\n> ", 3, "\n"},
      {"0\n-1\n1\n", isChoiceUpTo<3>, "> bad\n> bad\n> ", 1, "\n"},
      {"+7\n", acceptAnyNumber, "> ", 7, "\n"},
      {"007\n", acceptAnyNumber, "> ", 7, "\n"},
      {"-0\n", acceptAnyNumber, "> ", 0, "\n"},
      {"0x1\n", acceptAnyNumber, "> ", 0, "x1\n"},
      {"1,000\n", acceptAnyNumber, "> ", 1, ",000\n"},
      {"12abc\n", acceptAnyNumber, "> ", 12, "abc\n"},
      {"3.9\n", acceptAnyNumber, "> ", 3, ".9\n"},
      {"-2147483648\n", acceptAnyNumber, "> ", lowest, "\n"},
      {"2147483647", acceptAnyNumber, "> ", highest, ""},
      {"2147483648\n1\n", acceptAnyNumber, "> bad\n> ", 1, "\n"},
      {"-2147483649\n1\n", acceptAnyNumber, "> bad\n> ", 1, "\n"},
      {"99999999999999999999999 7\n1\n", acceptAnyNumber, "> bad\n> ", 1, "\n"},
      // 2^64 + 1 and -(2^64 - 1): digits that a 64-bit magnitude would wrap to 1 and -1.
      {"18446744073709551617\n2\n", acceptAnyNumber, "> bad\n> ", 2, "\n"},
      {"-18446744073709551615\n2\n", acceptAnyNumber, "> bad\n> ", 2, "\n"},
      {"- 2\n1\n", acceptAnyNumber, "> bad\n> ", 1, "\n"},
      {"+-1\n1\n", acceptAnyNumber, "> bad\n> ", 1, "\n"},
      {"-1\n0\n", isNonNegative, "> bad\n> ", 0, "\n"},
      // The end of the input ends the prompt without an answer, also after a bad one.
      {"", acceptAnyNumber, "> \n", std::nullopt, ""},
      {" \n\t\n", acceptAnyNumber, "> \n", std::nullopt, ""},
      {"-", acceptAnyNumber, "> \n", std::nullopt, ""},
      {"x", acceptAnyNumber, "> bad\n> \n", std::nullopt, ""},
      {"x\n", acceptAnyNumber, "> bad\n> \n", std::nullopt, ""},
      {"5", isChoiceUpTo<3>, "> bad\n> \n", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // Names the row by its input when a check inside the helper fails.
    SCOPED_TRACE(c.typed);
    expectAnswer(
        c.typed, [&] { return promptNumber("> ", "bad", c.isValid); }, c.expectedOutput, c.expected,
        c.left);
  }
}

// The two bad answers fail differently: abc cannot be read as a number, while -1 is read and then
// rejected by the validator. Both must give the same output, with a blank line where the error's
// line break meets the prompt's own.
TEST_F(PromptNumber, RepeatsAPromptThatBeginsWithALineBreakWhole) {
  type("abc\n-1\n0\n");
  std::optional<std::int32_t> answer;
  EXPECT_EQ(printedBy([&] {
              answer = promptNumber("\nNumber of elements: ", "I require a natural number!",
                                    isNonNegative);
            }),
            "\nNumber of elements: I require a natural number!\n"
            "\nNumber of elements: I require a natural number!\n"
            "\nNumber of elements: ");
  EXPECT_EQ(answer, 0);
}

TEST_F(PromptNumber, LeavesTypedAheadAnswersToTheNextPrompts) {
  // Typed once for all four prompts: the first leaves " 2\n3abc\n", the second skips the blank,
  // and the third skips the line break and stops in front of abc.
  type("1 2\n3abc\n");
  EXPECT_EQ(printedBy([] {
              EXPECT_EQ(promptNumber("a ", "bad", acceptAnyNumber), 1);
              EXPECT_EQ(promptNumber("b ", "bad", acceptAnyNumber), 2);
              EXPECT_EQ(promptNumber("c ", "bad", acceptAnyNumber), 3);
              // The abc that the last answer left fails the next read, and its line goes with it.
              EXPECT_EQ(promptNumber("d ", "bad", acceptAnyNumber), std::nullopt);
            }),
            "a b c d bad\nd \n");
}

TEST_F(PromptNumber, TakesAnAnswerAtTheEndAndThenEnds) {
  type("2");
  EXPECT_EQ(printedBy([] {
              EXPECT_EQ(promptNumber("> ", "bad", acceptAnyNumber), 2);
              // The end is noted while looking for another digit after the 2, yet the answer still
              // counts. The next prompt is written once more and gets a line break in place of an
              // answer.
              EXPECT_TRUE(std::cin.eof());
              EXPECT_EQ(promptNumber("> ", "bad", acceptAnyNumber), std::nullopt);
            }),
            "> > \n");
}

using PromptWord = Console;

TEST_F(PromptWord, ReadsOneWordAndLeavesTheRestOfTheLine) {
  const struct {
    const char* typed;
    const char* expectedOutput;
    std::optional<std::string> expected;
    const char* left;
  } cases[] = {
      {"a2\n", "> ", "a2", "\n"},
      {"  \ta2 b3\n", "> ", "a2", " b3\n"},
      {"\n\na1ii\r\n", "> ", "a1ii", "\r\n"},
      {"stress-test-1m-true", "> ", "stress-test-1m-true", ""},
      {"a11 a2\nb1\n", "> bad\n> ", "b1", "\n"},
      {"A1I\n\n d7", "> bad\n> ", "d7", ""},
      {"a2,\n1\na10 x\n", "> bad\n> bad\n> ", "a10", " x\n"},
      {"", "> \n", std::nullopt, ""},
      {" \n ", "> \n", std::nullopt, ""},
      {"zz", "> bad\n> \n", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    expectAnswer(
        c.typed, [] { return promptWord("> ", "bad", isKnownTestcase, longestTestcase); },
        c.expectedOutput, c.expected, c.left);
  }
}

// Of a long answer the prompt keeps only its start, yet every name is taken and every word that
// is a name with more after it is not, however little or much more.
TEST_F(PromptWord, TakesEveryNameAndNoLongerWordThatBeginsWithOne) {
  const auto prompt = [] { return promptWord("> ", "bad", isKnownTestcase, longestTestcase); };
  for (const std::string_view name : testcases) {
    SCOPED_TRACE(name);
    const std::string word(name);
    expectAnswer(word + "\n", prompt, "> ", std::optional<std::string>(word), "\n");
    for (const std::string& more : {std::string("x"), std::string(1000, '-')}) {
      const std::string typed = word + more + " a2\n";
      expectAnswer(typed + word + "\n", prompt, "> bad\n> ", std::optional<std::string>(word),
                   "\n");
    }
  }
}

// However long a word, the validator gets one byte more than the longest valid answer: enough to
// reject it, without the memory of its length.
TEST_F(PromptWord, KeepsOfALongerWordOneByteMoreThanTheLongestValidAnswer) {
  static std::size_t longestGiven = 0;
  const WordValidator measures = [](const std::string& word) {
    longestGiven = std::max(longestGiven, word.size());
    return word == "a2";
  };
  // NOLINTNEXTLINE(bugprone-string-constructor): a word far longer than any answer.
  type(std::string(100'000, 'x') + " a2\na2\n");
  std::optional<std::string> answer;
  EXPECT_EQ(printedBy([&] { answer = promptWord("> ", "bad", measures, 5); }), "> bad\n> ");
  EXPECT_EQ(answer, "a2");
  EXPECT_EQ(longestGiven, 6U);
}

using PromptElement = Console;

// Unlike the plain number prompt, an accepted answer also drops the rest of its line, so "3
// 4\n5\n" gives 3 and leaves "5\n". The index counts from 0 and the text from 1; highest - 1 is
// the largest index whose ordinal still fits 32 bits.
TEST_F(PromptElement, AsksByOrdinalAndTakesTheWholeLine) {
  const struct {
    std::int32_t index;
    const char* typed;
    const char* expectedOutput;
    std::optional<std::int32_t> expected;
    const char* left;
  } cases[] = {
      {0, "3 4\n5\n", "The 1st element: ", 3, "5\n"},
      {1, "-7\n", "The 2nd element: ", -7, ""},
      {2, "\n  8\r\n9\n", "The 3rd element: ", 8, "9\n"},
      {3, "5", "The 4th element: ", 5, ""},
      {10, "1\n", "The 11st element: ", 1, ""},
      {11, "1\n", "The 12nd element: ", 1, ""},
      {12, "1\n", "The 13rd element: ", 1, ""},
      {20, "1\n", "The 21st element: ", 1, ""},
      {highest - 1, "1\n", "The 2147483647th element: ", 1, ""},
      {0, "x 1\n\n 0 junk\n1", "The 1st element: bad\nThe 1st element: ", 0, "1"},
      {4, "2147483648\n-2147483648\n", "The 5th element: bad\nThe 5th element: ", lowest, ""},
      {0, "", "The 1st element: \n", std::nullopt, ""},
      {1, "-", "The 2nd element: \n", std::nullopt, ""},
      {2, "x", "The 3rd element: bad\nThe 3rd element: \n", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // Several rows type the same "1\n", so the index is needed to tell them apart.
    SCOPED_TRACE(testing::Message() << c.index << ": " << c.typed);
    expectAnswer(
        c.typed, [&] { return promptElement(c.index, "bad", acceptAnyNumber); }, c.expectedOutput,
        c.expected, c.left);
  }
}

TEST_F(PromptElement, LeavesAGoodStreamAtTheNextLine) {
  type("7 junk\n8\n");
  EXPECT_EQ(promptElement(0, "bad", acceptAnyNumber), 7);
  EXPECT_TRUE(std::cin.good());
  EXPECT_EQ(promptElement(1, "bad", acceptAnyNumber), 8);
  // Discarding stops right after the line break without looking further, so the stream stays good
  // even though the buffer is now empty.
  EXPECT_TRUE(std::cin.good());
}

using DiscardLine = Console;

TEST_F(DiscardLine, ForgetsTheFailureAndDropsThroughTheLineBreak) {
  const struct {
    const char* typed;
    const char* left;
    // Flags put on std::cin before the call, to imitate the state that a failed or finished read
    // leaves.
    std::ios_base::iostate before;
    bool endReached;
  } cases[] = {
      {"rest of it\nnext\n", "next\n", std::ios_base::failbit, false},
      {"\n\n", "\n", std::ios_base::goodbit, false},
      {"\r\nx", "x", std::ios_base::failbit, false},
      {"no break", "", std::ios_base::goodbit, true},
      {"", "", std::ios_base::failbit | std::ios_base::eofbit, true},
      // A terminal delivers more after the end of input, but the dialogue has ended by then.
      {"typed after the end\n", "typed after the end\n",
       std::ios_base::failbit | std::ios_base::eofbit, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    type(c.typed);
    // Must follow type(), which clears the flags. With the end of input set here, discarding reads
    // nothing and the whole text stays in the buffer.
    std::cin.setstate(c.before);
    EXPECT_EQ(printedBy(discardLine), "");
    // The failure must be gone even where the end of input remains, as fail() does not look at the
    // end flag.
    EXPECT_FALSE(std::cin.fail());
    EXPECT_EQ(std::cin.eof(), c.endReached);
    EXPECT_EQ(unread(), c.left);
  }
}

// A standard input whose every read fails as a stream buffer over a descriptor fails: with the
// read's errno as the failure's own code, where it has one, and errno left at `errnoAfter`, as a
// call made after the read may leave it.
class FailingInput : public std::streambuf {
 public:
  FailingInput(std::error_code code, int errnoAfter) : code_(code), errnoAfter_(errnoAfter) {}

 protected:
  int_type underflow() override {
    errno = errnoAfter_;
    throw std::ios_base::failure("read error", code_);
  }

 private:
  std::error_code code_;
  int errnoAfter_;
};

// Has a prompt read standard input from `input`, which fails, and ends the process with the
// reason kept for the end of the run; 255 where the prompt took an answer.
[[noreturn]] void exitWithTheReasonKept(FailingInput& input) {
  std::cin.rdbuf(&input);
  const bool answered =
      printedBy([] { return promptNumber("> ", "bad", acceptAnyNumber); }) != "> \n";
  std::_Exit(answered ? 255 : readError());
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): GoogleTest's death test macro.
void expectKept(FailingInput& input, int kept) {
  EXPECT_EXIT(exitWithTheReasonKept(input), ::testing::ExitedWithCode(kept), "");
}

// A failed read ends the input and keeps its reason for the end of the run: the failure's own code
// where it is one of errno's, errno where it is not, and EIO where neither says why. The reason
// lasts as long as the process, so each case runs in a process of its own that ends with it.
TEST(PromptDeathTest, KeepsTheReasonOfAFailedRead) {
  const struct {
    const char* name;
    std::error_code code;
    int errnoAfter;
    int kept;
  } cases[] = {
      {"a code of errno's", {EISDIR, std::generic_category()}, EAGAIN, EISDIR},
      {"a stream's own code", std::io_errc::stream, EBADF, EBADF},
      {"no reason at all", std::io_errc::stream, 0, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingInput input(c.code, c.errnoAfter);
    expectKept(input, c.kept);
  }
}

// The teens follow the same rule: 11 % 10 is 1, which gives "st", and 111 does likewise. The
// highest value ends in 7 and takes "th".
TEST(OrdinalSuffix, FollowsTheLastDigitAlone) {
  const struct {
    std::int32_t n;
    const char* expected;
  } cases[] = {
      {1, "st"},   {2, "nd"},   {3, "rd"},   {4, "th"},       {9, "th"},
      {10, "th"},  {11, "st"},  {12, "nd"},  {13, "rd"},      {14, "th"},
      {20, "th"},  {21, "st"},  {22, "nd"},  {23, "rd"},      {100, "th"},
      {111, "st"}, {112, "nd"}, {113, "rd"}, {1000001, "st"}, {highest, "th"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(ordinalSuffix(c.n), c.expected);
  }
}

TEST(NumberValidators, AcceptExactlyTheirRange) {
  // Both ends of the 32-bit range, and the values on either side of each limit: 0 lies just below
  // every menu, 5 just above the one with four choices.
  const std::int32_t tried[] = {lowest, -1, 0, 1, 2, 3, 4, 5, highest};
  const struct {
    const char* name;
    NumberValidator isValid;
    std::vector<std::int32_t> accepted;
  } validators[] = {
      {"acceptAnyNumber", acceptAnyNumber, {lowest, -1, 0, 1, 2, 3, 4, 5, highest}},
      {"isNonNegative", isNonNegative, {0, 1, 2, 3, 4, 5, highest}},
      {"isChoiceUpTo<2>", isChoiceUpTo<2>, {1, 2}},
      {"isChoiceUpTo<3>", isChoiceUpTo<3>, {1, 2, 3}},
      {"isChoiceUpTo<4>", isChoiceUpTo<4>, {1, 2, 3, 4}},
  };
  for (const auto& validator : validators) {
    for (const std::int32_t value : tried) {
      SCOPED_TRACE(testing::Message() << validator.name << "(" << value << ")");
      // Whatever is missing from the accepted list must be refused, so each value is checked one
      // way or the other.
      const bool accepted = std::find(validator.accepted.begin(), validator.accepted.end(),
                                      value) != validator.accepted.end();
      EXPECT_EQ(validator.isValid(value), accepted);
    }
  }
}

using EnterSeriesFromKeyboard = Console;

// The count leaves the rest of its line unread, while an element drops it. In "3 7 8\n9\nx\n10\n"
// the 7 is therefore the first element, the 8 is lost, 9 is the second, and x costs one retry
// before 10. Two equal elements get the negative verdict.
TEST_F(EnterSeriesFromKeyboard, ReplacesTheSeriesWithTheEnteredElements) {
  const struct {
    const char* typed;
    // False when the input ended early; the output then holds no verdict, and elements already
    // entered stay in the series, as with the lone 4.
    bool finished;
    Series expected;
    std::string expectedOutput;
  } cases[] = {
      {"0\n", true, {}, "\nNumber of elements: " + texts::yes + "[] )\n\n"},
      {"2\n5\n5\n",
       true,
       {5, 5},
       "\nNumber of elements: The 1st element: The 2nd element: " + texts::no + "[5, 5] )\n\n"},
      {"3 7 8\n9\nx\n10\n",
       true,
       {7, 9, 10},
       "\nNumber of elements: The 1st element: The 2nd element: The 3rd element: "
       "I require a number!\nThe 3rd element: " +
           texts::yes + "[7, 9, 10] )\n\n"},
      {"2\n4\n", false, {4}, "\nNumber of elements: The 1st element: The 2nd element: \n"},
      {"", false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "\nNumber of elements: \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    type(c.typed);
    // Starts filled so that leftovers would show. An accepted count clears it, even a count of 0;
    // when no count arrives, all twelve values stay.
    Series series{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    bool finished = false;
    EXPECT_EQ(printedBy([&] { finished = enterSeriesFromKeyboard(series); }), c.expectedOutput);
    EXPECT_EQ(finished, c.finished);
    EXPECT_EQ(series, c.expected);
  }
}

}  // namespace
