#ifndef MONOTONIC_TESTS_SUPPORT_TOKEN_READERS_H_
#define MONOTONIC_TESTS_SUPPORT_TOKEN_READERS_H_

// Every way the program has of reading the tokens of a text, and the one check that they all
// read it as the token rule says, for the token tests and the readers' fuzz target alike.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/series.h"
#include "files/tokens.h"
#include "tests/support/parallel_read.h"
#include "tests/support/token_rule.h"

inline constexpr std::size_t noTokenLimit = std::numeric_limits<std::size_t>::max();

// One way of reading tokens: it appends the values of the first `limit` tokens of `text` to
// `series` and returns how many it read. `blockSize` is the scanners' read size; a reader with
// no such size of its own may ignore it.
struct TokenReader {
  std::string name;
  std::function<std::size_t(std::string_view text, Series& series, std::size_t limit,
                            std::size_t blockSize)>
      read;
};

// A scanner as a reader of texts.
inline TokenReader readerOf(const TokenScanner& scanner) {
  return {std::string(scanner.name) + " scanner",
          [scan = scanner.appendTokenValues](std::string_view text, Series& series,
                                             std::size_t limit, std::size_t blockSize) {
            std::stringbuf in{std::string(text)};
            return scan(in, series, limit, blockSize);
          }};
}

// A scanner as the threaded reader runs it, over 2 to 16 chunks of the text by its length, each
// read as from a file at its offsets, and converted from the bytes that its count read or, where
// not `readOnce`, read again as a chunk is whose place came late; all on this thread, as where no
// thread can be started, since the tables read thousands of texts (the seam tests and the fuzz
// target start the threads). It throws, saying why, where its two passes read different bytes,
// which the same text never should, or where its verdict is not that of the values it read.
inline TokenReader chunkedReaderOf(const TokenScanner& scanner, bool readOnce) {
  return {std::string(scanner.name) + " scanner in chunks" + (readOnce ? "" : ", read again"),
          [&scanner, readOnce](std::string_view text, Series& series, std::size_t limit,
                               std::size_t blockSize) -> std::size_t {
            const Series values = valuesReadInParallel(text, 2 + text.size() % 15, blockSize, limit,
                                                       &scanner, false, readOnce);
            series.insert(series.end(), values.begin(), values.end());
            return values.size();
          }};
}

// Each reader that must give the rule's values: every scanner that this processor runs, in one
// pass and in chunks, each way. A new
// reader joins every check here: a reader of files by an entry that writes the text to a scratch
// file (tests/support/scratch.h) and reads it back, one entry for each way it is to be tried,
// such as each thread count.
inline const std::vector<TokenReader>& tokenReaders() {
  static const std::vector<TokenReader> readers = [] {
    std::vector<TokenReader> all;
    std::ranges::transform(availableScanners(), std::back_inserter(all), readerOf);
    for (const bool readOnce : {true, false}) {
      std::ranges::transform(
          availableScanners(), std::back_inserter(all),
          [readOnce](const TokenScanner& scanner) { return chunkedReaderOf(scanner, readOnce); });
    }
    return all;
  }();
  return readers;
}

// How what `name` appended to `before`, and the count it gave, differ from the rule's
// `expected`; empty when they do not.
inline std::string disagreement(const std::string& name, const Series& before, const Series& series,
                                std::size_t count, const Series& expected) {
  if (series.size() < before.size() || !std::equal(before.begin(), before.end(), series.begin())) {
    return name + " changed what the series held before";
  }
  const std::span<const std::int32_t> read(
      series.begin() + static_cast<std::ptrdiff_t>(before.size()), series.end());
  if (count == expected.size() && std::ranges::equal(read, expected)) return {};
  std::string what = name + " read " + std::to_string(read.size()) + " values and counted " +
                     std::to_string(count) + ", where the rule gives " +
                     std::to_string(expected.size());
  const auto differ = std::ranges::mismatch(read, expected);
  if (differ.in1 != read.end() && differ.in2 != expected.end()) {
    what += "; value " + std::to_string(differ.in1 - read.begin()) + " is " +
            std::to_string(*differ.in1) + ", not " + std::to_string(*differ.in2);
  }
  return what;
}

// Empty when every reader appends the values of the first `limit` tokens of `text` as the rule
// gives them, to a series that already holds values, and counts them; otherwise a line for each
// reader that does not, or that says why it read nothing.
inline std::string misreading(std::string_view text, std::size_t blockSize,
                              std::size_t limit = noTokenLimit) {
  Series expected = referenceValuesOf(text);
  if (expected.size() > limit) expected.resize(limit);
  // A reader must append: what the series held stays in front.
  const Series before = {42, -43};
  std::string what;
  for (const TokenReader& reader : tokenReaders()) {
    Series series = before;
    std::string error;
    try {
      const std::size_t count = reader.read(text, series, limit, blockSize);
      error = disagreement(reader.name, before, series, count, expected);
    } catch (const std::exception& failure) {
      error = reader.name + " read nothing to compare: " + failure.what();
    }
    if (!error.empty()) what.append(what.empty() ? "" : "\n").append(error);
  }
  return what;
}

#endif  // MONOTONIC_TESTS_SUPPORT_TOKEN_READERS_H_
