// Any bytes as the content of a series file: the flat and the formatted reader must print exactly
// what a plain, token-by-token restatement of the file rules gives, and every token reader, driven
// directly at a block size and a token limit taken from the input, must agree with it as well.
//
// Input layout: byte 0 chooses the block size, byte 1 the token limit, the rest is the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "fuzz/harness.h"
#include "tests/support/console.h"
#include "tests/support/parallel_read.h"
#include "tests/support/scratch.h"
#include "tests/support/texts.h"
#include "tests/support/token_readers.h"
#include "tests/support/token_rule.h"
#include "verdict/verdict.h"

namespace {

// Counts this large would make the formatted reader really fill that many elements.
constexpr std::int64_t largestCountTried = 100'000;

std::string reportOf(const Series& series) {
  bool increasing = true;
  for (std::size_t i = 1; i < series.size(); ++i)
    increasing = increasing && series[i - 1] < series[i];
  std::string report = (increasing ? texts::yes : texts::no) + "[";
  const std::size_t size = series.size();
  const bool abbreviated = size >= 12;
  for (std::size_t i = 0; i < size; ++i) {
    if (abbreviated && i >= 7 && i < size - 3) continue;
    if (i > 0) report += abbreviated && i == size - 3 ? ", ... " : ", ";
    report += std::to_string(series[i]);
  }
  return report + "] )\n\n";
}

// Whatever the series held before must not show in the result.
const Series formerContent = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3};

void checkFlatReader(std::string_view content) {
  writeFile("input/flat.txt", content);
  const Series expected = referenceValuesOf(content);
  Series series = formerContent;
  const std::string printed = printedBy([&] { loadFlatFile("flat", series); });
  requireEqual("flat reader output", printed, texts::loaded("input/flat.txt") + reportOf(expected));
  if (series != expected) fail("flat reader series", reportOf(series), reportOf(expected));
}

void checkFormattedReader(std::string_view content) {
  const std::size_t start = std::min(content.find_first_not_of(whitespace), content.size());
  const LeadingNumber declared = leadingNumber(content.substr(start));
  const bool validCount = declared.hasDigits && declared.value >= 0 &&
                          declared.value <= std::numeric_limits<std::int32_t>::max();
  if (validCount && declared.value > largestCountTried) return;
  writeFile("input/formatted.txt", content);
  Series series = formerContent;
  const std::string printed = printedBy([&] { loadFormattedFile("formatted", series); });
  std::string expectedOutput = texts::loaded("input/formatted.txt");
  if (!validCount) {
    expectedOutput += "The file does not begin with a valid number of elements!\n\n";
    requireEqual("formatted reader output for a bad count", printed, expectedOutput);
    return;
  }
  const auto size = static_cast<std::size_t>(declared.value);
  std::vector<std::string_view> tokens = tokensOf(content.substr(start + declared.length));
  if (tokens.size() > size) tokens.resize(size);
  Series expected = tokenValues(tokens);
  expected.resize(size, expected.empty() ? 0 : expected.back());
  requireEqual("formatted reader output", printed, expectedOutput + reportOf(expected));
  if (series != expected) fail("formatted reader series", reportOf(series), reportOf(expected));
}

// The threaded reader on threads enough to put a border in every few bytes, which the token
// readers run in chunks on one thread.
void checkThreadedRead(std::string_view content, std::size_t blockSize, std::size_t limit) {
  std::vector<std::string_view> tokens = tokensOf(content);
  if (tokens.size() > limit) tokens.resize(limit);
  const Series expected = tokenValues(tokens);
  for (const std::size_t threads : testedThreadCounts) {
    const std::string what = "the threaded reader on " + std::to_string(threads) +
                             " threads at block size " + std::to_string(blockSize) + ", limit " +
                             std::to_string(limit);
    try {
      const Series series = valuesReadInParallel(content, threads, blockSize, limit);
      if (series != expected) fail(what, reportOf(series), reportOf(expected));
    } catch (const std::logic_error& failure) {
      fail(what, failure.what(), reportOf(expected));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  enterScratchDirectory();
  std::filesystem::create_directory("input");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t blockSize = std::size_t{1} + data[0];
  // Most limits stop the scan after a few tokens; the top half of the byte means no limit.
  const std::size_t limit = data[1] < 128 ? data[1] % 16 : std::numeric_limits<std::size_t>::max();
  const std::string_view content(reinterpret_cast<const char*>(data) + 2, size - 2);
  checkFlatReader(content);
  checkFormattedReader(content);
  requireEqual("token readers at block size " + std::to_string(blockSize) + ", limit " +
                   std::to_string(limit),
               misreading(content, blockSize, limit), "");
  checkThreadedRead(content, blockSize, limit);
  return 0;
}
