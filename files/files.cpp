// files.cpp: the flat and the formatted reader of series files, with the messages for a file that
// is missing, too large for memory or unreadable, and the choice of reading a large file on
// several threads.

#include "files/files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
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
#include "files/thread_rule_internal.h"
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

// How many threads read the bytes from `offset` to the end of `file`. The processors are asked
// only where the most of them would read it on threads: asking reads the cgroup's files.
std::size_t threadsFor(const FileState& file, std::uint64_t offset) {
  const std::uint64_t bytes = file.size > offset ? file.size - offset : 0;
  if (files_internal::threadsToRead(file.regular, bytes, mostThreads) < 2) return 1;
  return files_internal::threadsToRead(file.regular, bytes, usableProcessors());
}

// Reads the tokens from `offset` to the end of the file, on `threads` threads, into the series,
// and returns whether they rise, or nothing where the file changed while it was read: its size
// or time, or what the passes read.
std::optional<bool> readInParallel(const OpenFile& file, std::uint64_t offset, std::size_t threads,
                                   Series& series, std::size_t limit, const ParallelRead& how) {
  const ReadAt read = [&file](std::uint64_t at, char* to, std::size_t size) {
    return readAt(file, at, to, size);
  };
  ParallelRead plan = how;
  plan.threads = threads;
  const std::optional<bool> increasing =
      readTokenValuesInParallel(read, offset, file.state().size, series, plan, limit);
  if (!increasing || !unchanged(file)) return std::nullopt;
  return increasing;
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

constexpr const char* unreadable = "The file could not be read to its end!";

// Empties the series, has `fill` read the file into it and judge it, and prints the verdict that
// `fill` returns; where it returns none, since the file changed under the threads, prints nothing
// and returns false. A series that cannot be read whole gets a message of its own instead, and its
// memory is given back so that the dialogue can go on. Where `size_t` has 32 bits, a count can be
// more than a vector can hold at all, which it reports as a length error rather than as memory
// refused: the same for a user.
template <typename Fill>
bool fillAndJudge(Series& series, Fill fill) {
  const char* failure = nullptr;
  std::optional<bool> increasing;
  try {
    series.clear();
    increasing = fill();
  } catch (const std::bad_alloc&) {
    failure = tooLarge;
  } catch (const std::length_error&) {
    failure = tooLarge;
  } catch (const std::ios_base::failure&) {
    failure = unreadable;
  }
  if (failure != nullptr) {
    series = Series();
    std::cout << failure << "\n\n";
    return true;
  }
  if (!increasing) return false;
  printVerdict(*increasing, series);
  return true;
}

// The threads that read a file from `offset` on, as the rule chooses them or, for the tests, as
// `how` forces them (`forced`); none, but the first pass, where it is to be read on this thread.
struct Threads {
  bool forced;
  const ParallelRead& how;
  bool allowed = true;
};

std::size_t threadCount(const Threads& threads, const OpenFile& file, std::uint64_t offset) {
  if (!threads.allowed) return 1;
  return threads.forced ? threads.how.threads : threadsFor(file.state(), offset);
}

// Reads the flat file into the series and judges it; returns false where it changed under the
// threads.
bool judgeFlat(const OpenFile& file, Series& series, const Threads& threads) {
  return fillAndJudge(series, [&]() -> std::optional<bool> {
    const std::size_t count = threadCount(threads, file, 0);
    // The threads start only once the series has its room, so that a limit on memory takes
    // threads, never the verdict, from a series that one thread could read. Where the room for
    // the most that the file could hold is refused, the first pass counts the values, and the
    // series takes exactly what they need: growing it would need the old and the new at once.
    const bool room = reserveForFile(file.state(), series);
    if (threads.allowed && file.state().regular && (count > 1 || !room)) {
      return readInParallel(file, 0, count, series, std::numeric_limits<std::size_t>::max(),
                            threads.how);
    }
    DescriptorBuffer in(file);
    appendTokenValues(in, series);
    return isMonotonicallyIncreasing(series);
  });
}

// The count that a formatted file begins with, or nothing where it does not begin with one.
// Throws the read's failure, which the stream would otherwise take for a missing count.
std::optional<std::int32_t> readCount(std::streambuf& in) {
  std::istream stream(&in);
  stream.exceptions(std::ios_base::badbit);
  std::int32_t count = 0;
  // A stream read of an int is exactly the count's syntax, and fails outside the 32-bit range.
  if (!(stream >> count) || count < 0) return std::nullopt;
  return count;
}

// The formatted file's values after the count, on one thread or on `count` threads from `offset`,
// with the elements that have no token of their own repeating the last one, or 0 where there is
// none.
std::optional<bool> readFormattedValues(const OpenFile& file, DescriptorBuffer& in, Series& series,
                                        std::size_t size, const Threads& threads) {
  series.reserve(size);
  const auto offset = static_cast<std::uint64_t>(in.pubseekoff(0, std::ios_base::cur));
  const std::size_t count = threadCount(threads, file, offset);
  if (count < 2 || !file.state().regular) {
    appendTokenValues(in, series, size);
    series.resize(size, series.empty() ? 0 : series.back());
    return isMonotonicallyIncreasing(series);
  }
  const std::optional<bool> increasing =
      readInParallel(file, offset, count, series, size, threads.how);
  if (!increasing) return std::nullopt;
  // Judged from the last value read on, so that only the repeats are read again.
  const std::size_t read = series.size();
  series.resize(size, series.empty() ? 0 : series.back());
  return *increasing && isMonotonicallyIncreasing(std::span<const std::int32_t>(series).subspan(
                            read == 0 ? 0 : read - 1));
}

// Reads the formatted file's count, then its values into the series, and judges them; returns
// false where it changed under the threads.
bool judgeFormatted(const OpenFile& file, Series& series, const Threads& threads) {
  DescriptorBuffer in(file);
  std::optional<std::int32_t> count;
  try {
    count = readCount(in);
  } catch (const std::ios_base::failure&) {
    // The message of a file that could not be read, as a failure after the count gets.
    const std::exception_ptr failure = std::current_exception();
    return fillAndJudge(series, [&]() -> std::optional<bool> { std::rethrow_exception(failure); });
  }
  if (!count) {
    std::cout << "The file does not begin with a valid number of elements!\n\n";
    return true;
  }
  return fillAndJudge(series, [&] {
    return readFormattedValues(file, in, series, static_cast<std::size_t>(*count), threads);
  });
}

// The readers, with the threads chosen by the rule or, for the tests, `forced` to those of `how`.
// A file that changed under the threads is read once more from its start on this thread, as a
// small file is read, so that it gets the verdict that one thread would give.
void loadWith(bool (*judge)(const OpenFile&, Series&, const Threads&), const std::string& name,
              Series& series, bool forced, const ParallelRead& how) {
  const std::string path = files_internal::seriesFilePath(name);
  const OpenFile file = openSeriesFile(path);
  if (!file.isOpen()) return;
  if (judge(file, series, {forced, how})) return;
  const OpenFile again = openForReading(path);
  if (again.isOpen()) {
    judge(again, series, {forced, how, false});
    return;
  }
  series = Series();
  std::cout << unreadable << "\n\n";
}

}  // namespace

std::string files_internal::seriesFilePath(const std::string& name) {
  return "input/" + name + ".txt";
}

void loadFlatFile(const std::string& name, Series& series) {
  loadWith(judgeFlat, name, series, false, {});
}

void loadFormattedFile(const std::string& name, Series& series) {
  loadWith(judgeFormatted, name, series, false, {});
}

void files_internal::loadFlatFileOnThreads(const std::string& name, Series& series,
                                           const ParallelRead& how) {
  loadWith(judgeFlat, name, series, true, how);
}

void files_internal::loadFormattedFileOnThreads(const std::string& name, Series& series,
                                                const ParallelRead& how) {
  loadWith(judgeFormatted, name, series, true, how);
}
