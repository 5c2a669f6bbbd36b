#ifndef MONOTONIC_DIALOGUE_DIALOGUE_INTERNAL_H_
#define MONOTONIC_DIALOGUE_DIALOGUE_INTERNAL_H_

// The pieces of the dialogue that its unit tests reach one by one. Other folders include
// "dialogue/dialogue.h" instead.
//
// Every answer is read from std::cin by one of the three prompts below and everything is written
// to std::cout, which is flushed only right before a read would wait. Once standard input has
// ended, or a read of it has failed, no prompt reads it again: a prompt writes a line break in
// place of the answer and gives none (std::nullopt), and every caller up to the main menu winds
// the dialogue down.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/series.h"

namespace dialogue_internal {

using NumberValidator = bool (*)(std::int32_t);
using WordValidator = bool (*)(const std::string&);

bool acceptAnyNumber(std::int32_t value);
bool isNonNegative(std::int32_t value);

// The answers of a menu of `choices` lines: 1 to `choices`.
template <std::int32_t choices>
bool isChoiceUpTo(std::int32_t value) {
  return value >= 1 && value <= choices;
}

// "st", "nd", "rd" or "th", by the last decimal digit of `n` alone (so 11 takes "st").
std::string_view ordinalSuffix(std::int32_t n);

// Forgets a failed answer (the failbit of std::cin, not the end of input) and drops the rest of
// the current line, its break included.
void discardLine();

// Writes `prompt` and reads a base-ten integer, again and again, until `isValid` accepts one; a
// rejected or unreadable answer gets `error` on a line of its own and loses the rest of its line.
// The rest of the accepted answer's line stays for the next read.
std::optional<std::int32_t> promptNumber(std::string_view prompt, std::string_view error,
                                         NumberValidator isValid);

// Like promptNumber, for one whitespace-delimited word, which `isValid` accepts only where it is
// at most `longestValid` bytes long. Of a longer word only so much is kept as shows that it is
// longer: a word of any length is read in the memory of a short one.
std::optional<std::string> promptWord(std::string_view prompt, std::string_view error,
                                      WordValidator isValid, std::size_t longestValid);

// Like promptNumber, asking for "The <index + 1><suffix> element: "; drops the rest of the line
// after the accepted answer as well.
std::optional<std::int32_t> promptElement(std::int32_t index, std::string_view error,
                                          NumberValidator isValid);

// Reads a count and then that many elements into `series`, and prints the verdict. A count that
// gets no storage is reported and asked for again. Returns false, without a verdict, when
// standard input ended first.
bool enterSeriesFromKeyboard(Series& series);

}  // namespace dialogue_internal

#endif  // MONOTONIC_DIALOGUE_DIALOGUE_INTERNAL_H_
