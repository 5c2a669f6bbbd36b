// Reading a series file through the descriptor's one read call, which these tests replace: a read
// that fails gives the read failure, and one that is interrupted or gives fewer bytes than asked
// is made again, so that both readers read the whole file, on one thread and on several.

#include "files/descriptor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ios>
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

// Gives at most 1000 bytes a call, as a pipe does whose writer writes in pieces.
std::int64_t inPieces(int descriptor, char* to, std::size_t size, std::uint64_t offset) {
  return systemRead(descriptor, to, std::min<std::size_t>(size, 1000), offset);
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
      // On threads, the flat reader takes the whole of so short a file in its first read, and
      // needs no other: a read fails only after it.
      const bool inOneRead = c.read == failsAfterTheFirst && reader.threads > 1 &&
                             reader.read == files_internal::loadFlatFileOnThreads;
      EXPECT_EQ(printedWith(c.read, reader.read, reader.threads, series),
                inOneRead ? whole : c.printed);
      EXPECT_EQ(series, inOneRead ? (Series{10, 20, 30}) : c.series);
    }
  }
}

// The stream buffer hands over every byte once and in order, however few a read gives: a byte taken
// through its own block first, as the formatted reader's count is, and then by sgetn, which gives
// as many as asked until the file ends.
TEST_F(DescriptorReads, BufferHandsOverEveryByteOnceAndAsManyAsAskedUntilTheEnd) {
  std::string content;
  for (int i = 0; i < 20'000; ++i) content += std::to_string(i) + ' ';
  writeFile("input/f.txt", content);
  const struct {
    const char* name;
    files_internal::ReadCall read;
  } cases[] = {
      {"whole reads", systemRead},
      {"reads in pieces", inPieces},
      {"one byte at a time", oneByteAtATime},
  };
  for (const auto& c : cases) {
    for (const std::size_t asked : {std::size_t{5000}, std::size_t{1} << 17}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(asked) + " bytes asked");
      const files_internal::ReadCall system = files_internal::replaceReadCall(c.read);
      const OpenFile file = openForReading("input/f.txt");
      DescriptorBuffer buffer(file);
      std::string handedOver(1, std::char_traits<char>::to_char_type(buffer.sbumpc()));
      std::string block(asked, '\0');
      std::streamsize given = 0;
      do {
        given = buffer.sgetn(block.data(), static_cast<std::streamsize>(asked));
        handedOver.append(block, 0, static_cast<std::size_t>(given));
      } while (given == static_cast<std::streamsize>(asked));
      files_internal::replaceReadCall(system);
      EXPECT_TRUE(handedOver == content) << handedOver.size() << " bytes of " << content.size();
    }
  }
}

}  // namespace
