// dialogue.cpp: the menus, the three prompts that read every answer from standard input, and
// keyboard entry of a series.

#include "dialogue/dialogue.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <ios>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>

#include "base/stream_failures.h"
#include "dialogue/dialogue_internal.h"
#include "files/catalogue.h"
#include "files/characters.h"
#include "files/files.h"
#include "verdict/verdict.h"

namespace {

using Traits = std::char_traits<char>;

// Standard input is over, or cannot be read any more: asking again could never succeed.
bool inputHasEnded() { return std::cin.eof() || std::cin.bad(); }

// The next character of standard input, left in place, or eof. Standard output is flushed only
// when the read may have to wait, so a prompt is on screen while the user types, yet answers
// that are already buffered cost no write call each.
//
// The end of input is final: a terminal delivers more after Ctrl-D, but a dialogue that read on
// would wait with no prompt on screen. A read that fails (a closed or write-only descriptor, a
// directory, a hang-up, a non-blocking descriptor with nothing in it) ends the input as well,
// since asking again could not succeed; but its reason is kept, so that the run does not end as
// if every answer had been read. The stream buffer throws then, with stdio out of sync.
//
// A read may change errno, so the reason of a failed write is kept first.
Traits::int_type peekInput() {
  noteWriteFailure();
  if (inputHasEnded()) return Traits::eof();
  try {
    std::streambuf& input = *std::cin.rdbuf();
    if (input.in_avail() <= 0) {
      std::cout.flush();
      noteWriteFailure();
    }
    const Traits::int_type c = input.sgetc();
    if (Traits::eq_int_type(c, Traits::eof())) std::cin.setstate(std::ios_base::eofbit);
    return c;
  } catch (const std::ios_base::failure& failure) {
    const std::error_code reason = failure.code();
    noteReadFailure(reason.category() == std::generic_category() ? reason.value() : errno);
    std::cin.setstate(std::ios_base::badbit);
    return Traits::eof();
  }
}

void dropInput() { std::cin.rdbuf()->sbumpc(); }

// Skips whitespace in front of an answer. Like a formatted read, fails at once on a stream that
// is not good, and when the input ends before an answer.
bool skipToAnswer() {
  if (!std::cin.good()) {
    std::cin.setstate(std::ios_base::failbit);
    return false;
  }
  for (Traits::int_type c = peekInput(); !Traits::eq_int_type(c, Traits::eof()); c = peekInput()) {
    if (!isSpace(c)) return true;
    dropInput();
  }
  std::cin.setstate(std::ios_base::failbit);
  return false;
}

// Reads an optionally signed base-ten integer as `std::cin >> value` does, stopping in front of
// the first character that cannot continue it. Without a digit, or outside the 32-bit range, the
// read fails; all of its digits are consumed even then.
std::optional<std::int32_t> readNumber() {
  if (!skipToAnswer()) return std::nullopt;
  Traits::int_type c = peekInput();
  const bool negative = c == '-';
  if (negative || c == '+') {
    dropInput();
    c = peekInput();
  }
  // Beyond the range for either sign, and small enough that the next digit cannot overflow.
  constexpr std::int64_t outOfRange = std::int64_t{1} << 32;
  std::int64_t magnitude = 0;
  bool hasDigit = false;
  for (; isDigit(c); c = peekInput()) {
    magnitude = std::min(magnitude * 10 + (c - '0'), outOfRange);
    hasDigit = true;
    dropInput();
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (!hasDigit || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    std::cin.setstate(std::ios_base::failbit);
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// Reads the characters up to the next whitespace or the end, as `std::cin >> word` does, but keeps
// only the first `kept` of them: the rest is read and dropped, so that a word pasted by mistake
// costs no memory of its length.
std::optional<std::string> readWord(std::size_t kept) {
  if (!skipToAnswer()) return std::nullopt;
  std::string word;
  for (Traits::int_type c = peekInput(); !isSpace(c) && !Traits::eq_int_type(c, Traits::eof());
       c = peekInput()) {
    if (word.size() < kept) word.push_back(Traits::to_char_type(c));
    dropInput();
  }
  return word;
}

// The loop that all prompts share: `writePrompt`, then `read`, until an answer comes that
// `isValid` accepts. A bad answer gets `error` on a line of its own and loses the rest of its
// line. When the input has ended, a line break stands in for the answer and none is returned.
template <typename WritePrompt, typename Read, typename Validator>
auto askUntilValid(WritePrompt writePrompt, Read read, std::string_view error, Validator isValid) {
  for (;;) {
    writePrompt();
    auto answer = read();
    if (answer && isValid(*answer)) return answer;
    if (!answer && inputHasEnded()) {
      std::cout << '\n';
      return answer;
    }
    std::cout << error << '\n';
    dialogue_internal::discardLine();
  }
}

// Empties `series` and takes the storage for all `count` elements in one step, so that the
// entry fails before the first element is asked for, not somewhere in the middle. Reserving
// touches no page, so only the elements typed cost memory. Where `size_t` has 32 bits, a large
// count is more than a vector can hold at all, a length error rather than memory refused.
bool makeRoomFor(Series& series, std::int32_t count) {
  series.clear();
  try {
    series.reserve(static_cast<std::size_t>(count));
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

// Asks for the number of elements until one is accepted for which the series gets storage.
std::optional<std::int32_t> promptCount(Series& series) {
  for (;;) {
    const std::optional<std::int32_t> count = dialogue_internal::promptNumber(
        "\nNumber of elements: ", "I require a natural number!", dialogue_internal::isNonNegative);
    if (!count || makeRoomFor(series, *count)) return count;
    std::cout << "Not enough memory for that many elements!\n";
    dialogue_internal::discardLine();
  }
}

}  // namespace

namespace dialogue_internal {

bool acceptAnyNumber(std::int32_t /*value*/) { return true; }

bool isNonNegative(std::int32_t value) { return value >= 0; }

std::string_view ordinalSuffix(std::int32_t n) {
  switch (n % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

void discardLine() {
  // Only the failed answer is forgotten: an input that has ended stays ended.
  std::cin.clear(std::cin.rdstate() & ~std::ios_base::failbit);
  for (Traits::int_type c = peekInput(); !Traits::eq_int_type(c, Traits::eof()); c = peekInput()) {
    dropInput();
    if (c == '\n') return;
  }
}

std::optional<std::int32_t> promptNumber(std::string_view prompt, std::string_view error,
                                         NumberValidator isValid) {
  return askUntilValid([prompt] { std::cout << prompt; }, readNumber, error, isValid);
}

std::optional<std::string> promptWord(std::string_view prompt, std::string_view error,
                                      WordValidator isValid, std::size_t longestValid) {
  // One byte past the longest valid answer is enough for a longer one to be rejected.
  return askUntilValid([prompt] { std::cout << prompt; },
                       [longestValid] { return readWord(longestValid + 1); }, error, isValid);
}

std::optional<std::int32_t> promptElement(std::int32_t index, std::string_view error,
                                          NumberValidator isValid) {
  // The index is below a count that is an int32_t itself, so the number cannot overflow.
  const std::int32_t number = index + 1;
  const auto writePrompt = [number] {
    std::cout << "The " << number << ordinalSuffix(number) << " element: ";
  };
  const std::optional<std::int32_t> element =
      askUntilValid(writePrompt, readNumber, error, isValid);
  // Elements are typed one to a line: whatever else stands on it is not the next element.
  if (element) discardLine();
  return element;
}

bool enterSeriesFromKeyboard(Series& series) {
  const std::optional<std::int32_t> count = promptCount(series);
  if (!count) return false;
  for (std::int32_t index = 0; index < *count; ++index) {
    const std::optional<std::int32_t> element =
        promptElement(index, "I require a number!", acceptAnyNumber);
    if (!element) return false;
    series.push_back(*element);
  }
  printVerdict(isMonotonicallyIncreasing(series), series);
  return true;
}

}  // namespace dialogue_internal

namespace {

// A menu as it is shown: the line break it may open with, a line for each choice, numbered from
// 1 on, and its prompt. Which answers it takes, and the error text that says so, follow from the
// number of its lines.
template <std::size_t choices>
struct Menu {
  std::string_view opening;
  std::array<std::string_view, choices> lines;
  std::string_view prompt;
};

// A menu with as many choices as `lines`, which are counted here rather than by hand.
template <std::size_t choices>
constexpr Menu<choices> menu(std::string_view opening, const std::string_view (&lines)[choices],
                             std::string_view prompt) {
  static_assert(choices >= 2, "a menu offers a choice");
  return {opening, std::to_array(lines), prompt};
}

constexpr auto mainMenu = menu("\n", {"Read from file", "Read from keyboard", "Exit"}, "Choose: ");
constexpr auto fileMenu = menu(
    "\n",
    {"Read from formatted file", "Read from flat file", "Testcases", "Cancel reading from file"},
    "Choose: ");
constexpr auto againMenu = menu("", {"Back to menu", "Quit"}, "Again? ");

// The error text of a menu of `choices` lines, which names each choice, the last after "or".
std::string choicesError(std::size_t choices) {
  std::string error = "Valid choices are: 1";
  for (std::size_t choice = 2; choice < choices; ++choice) error += ", " + std::to_string(choice);
  return error + " or " + std::to_string(choices);
}

// Shows `shown` and returns the choice that the user makes, or none when the input has ended.
template <std::size_t choices>
std::optional<std::int32_t> choose(const Menu<choices>& shown) {
  std::cout << shown.opening;
  for (std::size_t choice = 1; choice <= choices; ++choice) {
    std::cout << choice << " - " << shown.lines[choice - 1] << '\n';
  }
  return dialogue_internal::promptNumber(
      shown.prompt, choicesError(choices),
      dialogue_internal::isChoiceUpTo<static_cast<std::int32_t>(choices)>);
}

// The again menu; true means back to the main menu.
bool askAgain() { return choose(againMenu) == 1; }

// The file menu; true means back to the main menu.
bool runFileMenu(Series& series) {
  const std::optional<std::int32_t> choice = choose(fileMenu);
  if (!choice) return false;
  switch (*choice) {
    case 1:
      loadFormattedFile("formatted", series);
      break;
    case 2:
      loadFlatFile("flat", series);
      break;
    case 3: {
      const std::optional<std::string> name = dialogue_internal::promptWord(
          testcasePrompt, testcaseMessage(), isKnownTestcase, longestTestcase);
      if (!name) return false;
      loadFlatFile(*name, series);
      break;
    }
    default:
      return true;
  }
  return askAgain();
}

// Shows the main menu once and does what the answer asks; true means show it again.
bool showMainMenu(Series& series) {
  const std::optional<std::int32_t> choice = choose(mainMenu);
  if (choice == 1) return runFileMenu(series);
  if (choice == 2) return dialogue_internal::enterSeriesFromKeyboard(series) && askAgain();
  return false;
}

}  // namespace

void runMainMenu(Series& series) {
  // A loop rather than a call back into the menu, so that returns never deepen the stack.
  while (showMainMenu(series)) {
  }
  std::cout << "Goodbye!";
}
