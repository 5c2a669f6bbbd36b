// files.cpp: the flat and the formatted reader of series files, with the messages for a file that
// is missing, too large for memory or unreadable, and the choice of reading a large file on
// several threads.

#include "files/files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <iostream>
#include <istream>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>

#include "base/stream_failures.h"
#include "base/threads.h"
#include "files/descriptor.h"
#include "files/files_internal.h"
#include "files/names_internal.h"
#include "files/parallel.h"
#include "files/tokens.h"
#include "verdict/verdict.h"

namespace {

constexpr const char* tooLarge = "Not enough memory for this series!";

// Opens `path` and says on standard output whether it was found. Whatever it allocates, it
// allocates before any room for the series: where even that finds no memory, the series would
// not have fitted either.
OpenFile openSeriesFile(const std::string& path) try {
  OpenFile file = openForReading(path);
  if (!file.isOpen()) {
    std::cout << "File not found! \"" << files_internal::printablePath(path) << "\"\n\n";
    return file;
  }
  // On screen before the first read, which may wait for a pipe's writer or a terminal's user.
  std::cout << '"' << files_internal::printablePath(path) << "\" loaded.\n" << std::flush;
  // Reading the file may change errno.
  noteWriteFailure();
  return file;
} catch (const std::bad_alloc&) {
  std::cout << tooLarge << "\n\n";
  return {};
}

// Below this size a file is read on one thread: starting threads and reading the file twice
// costs more than the threads win.
constexpr std::uint64_t parallelThreshold = std::uint64_t{4} << 20;
// Each thread gets at least this much of the file.
constexpr std::uint64_t leastChunk = std::uint64_t{1} << 20;

// How many threads read the bytes from `offset` to the end of `file`: one for anything but a
// large regular file on a process that may run on more than one processor.
std::size_t threadsFor(const FileState& file, std::uint64_t offset) {
  if (!file.regular || file.size <= offset || file.size - offset < parallelThreshold) return 1;
  const std::uint64_t byChunks = (file.size - offset) / leastChunk;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>({usableProcessors(), mostThreads, byChunks}));
}

// Reads the tokens from `offset` to the end of the file, on `threads` threads, into the series,
// which has room for them, and returns whether they rise. Throws the read failure when the file
// changed between the passes, so that it gets the message of a file that could not be read.
bool readInParallel(const OpenFile& file, std::uint64_t offset, std::size_t threads, Series& series,
                    std::size_t limit, const ParallelRead& how) {
  const ReadAt read = [&file](std::uint64_t at, char* to, std::size_t size) {
    return readAt(file, at, to, size);
  };
  ParallelRead plan = how;
  plan.threads = threads;
  const std::optional<bool> increasing =
      readTokenValuesInParallel(read, offset, file.state().size, series, plan, limit);
  if (!increasing || !unchanged(file)) throw std::ios_base::failure("changed while read");
  return *increasing;
}

// Reserves room for as many values as a file of this size can hold, one digit and one separator
// each, so that the series never regrows while it is read. Pages that no value reaches are
// never touched, so the unused part costs address space only. Returns whether the room is there;
// without it, the series grows as it goes. Where size_t has 32 bits, a file over 1 GiB may hold
// more values than a vector can: the most that it can hold is reserved then, since growing to it
// would need the old and the new storage at once, more than a 32-bit process has.
bool reserveForFile(const FileState& file, Series& series) {
  if (!file.regular) return false;
  try {
    series.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(file.size / 2 + 1, series.max_size())));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Empties the series, has `fill` read the file into it and judge it, and prints the verdict that
// `fill` returns. A series that cannot be read whole gets a message of its own instead, and its
// memory is given back so that the dialogue can go on. Where `size_t` has 32 bits, a count can be
// more than a vector can hold at all, which it reports as a length error rather than as memory
// refused: the same for a user.
template <typename Fill>
void fillAndJudge(Series& series, Fill fill) {
  const char* failure = nullptr;
  bool increasing = false;
  try {
    series.clear();
    increasing = fill();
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
  printVerdict(increasing, series);
}

// The readers, with the threads chosen by the rule or, for the tests, `forced` to those of `how`.
void loadFlatFileWith(const std::string& name, Series& series, bool forced,
                      const ParallelRead& how) {
  const std::string path = files_internal::seriesFilePath(name);
  const OpenFile file = openSeriesFile(path);
  if (!file.isOpen()) return;
  fillAndJudge(series, [&] {
    const std::size_t threads = forced ? how.threads : threadsFor(file.state(), 0);
    // The threads start only once the series has its room, so that a limit on memory takes
    // threads, never the verdict, from a series that one thread could read.
    if (reserveForFile(file.state(), series) && threads > 1) {
      return readInParallel(file, 0, threads, series, std::numeric_limits<std::size_t>::max(), how);
    }
    DescriptorBuffer in(file);
    appendTokenValues(in, series);
    return isMonotonicallyIncreasing(series);
  });
}

void loadFormattedFileWith(const std::string& name, Series& series, bool forced,
                           const ParallelRead& how) {
  const std::string path = files_internal::seriesFilePath(name);
  const OpenFile file = openSeriesFile(path);
  if (!file.isOpen()) return;
  DescriptorBuffer in(file);
  std::istream stream(&in);
  std::int32_t count = 0;
  // A stream read of an int is exactly the count's syntax, and fails outside the 32-bit range.
  if (!(stream >> count) || count < 0) {
    std::cout << "The file does not begin with a valid number of elements!\n\n";
    return;
  }
  fillAndJudge(series, [&] {
    const auto size = static_cast<std::size_t>(count);
    series.reserve(size);
    const auto offset = static_cast<std::uint64_t>(in.pubseekoff(0, std::ios_base::cur));
    const std::size_t threads = forced ? how.threads : threadsFor(file.state(), offset);
    if (threads < 2 || !file.state().regular) {
      appendTokenValues(in, series, size);
      series.resize(size, series.empty() ? 0 : series.back());
      return isMonotonicallyIncreasing(series);
    }
    const bool increasing = readInParallel(file, offset, threads, series, size, how);
    // The elements without a token of their own repeat the last one, or are 0 where there is
    // none: judged from the last value read on, so that only the repeats are read again.
    const std::size_t read = series.size();
    series.resize(size, series.empty() ? 0 : series.back());
    return increasing && isMonotonicallyIncreasing(std::span<const std::int32_t>(series).subspan(
                             read == 0 ? 0 : read - 1));
  });
}

}  // namespace

std::string files_internal::seriesFilePath(const std::string& name) {
  return "input/" + name + ".txt";
}

void loadFlatFile(const std::string& name, Series& series) {
  loadFlatFileWith(name, series, false, {});
}

void loadFormattedFile(const std::string& name, Series& series) {
  loadFormattedFileWith(name, series, false, {});
}

void files_internal::loadFlatFileOnThreads(const std::string& name, Series& series,
                                           const ParallelRead& how) {
  loadFlatFileWith(name, series, true, how);
}

void files_internal::loadFormattedFileOnThreads(const std::string& name, Series& series,
                                                const ParallelRead& how) {
  loadFormattedFileWith(name, series, true, how);
}
