// Any bytes as the whole of standard input to the menu dialogue: the run must end, at the latest
// when the input does, with "Goodbye!" as its last output and only there, and what it prints
// must stay within a fixed multiple of what was typed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "dialogue/dialogue.h"
#include "fuzz/harness.h"
#include "tests/support/console.h"
#include "tests/support/scratch.h"
#include "verdict/verdict.h"

namespace {

constexpr std::string_view farewell = "Goodbye!";

// The costliest answers print this much per byte typed, with room to spare: a two-byte word
// rejected at "Select testcase: " brings back the long test case message and the prompt (about
// 250 bytes), and a two-byte menu answer that reads a file prints a verdict whose echo shows at
// most ten values. The constant covers the first main menu and the farewell.
constexpr std::size_t outputPerInputByte = 256;
constexpr std::size_t outputForNoInput = 1024;

std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  enterScratchDirectory();
  // A few small series files, so that the file menu has something to read; the other test
  // cases are missing on purpose and get the not-found message.
  std::filesystem::create_directory("input");
  writeFile("input/formatted.txt", "4 -3 0 7");
  writeFile("input/flat.txt", "1 2 2\n");
  writeFile("input/a2.txt", "1 5 9 13 17 21 25 29 33 37 41 45 49 53\n");
  writeFile("input/d1.txt", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
  std::streambuf* const keyboard = std::cin.rdbuf(input.rdbuf());
  std::cin.clear();
  Series series;
  const std::string printed = printedBy([&] { runMainMenu(series); });
  std::cin.rdbuf(keyboard);
  std::cin.clear();

  const std::string tail =
      printed.substr(printed.size() - std::min(printed.size(), farewell.size()));
  requireEqual("the last output", tail, std::string(farewell));
  requireEqual("farewells", std::to_string(occurrences(printed, farewell)), "1");
  const std::size_t bound = outputPerInputByte * size + outputForNoInput;
  if (printed.size() > bound) {
    fail("output beyond " + std::to_string(bound) + " bytes for " + std::to_string(size) +
             " bytes of input",
         printed, "");
  }
  return 0;
}
