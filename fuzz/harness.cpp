// What every fuzz target shares: its scratch working directory and the report of a finding.

#include "fuzz/harness.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "tests/support/scratch.h"

namespace {

std::filesystem::path scratchDirectory;

void removeScratchDirectory() {
  std::error_code error;
  std::filesystem::remove_all(scratchDirectory, error);
}

// Shows control characters as escapes, so that a finding can be read and turned into a test.
std::string printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\n' || (c >= ' ' && c <= '~' && c != '\\')) {
      shown += c;
      continue;
    }
    constexpr std::string_view hex = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    shown += "\\x";
    shown += hex[byte >> 4U];
    shown += hex[byte & 15U];
  }
  return shown;
}

}  // namespace

void enterScratchDirectory() {
  scratchDirectory = makeScratchDirectory("monotonic-fuzz");
  std::filesystem::current_path(scratchDirectory);
  if (std::atexit(removeScratchDirectory) != 0) throw std::runtime_error("atexit failed");
}

void fail(std::string_view what, const std::string& actual, const std::string& expected) {
  std::cerr << "FINDING: " << what << "\n--- printed:\n"
            << printable(actual) << "\n--- expected:\n"
            << printable(expected) << '\n';
  std::abort();
}
