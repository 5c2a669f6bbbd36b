// The threaded reader, on bytes in memory and through the two readers on files: borders at every
// byte of every kind of token, chunks with no token or inside one, the verdict across the seams,
// bytes or a file that changed between the passes, or a read that failed, and a large file read on
// threads by the readers' own choice.

#include "files/parallel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "base/threads.h"
#include "files/descriptor_internal.h"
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

// The longest run of bytes without whitespace in everyKindOfToken: a chunk longer than it always
// holds a border of its own.
constexpr std::uint64_t longestToken = 20;

// The first `count` values of `values`, or all where it has fewer.
Series firstOf(const Series& values, std::size_t count) {
  return {values.begin(),
          values.begin() + static_cast<std::ptrdiff_t>(std::min(count, values.size()))};
}

// `how`'s chunks of `text` read on this thread alone, as where no thread can be started, with the
// limit in every chunk, give the first values of `expected`: each chunk converted from the bytes
// that its count read, and each read again at every block size.
void expectEveryLimitReadOnThisThread(const std::string& text, const Series& expected,
                                      ParallelRead how) {
  how.startThreads = false;
  for (const std::size_t blockSize : {1U, 2U, 7U, 64U}) {
    how.blockSize = blockSize;
    for (const bool readOnce : {true, false}) {
      how.readOnce = readOnce;
      for (std::size_t limit = 0; limit <= expected.size() + 1; ++limit) {
        EXPECT_EQ(valuesReadInParallel(text, how, limit), firstOf(expected, limit))
            << "block size " << blockSize << ", read once " << readOnce << ", limit " << limit;
      }
    }
  }
}

TEST(ReadTokenValuesInParallel, CutsChunksOnAndAroundEveryKindOfToken) {
  const std::string& text = everyKindOfToken;
  const Series expected = referenceValuesOf(text);
  const TokenScanner& fastest = availableScanners().front();
  const std::size_t onePassReadsBefore = streamsReadBy(fastest.name);
  // A first chunk of every length up to the others' puts a border at every byte.
  for (const std::uint64_t bytes : {longestToken + 1, longestToken + 6, 2 * longestToken + 3}) {
    for (std::uint64_t first = 1; first <= bytes; ++first) {
      SCOPED_TRACE("chunks of " + std::to_string(bytes) + ", the first " + std::to_string(first));
      EXPECT_EQ(valuesReadInParallel(text, inChunksOf(4, bytes, first)), expected);
      expectEveryLimitReadOnThisThread(text, expected, inChunksOf(4, bytes, first));
    }
  }
  // Every border was found near its chunk's start: nothing was read in one pass instead.
  EXPECT_EQ(streamsReadBy(fastest.name), onePassReadsBefore);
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

// A border whose whitespace lies past the next chunk's start would be searched for as long as
// the chunks are read: the bytes are read in one pass on this thread instead, as from a file
// without whitespace, where the first border's search gives up.
TEST(ReadTokenValuesInParallel, ReadsBytesWhoseBorderIsPastTheNextChunkInOnePass) {
  const TokenScanner& fastest = availableScanners().front();
  const struct {
    const char* name;
    std::string text;
    std::size_t onePassReads;
  } cases[] = {
      {"no whitespace at all", std::string(10'000, '7'), 1},
      {"a token as long as two chunks", "1 2 " + std::string(250, '3') + " 4", 1},
      // Whitespace within each chunk, however far from its start: read in chunks.
      {"a token a chunk long", "1 2 " + std::string(99, '3') + " 4 5 6 7 8 9 10 11 12 13", 0},
      {"a last token from inside the last chunk to the end", "1 2 3 4 5 " + std::string(150, '6'),
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = streamsReadBy(fastest.name);
    EXPECT_EQ(valuesReadInParallel(c.text, inChunksOf(3, 100, 100)), referenceValuesOf(c.text));
    EXPECT_EQ(streamsReadBy(fastest.name) - before, c.onePassReads);
  }
}

// A chunk is read in one read with the room after it where its last border most often is, and
// converted from there; where it is larger than that read, or its last border lies past it, it
// is counted and converted a block at a time as it is read, and gives the same values.
TEST(ReadTokenValuesInParallel, ReadsChunksLargerThanOneReadTakes) {
  std::string manyTokens;
  for (int i = 0; manyTokens.size() < 600'000; ++i) manyTokens += std::to_string(i * 7) + '\n';
  // A token of 20,000 bytes from just before the end of the second chunk of 120,000.
  std::string longTokenAtABorder =
      "1 2 " + std::string(239'900 - 4, ' ') + std::string(20'000, '9');
  longTokenAtABorder += " 3 4 " + std::string(100'000, ' ') + "5";
  const struct {
    const char* name;
    const std::string& text;
    std::uint64_t chunkBytes;
  } cases[] = {
      {"chunks larger than a read", manyTokens, 200'000},
      {"a border past the room after a chunk", longTokenAtABorder, 120'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t threads : {1U, 3U}) {
      EXPECT_EQ(valuesReadInParallel(c.text, inChunksOf(threads, c.chunkBytes, c.chunkBytes)),
                referenceValuesOf(c.text))
          << threads;
    }
  }
}

// A thread that has counted its chunk before the chunk ahead of it is counted waits only a while
// for it: the chunk is then read again by the second pass, and gives the same values.
TEST(ReadTokenValuesInParallel, ReadsAgainAChunkWhosePlaceCameLate) {
  const std::string text = "100000000 200000000 300000000 400000000 500000000 ";
  std::mutex lock;
  std::condition_variable readPastThirdChunk;
  bool pastThirdChunk = false;
  std::atomic<int> readsOfThirdChunk{0};
  const ReadAt read = [&](std::uint64_t offset, char* to, std::size_t size) {
    if (offset >= 20 && offset < 30) ++readsOfThirdChunk;
    std::unique_lock<std::mutex> held(lock);
    if (offset >= 30) {
      pastThirdChunk = true;
      readPastThirdChunk.notify_all();
    }
    // The second chunk's count waits until a thread has given up on the third chunk and gone on
    // to the fourth.
    if (offset == 10) {
      readPastThirdChunk.wait_for(held, std::chrono::seconds(20), [&] { return pastThirdChunk; });
    }
    held.unlock();
    return readAtOf(text)(offset, to, size);
  };
  Series series;
  series.reserve(text.size());
  EXPECT_EQ(readTokenValuesInParallel(read, 0, text.size(), series, inChunksOf(2, 10, 10)),
            std::optional<bool>(true));
  EXPECT_EQ(series, referenceValuesOf(text));
  EXPECT_GE(readsOfThirdChunk, 2);
}

// The bytes of `text` as the threads read them, with the furthest offset that any read reached.
ReadAt readAtRecording(const std::string& text, std::uint64_t& furthest) {
  return [&text, &furthest](std::uint64_t offset, char* to, std::size_t size) {
    const std::size_t given = readAtOf(text)(offset, to, size);
    furthest = std::max(furthest, offset + given);
    return given;
  };
}

// The values that `read` gives of `size` bytes, read as `how` says up to `limit`, into a series
// with room for them; they must rise.
Series risingValuesReadBy(const ReadAt& read, std::uint64_t size, const ParallelRead& how,
                          std::size_t limit) {
  Series series;
  series.reserve(limit);
  EXPECT_EQ(readTokenValuesInParallel(read, 0, size, series, how, limit),
            std::optional<bool>(true));
  return series;
}

// The first pass stops taking chunks once those before hold the limit: the count's last token at
// the end of a chunk, in the chunk after it, or past the end of the input, which is read whole.
TEST(ReadTokenValuesInParallel, CountsNoChunkPastTheOneThatHoldsTheLimit) {
  // Ten-byte tokens: one chunk of ten bytes each, the first of twenty.
  std::string text;
  for (int i = 0; i < 100; ++i) text += std::to_string(100'000'000 + i) + ' ';
  const Series all = referenceValuesOf(text);
  const struct {
    const char* name;
    std::size_t limit;
    // The end of the chunk after the one that holds the last token, where the search for its
    // border stops.
    std::uint64_t readsUpTo;
  } cases[] = {
      {"in the first chunk", 1, 30},
      {"at the end of the first chunk", 2, 30},
      {"at the start of the chunk after it", 3, 40},
      {"at the end of a later chunk", 50, 510},
      {"past the end of the input", 101, text.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t furthest = 0;
    ParallelRead how = inChunksOf(4, 10, 20);
    how.startThreads = false;
    const Series series =
        risingValuesReadBy(readAtRecording(text, furthest), text.size(), how, c.limit);
    EXPECT_EQ(series, firstOf(all, c.limit));
    EXPECT_LE(furthest, c.readsUpTo);
    // On the threads, a few chunks more may be counted while the limit is found, never converted.
    how.startThreads = true;
    EXPECT_EQ(valuesReadInParallel(text, how, c.limit), series);
  }
}

// The bytes of `bytes` at the time of each read, as a file's are.
ReadAt readAtLive(const std::string& bytes) {
  return [&bytes](std::uint64_t offset, char* to, std::size_t size) {
    return readAtOf(bytes)(offset, to, size);
  };
}

TEST(ReadTokenValuesInParallel, SeesBytesThatChangedBetweenThePasses) {
  // Ten-byte chunks: their borders at 10, 20 and 30 move to the blank before the next token.
  const std::string original = "100000000 200000000 300000000 40000000  ";
  const struct {
    const char* name;
    std::string changed;
    std::size_t limit;
    std::uint64_t chunkBytes;
  } cases[] = {
      // Only the last blank gone: the same tokens and borders, but the input ends inside the
      // last chunk.
      {"truncated", "100000000 200000000 300000000 40000000 ", SIZE_MAX, 10},
      {"a token more", "100000000 200000000 3000 0000 400000000 ", SIZE_MAX, 10},
      {"a token less", "100000000 200000000 3000000000400000000 ", SIZE_MAX, 10},
      // The same count in every chunk, but the border's blank is now inside a token.
      {"a border joined", "100000000 200000000x300000000 400000000 ", SIZE_MAX, 10},
      // The first chunk, of twenty bytes, holds three tokens and is cut by the limit after two:
      // it has lost one of those that it keeps.
      {"a kept token less", "1000000000200000000x300000000 400000000 ", 2, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = original;
    Series series;
    series.reserve(bytes.size());
    ParallelRead how = inChunksOf(4, c.chunkBytes, c.chunkBytes);
    how.blockSize = 16;
    // Every chunk read again, as a chunk is whose place comes too late to convert it at once.
    how.readOnce = false;
    how.betweenPasses = [&bytes, &c] { bytes = c.changed; };
    EXPECT_FALSE(readTokenValuesInParallel(readAtLive(bytes), 0, bytes.size(), series, how, c.limit)
                     .has_value());
  }
}

// An input that ends before the end that it was said to have, while the chunks are counted: it
// must be seen, though it has all of its bytes again by the second pass, and the search for a
// border must end at it.
TEST(ReadTokenValuesInParallel, SeesAnInputShorterThanItsEndSaidWhileItIsCounted) {
  // Ten-byte chunks, the last of which begins at the blank after the 5.
  const std::string whole = "100000000 200000000 300000000 400000000 5 ";
  const struct {
    const char* name;
    std::size_t end;
  } cases[] = {
      {"by a blank, inside the last chunk", whole.size() + 1},
      {"by blanks, and a border's search", whole.size() + 13},
      {"by whole chunks", whole.size() + 35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool startThreads : {false, true}) {
      std::string bytes = whole;
      ParallelRead how = inChunksOf(3, 10, 10);
      how.startThreads = startThreads;
      how.betweenPasses = [&] { bytes.resize(c.end, ' '); };
      Series series;
      series.reserve(c.end);
      EXPECT_FALSE(readTokenValuesInParallel(readAtLive(bytes), 0, c.end, series, how).has_value());
    }
  }
}

// A border found where the first pass read it by the chunk before, and elsewhere by the chunk
// after, as a writer in between would have it: the two must be seen to disagree.
TEST(ReadTokenValuesInParallel, SeesABorderThatTwoChunksFoundApart) {
  std::string bytes = "100000000 200000000 300000000 400000000 ";
  int readsAtTheBorder = 0;
  const ReadAt read = [&](std::uint64_t offset, char* to, std::size_t size) {
    // The first chunk's read reaches past its end, to its last border; the second chunk's read
    // from its even start comes after it: the blank that both look for has moved back by then.
    if (offset == 10 && ++readsAtTheBorder == 1) bytes = "100000000 20000000 3000000000 400000000 ";
    return readAtOf(bytes)(offset, to, size);
  };
  ParallelRead how = inChunksOf(1, 10, 10);
  how.startThreads = false;
  Series series;
  series.reserve(bytes.size());
  EXPECT_FALSE(readTokenValuesInParallel(read, 0, bytes.size(), series, how).has_value());
  EXPECT_EQ(readsAtTheBorder, 1);
}

// The threaded reader passes on the failure of `read` over `size` bytes, read as `how` says.
void expectTheReadFailure(const ReadAt& read, std::size_t size, const ParallelRead& how) {
  Series series;
  series.reserve(size);
  EXPECT_THROW(readTokenValuesInParallel(read, 0, size, series, how), std::ios_base::failure);
}

TEST(ReadTokenValuesInParallel, PassesOnAFailedRead) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += "1 ";
  const ReadAt failsLate = [&](std::uint64_t offset, char* to, std::size_t size) {
    if (offset > 1500) throw std::ios_base::failure("read error");
    return readAtOf(bytes)(offset, to, size);
  };
  for (const bool startThreads : {false, true}) {
    ParallelRead how = inChunksOf(3, 100, 100);
    how.startThreads = startThreads;
    expectTheReadFailure(failsLate, bytes.size(), how);
  }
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
    // Chunks longer than every token, with a first one of every length up to theirs.
    for (const std::uint64_t bytes : {4U, 5U, 7U}) {
      for (std::uint64_t first = 1; first <= bytes; ++first) {
        Series series;
        EXPECT_EQ(printedBy([&] {
                    files_internal::loadFlatFileOnThreads("f", series, inChunksOf(3, bytes, first));
                  }),
                  expected)
            << "chunks of " << bytes << ", the first " << first;
      }
    }
  }
}

// `loadOnThreads`, reading as `how` says, prints of input/f.txt what `load` prints of it after,
// and reads the same series.
void expectTheSameAsOnOneThread(void (*load)(const std::string&, Series&),
                                void (*loadOnThreads)(const std::string&, Series&,
                                                      const ParallelRead&),
                                const ParallelRead& how) {
  Series series = {5};
  const std::string printed = printedBy([&] { loadOnThreads("f", series, how); });
  Series expected;
  EXPECT_EQ(printed, printedBy([&] { load("f", expected); }));
  EXPECT_EQ(series, expected);
}

// The file itself changed between the passes, as a writer would change it: the reader reads it
// once more from its start on one thread, and gives the verdict that one thread gives of the file
// as it is then; a formatted file's count is read again too.
TEST_F(ThreadedReaders, ReadAFileChangedBetweenThePassesOnceMoreOnOneThread) {
  const std::string original = "100000000 200000000 300000000 400000000\n";
  const struct {
    const char* name;
    void (*change)();
  } cases[] = {
      {"truncated", [] { std::filesystem::resize_file("input/f.txt", 12); }},
      {"grown", [] { std::ofstream("input/f.txt", std::ios::app) << "5\n"; }},
      // Grown within one tick of its time, which only its size tells.
      {"grown in the same tick",
       [] {
         const auto time = std::filesystem::last_write_time("input/f.txt");
         std::ofstream("input/f.txt", std::ios::app) << "5\n";
         std::filesystem::last_write_time("input/f.txt", time);
       }},
      // The same size and the same token places, its first byte now 2: only its time says that
      // it changed, where the system keeps it finely enough (Windows keeps seconds). A formatted
      // file's count is now 2.
      {"rewritten",
       [] {
         std::fstream file("input/f.txt", std::ios::in | std::ios::out | std::ios::binary);
         file.put('2');
       }},
  };
  const struct {
    const char* name;
    void (*load)(const std::string&, Series&);
    void (*loadOnThreads)(const std::string&, Series&, const ParallelRead&);
    std::string content;
  } readers[] = {
      {"flat", loadFlatFile, files_internal::loadFlatFileOnThreads, original},
      {"formatted", loadFormattedFile, files_internal::loadFormattedFileOnThreads, "4 " + original},
  };
  for (const auto& reader : readers) {
    for (const auto& c : cases) {
#if defined(_WIN32)
      // Unseen there, the rewrite leaves the threads the version that they read before it: its
      // values, and a formatted file's count of 4 where it is now 2.
      if (std::string_view(c.name) == "rewritten") continue;
#endif
      SCOPED_TRACE(std::string(reader.name) + ", " + c.name);
      writeFile("input/f.txt", reader.content);
      int changes = 0;
      ParallelRead how = inChunksOf(4, 10, 10);
      how.betweenPasses = [&] {
        ++changes;
        c.change();
      };
      expectTheSameAsOnOneThread(reader.load, reader.loadOnThreads, how);
      EXPECT_EQ(changes, 1);
    }
  }
}

// A read that fails when the file is read again keeps the message of a file that could not be
// read: the descriptor's read call fails from the change between the passes on.
std::int64_t failingRead(int /*descriptor*/, char* /*to*/, std::size_t /*size*/,
                         std::uint64_t /*offset*/) {
  errno = EIO;
  return -1;
}

TEST_F(ThreadedReaders, GiveTheReadFailureWhereTheReadAgainFails) {
  const struct {
    const char* content;
    void (*loadOnThreads)(const std::string&, Series&, const ParallelRead&);
  } readers[] = {
      {"1 2 3 4 5 6 7 8 9\n", files_internal::loadFlatFileOnThreads},
      {"3 1 2 3 4 5 6 7 8\n", files_internal::loadFormattedFileOnThreads},
  };
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.content);
    writeFile("input/f.txt", reader.content);
    ParallelRead how = inChunksOf(3, 4, 4);
    files_internal::ReadCall before = nullptr;
    how.betweenPasses = [&] {
      std::ofstream("input/f.txt", std::ios::app) << "10\n";
      before = files_internal::replaceReadCall(failingRead);
    };
    Series series = {5};
    const std::string printed = printedBy([&] { reader.loadOnThreads("f", series, how); });
    files_internal::replaceReadCall(before);
    EXPECT_EQ(printed, texts::loaded("input/f.txt") + "The file could not be read to its end!\n\n");
    EXPECT_EQ(series, Series{});
  }
}

// The reads that a reader makes at an offset through the descriptor's read call, as only the
// threaded reader does, noted by the thread that makes them. The test's own thread waits at its
// first read past the first chunk until another thread has read at an offset, so that threads
// which the system starts late still get their chunks; where there are none, the wait ends after
// a while, and the reads show one thread.
struct ReadsAtOffsets {
  std::mutex lock;
  std::condition_variable noted;
  std::set<std::thread::id> threads;
  std::thread::id caller = std::this_thread::get_id();
  bool waited = false;
  files_internal::ReadCall system = nullptr;
};

ReadsAtOffsets* watched = nullptr;

std::int64_t readNotingThreads(int descriptor, char* to, std::size_t size, std::uint64_t offset) {
  if (offset != files_internal::atPosition) {
    std::unique_lock<std::mutex> held(watched->lock);
    watched->threads.insert(std::this_thread::get_id());
    watched->noted.notify_all();
    // Past where the first chunk, which the test's thread reads before any thread starts, ends.
    constexpr std::uint64_t pastTheFirstChunk = std::uint64_t{1} << 20;
    if (std::this_thread::get_id() == watched->caller && offset >= pastTheFirstChunk &&
        !watched->waited) {
      watched->waited = true;
      watched->noted.wait_for(held, std::chrono::seconds(30),
                              [] { return watched->threads.size() > 1; });
    }
  }
  return watched->system(descriptor, to, size, offset);
}

// A large file is read on several threads where the process may use enough processors, by both
// readers, which choose the threads themselves.
TEST_F(ThreadedReaders, ReadALargeFileOnSeveralThreads) {
  if (usableProcessors() < 4) {
    GTEST_SKIP() << "on fewer than four processors, a file of a few MiB is read on one thread";
  }
  // 5.6 MB, which four processors and more read on threads.
  std::string values;
  constexpr int count = 700'000;
  for (int i = 0; i < count; ++i) values += std::to_string(1'000'000 + i) + '\n';
  const struct {
    const char* name;
    void (*load)(const std::string&, Series&);
    std::string content;
  } readers[] = {
      {"flat", loadFlatFile, values},
      {"formatted", loadFormattedFile, std::to_string(count) + '\n' + values},
  };
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.name);
    const std::string path = files_internal::seriesFilePath(reader.name);
    writeFile(path, reader.content);
    ReadsAtOffsets reads;
    watched = &reads;
    reads.system = files_internal::replaceReadCall(readNotingThreads);
    Series series;
    const std::string printed = printedBy([&] { reader.load(reader.name, series); });
    files_internal::replaceReadCall(reads.system);
    watched = nullptr;
    EXPECT_TRUE(printed.starts_with(texts::loaded(path) + texts::yes));
    EXPECT_EQ(series.size(), std::size_t{count});
    EXPECT_GT(reads.threads.size(), 1U);
  }
}

}  // namespace
