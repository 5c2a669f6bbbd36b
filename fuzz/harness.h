#ifndef MONOTONIC_FUZZ_HARNESS_H_
#define MONOTONIC_FUZZ_HARNESS_H_

// The entry points that libFuzzer and the corpus replay call, and what a fuzz target uses to
// work in a scratch directory and to report a finding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The entry points of a fuzz target, called by libFuzzer or by the corpus replay.
// NOLINTBEGIN(readability-identifier-naming): libFuzzer looks them up by these names.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// NOLINTEND(readability-identifier-naming)

// Makes a fresh private directory the working directory, so that the program's relative paths
// land there; it is removed when the process exits normally. libFuzzer reads its corpus
// directories after LLVMFuzzerInitialize, so they must be given as absolute paths.
void enterScratchDirectory();

// Reports a finding: writes `what` and both texts to standard error and aborts.
[[noreturn]] void fail(std::string_view what, const std::string& actual,
                       const std::string& expected);

inline void requireEqual(std::string_view what, const std::string& actual,
                         const std::string& expected) {
  if (actual != expected) fail(what, actual, expected);
}

#endif  // MONOTONIC_FUZZ_HARNESS_H_
