// files.cpp: the flat and the formatted reader of series files, with the messages for a file that
// is missing, too large for memory or unreadable.

#include "files/files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iostream>
#include <new>
#include <stdexcept>
#include <system_error>

#include "files/files_internal.h"
#include "files/tokens.h"
#include "verdict/stream_failures.h"
#include "verdict/verdict.h"

namespace {

constexpr const char* tooLarge = "Not enough memory for this series!";

// Opens `path` and says on standard output whether it was found. The file's buffer and the
// path's copy are allocated here, before any room for the series: where even they find no
// memory, the series would not have fitted either.
bool openSeriesFile(const std::string& path, std::ifstream& file) try {
  // Binary, so that Windows reads the same values as every other system: in text mode a byte
  // 0x1A would end the file there. The CR of a CR LF is whitespace either way.
  file.open(path, std::ios::binary);
  std::error_code error;
  // A directory opens like a file on some systems, but holds no series.
  if (!file.is_open() || std::filesystem::is_directory(path, error)) {
    std::cout << "File not found! \"" << path << "\"\n\n";
    return false;
  }
  // On screen before the first read, which may wait for a pipe's writer or a terminal's user.
  std::cout << '"' << path << "\" loaded.\n" << std::flush;
  // Reading the file may change errno.
  noteWriteFailure();
  return true;
} catch (const std::bad_alloc&) {
  std::cout << tooLarge << "\n\n";
  return false;
}

// Reserves room for as many values as a file of this size can hold, one digit and one separator
// each, so that the series never regrows while it is read. Pages that no value reaches are
// never touched, so the unused part costs address space only. Without a size, or without the
// address space, the series grows as it goes. Where size_t has 32 bits, a file over 1 GiB may
// hold more values than a vector can: the most that it can hold is reserved then, since growing
// to it would need the old and the new storage at once, more than a 32-bit process has.
void reserveForFile(const std::string& path, Series& series) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return;
  try {
    series.reserve(
        static_cast<std::size_t>(std::min<std::uintmax_t>(size / 2 + 1, series.max_size())));
  } catch (const std::bad_alloc&) {
  }
}

// Empties the series, has `fill` read the file into it and prints the verdict. A series that
// cannot be read whole gets a message of its own instead, and its memory is given back so that
// the dialogue can go on. Where `size_t` has 32 bits, a count can be more than a vector can hold
// at all, which it reports as a length error rather than as memory refused: the same for a user.
template <typename Fill>
void fillAndJudge(Series& series, Fill fill) {
  const char* failure = nullptr;
  try {
    series.clear();
    fill();
  } catch (const std::bad_alloc&) {
    failure = tooLarge;
  } catch (const std::length_error&) {
    failure = tooLarge;
  } catch (const std::ios_base::failure&) {
    failure = "The file could not be read to its end!";
  }
  if (failure != nullptr) {
    series = Series();
    std::cout << failure << "\n\n";
    return;
  }
  printVerdict(isMonotonicallyIncreasing(series), series);
}

}  // namespace

std::string internal::seriesFilePath(const std::string& name) { return "input/" + name + ".txt"; }

void loadFlatFile(const std::string& name, Series& series) {
  const std::string path = internal::seriesFilePath(name);
  std::ifstream file;
  if (!openSeriesFile(path, file)) return;
  fillAndJudge(series, [&] {
    reserveForFile(path, series);
    appendTokenValues(*file.rdbuf(), series);
  });
}

void loadFormattedFile(const std::string& name, Series& series) {
  const std::string path = internal::seriesFilePath(name);
  std::ifstream file;
  if (!openSeriesFile(path, file)) return;
  std::int32_t count = 0;
  // A stream read of an int is exactly the count's syntax, and fails outside the 32-bit range.
  if (!(file >> count) || count < 0) {
    std::cout << "The file does not begin with a valid number of elements!\n\n";
    return;
  }
  fillAndJudge(series, [&] {
    const auto size = static_cast<std::size_t>(count);
    series.reserve(size);
    appendTokenValues(*file.rdbuf(), series, size);
    series.resize(size, series.empty() ? 0 : series.back());
  });
}
