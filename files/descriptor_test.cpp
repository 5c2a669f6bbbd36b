// Reading a series file through the descriptor's one read call, which these tests replace: a read
// that fails gives the read failure, and one that is interrupted or gives fewer bytes than asked
// is made again, so that both readers read the whole file, on one thread and on several.

#include "files/descriptor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/descriptor_internal.h"
#include "files/files.h"
#include "files/files_internal.h"
#include "gtest/gtest.h"
#include "tests/support/console.h"
#include "tests/support/parallel_read.h"
#include "tests/support/scratch.h"
#include "tests/support/texts.h"
#include "tests/support/working_directory.h"

namespace {

using files_internal::systemRead;

// Interrupted once before each read that it then makes, on every thread.
std::int64_t interruptedFirst(int descriptor, char* to, std::size_t size, std::uint64_t offset) {
  thread_local bool interrupted = false;
  interrupted = !interrupted;
  if (interrupted) {
    errno = EINTR;
    return -1;
  }
  return systemRead(descriptor, to, size, offset);
}

// Gives one byte a call, however many are asked for.
std::int64_t oneByteAtATime(int descriptor, char* to, std::size_t size, std::uint64_t offset) {
  return systemRead(descriptor, to, std::min<std::size_t>(size, 1), offset);
}

// Reads as the system does the first time it is called, then fails as a device that broke would.
std::atomic<int> readsMade{0};
std::int64_t failsAfterTheFirst(int descriptor, char* to, std::size_t size, std::uint64_t offset) {
  if (readsMade++ != 0) {
    errno = EIO;
    return -1;
  }
  return systemRead(descriptor, to, size, offset);
}

using Reader = void (*)(const std::string& name, Series& series, const ParallelRead& how);

// What `reader` prints as it reads input/f.txt into `series` on `threads` threads, with `read` as
// the read of every file.
std::string printedWith(files_internal::ReadCall read, Reader reader, std::size_t threads,
                        Series& series) {
  readsMade = 0;
  const files_internal::ReadCall system = files_internal::replaceReadCall(read);
  std::string printed = printedBy([&] { reader("f", series, onThreads(threads)); });
  files_internal::replaceReadCall(system);
  return printed;
}

using DescriptorReads = InScratchWorkingDirectory;

TEST_F(DescriptorReads, RetryInterruptedAndShortReadsAndReportAFailedOne) {
  const std::string whole = texts::loaded("input/f.txt") + texts::yes + "[10, 20, 30] )\n\n";
  const std::string failed =
      texts::loaded("input/f.txt") + "The file could not be read to its end!\n\n";
  const struct {
    const char* name;
    files_internal::ReadCall read;
    const std::string& printed;
    Series series;
  } cases[] = {
      {"interrupted before each read", interruptedFirst, whole, {10, 20, 30}},
      {"one byte at a time", oneByteAtATime, whole, {10, 20, 30}},
      {"failing after the first read", failsAfterTheFirst, failed, {}},
  };
  // Each reader on one thread and on several, each thread reading its chunk at its offsets.
  const struct {
    const char* name;
    const char* content;
    Reader read;
    std::size_t threads;
  } readers[] = {
      {"flat", "10 20 30\n", files_internal::loadFlatFileOnThreads, 1},
      {"flat", "10 20 30\n", files_internal::loadFlatFileOnThreads, 4},
      {"formatted", "3 10 20 30 40\n", files_internal::loadFormattedFileOnThreads, 1},
      {"formatted", "3 10 20 30 40\n", files_internal::loadFormattedFileOnThreads, 4},
  };
  for (const auto& c : cases) {
    for (const auto& reader : readers) {
      SCOPED_TRACE(std::string(c.name) + ", " + reader.name + " reader, " +
                   std::to_string(reader.threads) + " threads");
      writeFile("input/f.txt", reader.content);
      Series series = {5};
      EXPECT_EQ(printedWith(c.read, reader.read, reader.threads, series), c.printed);
      EXPECT_EQ(series, c.series);
    }
  }
}

}  // namespace
