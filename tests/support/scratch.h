#ifndef MONOTONIC_TESTS_SUPPORT_SCRATCH_H_
#define MONOTONIC_TESTS_SUPPORT_SCRATCH_H_

// Scratch directories for tests and fuzz targets, and the files written into them.

#include <filesystem>
#include <fstream>
#include <ios>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Writes `content` to `path` byte for byte, in place of what it held; throws where it cannot.
inline void writeFile(const std::filesystem::path& path, std::string_view content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

#endif  // MONOTONIC_TESTS_SUPPORT_SCRATCH_H_
