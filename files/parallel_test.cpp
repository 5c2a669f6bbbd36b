// The threaded reader, on bytes in memory and through the two readers on files: borders at every
// byte of every kind of token, chunks with no token or inside one, the verdict across the seams,
// and bytes or a file that changed between the passes, or a read that failed.

#include "files/parallel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <string>
#include <string_view>

#include "files/files.h"
#include "files/files_internal.h"
#include "gtest/gtest.h"
#include "tests/support/console.h"
#include "tests/support/parallel_read.h"
#include "tests/support/scratch.h"
#include "tests/support/texts.h"
#include "tests/support/token_rule.h"
#include "tests/support/working_directory.h"

namespace {

// Every kind of token, after every kind of whitespace and runs of it: plain, signed, with a rest
// after the digits, without digits, longer than the scanner's words, and the last one with no
// separator after it.
const std::string everyKindOfToken =
    "7 -12\t+3\n\n12345678901234567890\r\n1x  -\v\fabc \xEF\xBB\xBF"
    "5 -0000000000000000042   2147483648\t-2147483649 \n99";

TEST(ReadTokenValuesInParallel, CutsChunksOnAndAroundEveryKindOfToken) {
  const std::string& text = everyKindOfToken;
  const Series expected = referenceValuesOf(text);
  // As many chunks as bytes put a border at every byte; fewer, at every second and third one.
  for (const std::size_t threads :
       {text.size(), text.size() - 1, text.size() / 2, text.size() / 3, text.size() + 5}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    EXPECT_EQ(valuesReadInParallel(text, threads, 7), expected);
    // The same chunks read on this thread alone, as where no thread can be started, at each
    // block size and with the limit in every chunk, on the threads that stop there and after.
    for (const std::size_t blockSize : {1U, 2U, 7U, 64U}) {
      SCOPED_TRACE("block size " + std::to_string(blockSize));
      for (std::size_t limit = 0; limit <= expected.size() + 1; ++limit) {
        const std::size_t kept = std::min(limit, expected.size());
        EXPECT_EQ(valuesReadInParallel(text, threads, blockSize, limit, nullptr, false),
                  Series(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(kept)))
            << "limit " << limit;
      }
    }
  }
}

TEST(ReadTokenValuesInParallel, ReadsChunksWithNoTokenOrInsideOneToken) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"blanks only", std::string(1000, ' ')},
      {"one token longer than every chunk", std::string(1000, '9')},
      {"a long token among blanks", std::string(300, ' ') + std::string(400, '4') + "  5"},
      {"blanks between two tokens", "1" + std::string(998, '\n') + "2"},
      {"nothing", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t threads : {2U, 3U, 16U}) {
      EXPECT_EQ(valuesReadInParallel(c.text, threads, 64), referenceValuesOf(c.text)) << threads;
    }
  }
}

// The bytes that the threads read, which a test changes between the passes.
ParallelRead changedBetweenPasses(std::string& bytes, std::string changed) {
  ParallelRead how;
  how.threads = 4;
  how.blockSize = 16;
  how.betweenPasses = [&bytes, changed = std::move(changed)] { bytes = changed; };
  return how;
}

TEST(ReadTokenValuesInParallel, SeesBytesThatChangedBetweenThePasses) {
  // Borders at 10, 20 and 30 move to the blank after them.
  const std::string original = "100000000 200000000 300000000 400000000 ";
  const struct {
    const char* name;
    std::string changed;
  } cases[] = {
      {"truncated", "100000000 200000000"},
      {"a token more", "100000000 200000000 3000 0000 400000000 "},
      {"a token less", "100000000 200000000 3000000000400000000 "},
      // The same count in every chunk, but the border's blank is now inside a token.
      {"a border joined", "100000000 200000000x300000000 400000000 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = original;
    Series series;
    series.reserve(bytes.size());
    EXPECT_FALSE(readTokenValuesInParallel(readAtOf(bytes), 0, bytes.size(), series,
                                           changedBetweenPasses(bytes, c.changed))
                     .has_value());
  }
}

TEST(ReadTokenValuesInParallel, PassesOnAFailedRead) {
  const std::string bytes(4096, '1');
  Series series;
  series.reserve(bytes.size());
  const ReadAt failsLate = [&](std::uint64_t offset, char* to, std::size_t size) {
    if (offset > 3000) throw std::ios_base::failure("read error");
    return readAtOf(bytes)(offset, to, size);
  };
  ParallelRead how;
  how.threads = 3;
  EXPECT_THROW(readTokenValuesInParallel(failsLate, 0, bytes.size(), series, how),
               std::ios_base::failure);
}

using ThreadedReaders = InScratchWorkingDirectory;

TEST_F(ThreadedReaders, JudgeTheSeamsBetweenChunks) {
  // A decrease and an equal pair, with a border between them at some thread count or other.
  const struct {
    const char* content;
    bool increasing;
  } cases[] = {
      {"1 2 3 4 5 6 7 8 9 10 11 12 13", true},
      {"1 2 3 4 5 6 7 7 9 10 11 12 13", false},
      {"1 2 3 4 5 6 7 6 9 10 11 12 13", false},
      {"-5 -4 -3 -2 -1 0 1 2 3 4 5 +6 +6", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    writeFile("input/f.txt", c.content);
    const std::string expected = printedBy([&] {
      Series series;
      loadFlatFile("f", series);
    });
    ASSERT_NE(expected.find(c.increasing ? texts::yes : texts::no), std::string::npos);
    for (std::size_t threads = 2; threads <= std::string_view(c.content).size(); ++threads) {
      Series series;
      EXPECT_EQ(printedBy([&] {
                  files_internal::loadFlatFileOnThreads("f", series, onThreads(threads));
                }),
                expected)
          << threads << " threads";
    }
  }
}

// What a reader prints of a file that changed between the passes, and the series it leaves: the
// read failure and nothing, or where `changedVersion` is not empty, a verdict on that.
void expectOneVersion(const std::string& printed, const Series& series,
                      const Series& changedVersion) {
  if (printed == texts::loaded("input/f.txt") + "The file could not be read to its end!\n\n") {
    EXPECT_EQ(series, Series{});
    return;
  }
  ASSERT_FALSE(changedVersion.empty()) << printed;
  EXPECT_EQ(series, changedVersion);
}

// The file itself changed between the passes, as a writer would change it: the reader must see
// it, or judge one version of the file whole.
TEST_F(ThreadedReaders, GiveTheReadFailureForAFileChangedBetweenThePasses) {
  const std::string original = "100000000 200000000 300000000 400000000\n";
  const struct {
    const char* name;
    void (*change)();
    // The values of the version after the change, where a reader may judge that one instead.
    Series changedVersion;
  } cases[] = {
      {"truncated", [] { std::filesystem::resize_file("input/f.txt", 10); }, {}},
      {"grown", [] { std::ofstream("input/f.txt", std::ios::app) << "500000000\n"; }, {}},
      // The same size and the same tokens at the same places: only its time says that it
      // changed, where the system keeps it finely enough (Windows keeps seconds); else all that
      // the second pass reads is the new version.
      {"rewritten",
       [] { writeFile("input/f.txt", "100000000 200000000 300000000 400000001\n"); },
#if defined(_WIN32)
       {100000000, 200000000, 300000000, 400000001}},
#else
       {}},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParallelRead how = onThreads(4);
    how.betweenPasses = c.change;
    writeFile("input/f.txt", original);
    Series series = {5};
    std::string printed =
        printedBy([&] { files_internal::loadFlatFileOnThreads("f", series, how); });
    expectOneVersion(printed, series, c.changedVersion);
    writeFile("input/f.txt", "4 " + original);
    series = {5};
    printed = printedBy([&] { files_internal::loadFormattedFileOnThreads("f", series, how); });
    expectOneVersion(printed, series, c.changedVersion);
  }
}

}  // namespace
