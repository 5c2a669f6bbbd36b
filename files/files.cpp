// files.cpp: the flat and the formatted reader of series files, with the messages for a file that
// is missing, too large for memory or unreadable, and the choice of reading a large file on
// several threads.

// A file of 2 GiB or more must open, and be read at its offsets, where off_t would have 32 bits.
#ifndef _FILE_OFFSET_BITS
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the C library's own.
#define _FILE_OFFSET_BITS 64
#endif

#include "files/files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <iostream>
#include <istream>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <streambuf>

#include "base/stream_failures.h"
#include "base/threads.h"
#include "files/files_internal.h"
#include "files/names_internal.h"
#include "files/parallel.h"
#include "files/tokens.h"
#include "verdict/verdict.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// What the open file says of itself; a descriptor below 0 is a file that did not open.
struct OpenFile {
  int descriptor = -1;
  bool regular = false;
  std::uint64_t size = 0;
  // When it was last written, to within what the system keeps, so that a change between two
  // passes over it shows even where its size stays the same.
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
};

#if defined(_WIN32)
// Binary, so that Windows reads the same values as every other system: in text mode a byte
// 0x1A would end the file there. The CR of a CR LF is whitespace either way.
int openDescriptor(const std::string& path) { return _open(path.c_str(), _O_RDONLY | _O_BINARY); }
void closeDescriptor(int descriptor) { _close(descriptor); }
int readDescriptor(int descriptor, char* to, std::size_t size) {
  return _read(descriptor, to, static_cast<unsigned>(std::min<std::size_t>(size, 1U << 30)));
}

// A directory does not open here, which is what it should do: it holds no series.
bool describe(OpenFile& file) {
  struct _stat64 status {};
  if (_fstat64(file.descriptor, &status) != 0) return false;
  file.regular = (status.st_mode & _S_IFMT) == _S_IFREG;
  file.size = static_cast<std::uint64_t>(status.st_size);
  file.modifiedSeconds = status.st_mtime;
  return (status.st_mode & _S_IFMT) != _S_IFDIR;
}

// ReadFile at an offset leaves no position of the descriptor's that another thread relies on.
std::size_t readAt(int descriptor, std::uint64_t offset, char* to, std::size_t size) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD received = 0;
  const auto wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30));
  if (ReadFile(handle, to, wanted, &received, &at) == 0) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    throw std::ios_base::failure("read error");
  }
  return received;
}
#else
int openDescriptor(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }
void closeDescriptor(int descriptor) { close(descriptor); }
int readDescriptor(int descriptor, char* to, std::size_t size) {
  return static_cast<int>(read(descriptor, to, std::min<std::size_t>(size, 1U << 30)));
}

bool describe(OpenFile& file) {
  struct stat status {};
  if (fstat(file.descriptor, &status) != 0) return false;
  file.regular = S_ISREG(status.st_mode);
  file.size = static_cast<std::uint64_t>(status.st_size);
  file.modifiedSeconds = status.st_mtim.tv_sec;
  file.modifiedNanoseconds = status.st_mtim.tv_nsec;
  // A directory opens like a file, but holds no series.
  return !S_ISDIR(status.st_mode);
}

std::size_t readAt(int descriptor, std::uint64_t offset, char* to, std::size_t size) {
  for (;;) {
    const ssize_t received =
        pread(descriptor, to, std::min<std::size_t>(size, 1U << 30), static_cast<off_t>(offset));
    if (received >= 0) return static_cast<std::size_t>(received);
    if (errno != EINTR) throw std::ios_base::failure("read error");
  }
}
#endif

// The stream buffer over the open file that both readers read through, since std::filebuf
// gives no descriptor to ask the size of or to read at an offset. The scanner reads it by sgetn
// a block at a time, straight into its block; the formatted reader's count goes through `bytes`.
struct DescriptorBuffer : std::streambuf {
  explicit DescriptorBuffer(int open) : descriptor(open) {}

 private:
  int descriptor;
  // How far the file has been read.
  std::uint64_t offset = 0;
  std::array<char, 4096> bytes{};

  // One read, of at most `size` bytes: 0 at the end of the file.
  std::size_t readOnce(char* to, std::size_t size) {
    for (;;) {
      const int received = readDescriptor(descriptor, to, size);
      if (received >= 0) {
        offset += static_cast<std::uint64_t>(received);
        return static_cast<std::size_t>(received);
      }
      if (errno != EINTR) throw std::ios_base::failure("read error");
    }
  }

 protected:
  int_type underflow() override {
    const std::size_t received = readOnce(bytes.data(), bytes.size());
    if (received == 0) return traits_type::eof();
    setg(bytes.data(), bytes.data(), bytes.data() + received);
    return traits_type::to_int_type(bytes[0]);
  }

  // Reads until `size` bytes are in or a read gives none, as std::filebuf does: a terminal's
  // file thus ends where a line is ended by an end of input.
  std::streamsize xsgetn(char* to, std::streamsize size) override {
    std::streamsize given = std::min<std::streamsize>(size, egptr() - gptr());
    std::copy_n(gptr(), given, to);
    gbump(static_cast<int>(given));
    while (given < size) {
      const std::size_t received = readOnce(to + given, static_cast<std::size_t>(size - given));
      if (received == 0) break;
      given += static_cast<std::streamsize>(received);
    }
    return given;
  }

  // Only where the reading stands, which the formatted reader's threads start from.
  pos_type seekoff(off_type distance, std::ios_base::seekdir direction,
                   std::ios_base::openmode /*which*/) override {
    if (distance != 0 || direction != std::ios_base::cur) return {off_type{-1}};
    return {static_cast<off_type>(offset) - (egptr() - gptr())};
  }
};

constexpr const char* tooLarge = "Not enough memory for this series!";

// Opens `path` and says on standard output whether it was found. Whatever it allocates, it
// allocates before any room for the series: where even that finds no memory, the series would
// not have fitted either.
OpenFile openSeriesFile(const std::string& path) try {
  OpenFile file;
  file.descriptor = openDescriptor(path);
  if (file.descriptor >= 0 && !describe(file)) {
    closeDescriptor(file.descriptor);
    file.descriptor = -1;
  }
  if (file.descriptor < 0) {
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
std::size_t threadsFor(const OpenFile& file, std::uint64_t offset) {
  if (!file.regular || file.size <= offset || file.size - offset < parallelThreshold) return 1;
  const std::uint64_t byChunks = (file.size - offset) / leastChunk;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>({usableProcessors(), mostThreads, byChunks}));
}

// Whether the file is still as it was when it was opened.
bool unchanged(const OpenFile& file) {
  OpenFile now{file.descriptor};
  return describe(now) && now.size == file.size && now.modifiedSeconds == file.modifiedSeconds &&
         now.modifiedNanoseconds == file.modifiedNanoseconds;
}

// Reads the tokens from `offset` to the end of the file, on `threads` threads, into the series,
// which has room for them, and returns whether they rise. Throws the read failure when the file
// changed between the passes, so that it gets the message of a file that could not be read.
bool readInParallel(const OpenFile& file, std::uint64_t offset, std::size_t threads, Series& series,
                    std::size_t limit, const ParallelRead& how) {
  const ReadAt read = [descriptor = file.descriptor](std::uint64_t at, char* to, std::size_t size) {
    return readAt(descriptor, at, to, size);
  };
  ParallelRead plan = how;
  plan.threads = threads;
  const std::optional<bool> increasing =
      readTokenValuesInParallel(read, offset, file.size, series, plan, limit);
  if (!increasing || !unchanged(file)) throw std::ios_base::failure("changed while read");
  return *increasing;
}

// Reserves room for as many values as a file of this size can hold, one digit and one separator
// each, so that the series never regrows while it is read. Pages that no value reaches are
// never touched, so the unused part costs address space only. Returns whether the room is there;
// without it, the series grows as it goes. Where size_t has 32 bits, a file over 1 GiB may hold
// more values than a vector can: the most that it can hold is reserved then, since growing to it
// would need the old and the new storage at once, more than a 32-bit process has.
bool reserveForFile(const OpenFile& file, Series& series) {
  if (!file.regular) return false;
  try {
    series.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(file.size / 2 + 1, series.max_size())));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Empties the series, has `fill` read the file into it and prints the verdict, which `fill`
// returns where it judged the series as it read it. A series that
// cannot be read whole gets a message of its own instead, and its memory is given back so that
// the dialogue can go on. Where `size_t` has 32 bits, a count can be more than a vector can hold
// at all, which it reports as a length error rather than as memory refused: the same for a user.
template <typename Fill>
void fillAndJudge(Series& series, Fill fill) {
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
    failure = "The file could not be read to its end!";
  }
  if (failure != nullptr) {
    series = Series();
    std::cout << failure << "\n\n";
    return;
  }
  printVerdict(increasing ? *increasing : isMonotonicallyIncreasing(series), series);
}

// The readers, with the threads chosen by the rule or, for the tests, `forced` to those of `how`.
void loadFlatFileWith(const std::string& name, Series& series, bool forced,
                      const ParallelRead& how) {
  const std::string path = files_internal::seriesFilePath(name);
  const OpenFile file = openSeriesFile(path);
  if (file.descriptor < 0) return;
  fillAndJudge(series, [&]() -> std::optional<bool> {
    const std::size_t threads = forced ? how.threads : threadsFor(file, 0);
    // The threads start only once the series has its room, so that a limit on memory takes
    // threads, never the verdict, from a series that one thread could read.
    if (reserveForFile(file, series) && threads > 1) {
      return readInParallel(file, 0, threads, series, std::numeric_limits<std::size_t>::max(), how);
    }
    DescriptorBuffer in(file.descriptor);
    appendTokenValues(in, series);
    return std::nullopt;
  });
  closeDescriptor(file.descriptor);
}

void loadFormattedFileWith(const std::string& name, Series& series, bool forced,
                           const ParallelRead& how) {
  const std::string path = files_internal::seriesFilePath(name);
  const OpenFile file = openSeriesFile(path);
  if (file.descriptor < 0) return;
  DescriptorBuffer in(file.descriptor);
  std::istream stream(&in);
  std::int32_t count = 0;
  // A stream read of an int is exactly the count's syntax, and fails outside the 32-bit range.
  if (!(stream >> count) || count < 0) {
    std::cout << "The file does not begin with a valid number of elements!\n\n";
    closeDescriptor(file.descriptor);
    return;
  }
  fillAndJudge(series, [&]() -> std::optional<bool> {
    const auto size = static_cast<std::size_t>(count);
    series.reserve(size);
    const auto offset = static_cast<std::uint64_t>(in.pubseekoff(0, std::ios_base::cur));
    const std::size_t threads = forced ? how.threads : threadsFor(file, offset);
    if (threads < 2 || !file.regular) {
      appendTokenValues(in, series, size);
      series.resize(size, series.empty() ? 0 : series.back());
      return std::nullopt;
    }
    const bool increasing = readInParallel(file, offset, threads, series, size, how);
    // The elements without a token of their own repeat the last one, or are 0 where there is
    // none: an equal pair as soon as there are two elements and one of them is such.
    const bool repeats = size > series.size() && size >= 2;
    series.resize(size, series.empty() ? 0 : series.back());
    return increasing && !repeats;
  });
  closeDescriptor(file.descriptor);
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
