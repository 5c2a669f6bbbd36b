#ifndef MONOTONIC_TESTS_SUPPORT_SCRATCH_H_
#define MONOTONIC_TESTS_SUPPORT_SCRATCH_H_

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

// Makes a new empty directory below the system's temporary directory, named `prefix`, a dash and
// a random number, as mkdtemp does; but also on Windows, which has no mkdtemp.
inline std::filesystem::path makeScratchDirectory(const std::string& prefix) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(random()));
    // False only when the name is taken, which another try is unlikely to meet again.
    if (std::filesystem::create_directory(path)) return path;
  }
  throw std::runtime_error("cannot make a scratch directory");
}

#endif  // MONOTONIC_TESTS_SUPPORT_SCRATCH_H_
