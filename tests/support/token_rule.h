#ifndef MONOTONIC_TESTS_SUPPORT_TOKEN_RULE_H_
#define MONOTONIC_TESTS_SUPPORT_TOKEN_RULE_H_

// How series files spell their numbers, restated plainly one token at a time, for checking the
// block scanner and the readers against, and for the naive loop that the benchmarks time: only the
// six whitespace characters separate tokens, whatever the locale takes for a space or a digit, and
// a token's value is its leading number.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "base/series.h"

inline constexpr std::string_view whitespace = " \t\n\v\f\r";

inline std::vector<std::string_view> tokensOf(std::string_view text) {
  std::vector<std::string_view> tokens;
  for (std::size_t start = text.find_first_not_of(whitespace); start != std::string_view::npos;
       start = text.find_first_not_of(whitespace, start)) {
    const std::size_t end = std::min(text.find_first_of(whitespace, start), text.size());
    tokens.push_back(text.substr(start, end - start));
    start = end;
  }
  return tokens;
}

struct LeadingNumber {
  std::size_t length = 0;  // of the sign and the digits
  bool hasDigits = false;
  // Capped beyond both ends of the 32-bit range, so that an overflow still shows.
  std::int64_t value = 0;
};

// The optional sign and the run of digits that `text` begins with.
inline LeadingNumber leadingNumber(std::string_view text) {
  constexpr std::int64_t outOfRange = std::int64_t{1} << 32;
  LeadingNumber number;
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) number.length = 1;
  std::int64_t magnitude = 0;
  for (; number.length < text.size() && text[number.length] >= '0' && text[number.length] <= '9';
       ++number.length) {
    number.hasDigits = true;
    magnitude = std::min(magnitude * 10 + (text[number.length] - '0'), outOfRange);
  }
  number.value = negative ? -magnitude : magnitude;
  return number;
}

// A token's value; an out-of-range one saturates, as the program documents.
inline std::int32_t tokenValue(std::string_view token) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(leadingNumber(token).value, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
}

inline Series tokenValues(const std::vector<std::string_view>& tokens) {
  Series values(tokens.size());
  std::transform(tokens.begin(), tokens.end(), values.begin(), tokenValue);
  return values;
}

inline Series referenceValuesOf(std::string_view text) { return tokenValues(tokensOf(text)); }

#endif  // MONOTONIC_TESTS_SUPPORT_TOKEN_RULE_H_
