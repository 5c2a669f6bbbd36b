// The two readers of series files, on files that each test writes into a scratch input/ folder:
// what they read, what they print, and what a missing file or a directory leaves alone.

#include "files/files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "files/files_internal.h"
#include "gtest/gtest.h"
#include "tests/support/console.h"
#include "tests/support/parallel_read.h"
#include "tests/support/scratch.h"
#include "tests/support/texts.h"
#include "tests/support/working_directory.h"

namespace {

// Runs each test in a fresh working directory with an input/ folder.
class SeriesFiles : public InScratchWorkingDirectory {
 protected:
  static void write(const std::string& name, const std::string& content) {
    writeFile(files_internal::seriesFilePath(name), content);
  }

  // What a reader prints as it reads input/<name>.txt into `series`, after checking that on
  // threads, each reading a chunk of the file, it prints and reads the same: `reader` is as
  // the program calls it, `readerOnThreads` the same reader at a thread count of the test's.
  static std::string readWith(void (*reader)(const std::string&, Series&),
                              void (*readerOnThreads)(const std::string&, Series&,
                                                      const ParallelRead&),
                              const std::string& name, Series& series) {
    const Series before = series;
    std::string printed = printedBy([&] { reader(name, series); });
    std::error_code missing;
    const std::uintmax_t size =
        std::filesystem::file_size(files_internal::seriesFilePath(name), missing);
    for (const std::size_t threads : testedThreadCounts) {
      Series threaded = before;
      // As many chunks as threads, as even as the file's size lets them be.
      const std::uint64_t even = std::max<std::uint64_t>(missing ? 1 : size / threads, 1);
      const ParallelRead how = inChunksOf(threads, even, even);
      EXPECT_EQ(printedBy([&] { readerOnThreads(name, threaded, how); }), printed)
          << threads << " threads";
      EXPECT_EQ(threaded, series) << threads << " threads";
    }
    return printed;
  }
  static std::string readFlat(const std::string& name, Series& series) {
    return readWith(loadFlatFile, files_internal::loadFlatFileOnThreads, name, series);
  }
  static std::string readFormatted(const std::string& name, Series& series) {
    return readWith(loadFormattedFile, files_internal::loadFormattedFileOnThreads, name, series);
  }
};

TEST(SeriesFilePath, PutsTheNameVerbatimBetweenFolderAndExtension) {
  EXPECT_EQ(files_internal::seriesFilePath("a2"), "input/a2.txt");
  EXPECT_EQ(files_internal::seriesFilePath("a2.txt"), "input/a2.txt.txt");
  EXPECT_EQ(files_internal::seriesFilePath(""), "input/.txt");
  EXPECT_EQ(files_internal::seriesFilePath(" A b "), "input/ A b .txt");
}

TEST_F(SeriesFiles, FlatFileGivesEveryTokenInOrder) {
  Series series;
  write("flat", "1 2\n3\n\n\n");
  EXPECT_EQ(readFlat("flat", series),
            texts::loaded("input/flat.txt") + texts::yes + "[1, 2, 3] )\n\n");
  EXPECT_EQ(series, (Series{1, 2, 3}));
}

TEST_F(SeriesFiles, FormattedFileFollowsItsCount) {
  Series series;
  const struct {
    const char* content;
    Series expected;
  } cases[] = {
      {"3\n10 20 30 40", {10, 20, 30}},
      {"0", {}},
      {"0 5 4", {}},
      {"4\n1 2", {1, 2, 2, 2}},
      {"2", {0, 0}},
      {"3abc 4 5", {0, 4, 5}},
      {"+2 7 8", {7, 8}},
      // The count stops in front of the e, which is then the one element's token.
      {"1e3", {0}},
      // One element without a token: no pair, so the verdict has no repeat to see.
      {"1 \n\t\r\n ", {0}},
      {"  \r\n 2\r\n-1\r\n99999999999\r\n", {-1, 2147483647}},
      // A byte 0x1A, where Windows ends a file that it reads as text.
      {"4\r\n1\x1A"
       "9 2 3",
       {1, 2, 3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    write("formatted", c.content);
    EXPECT_TRUE(
        readFormatted("formatted", series).starts_with(texts::loaded("input/formatted.txt")));
    EXPECT_EQ(series, c.expected);
  }
}

TEST_F(SeriesFiles, FormattedFileWithoutAValidCountGetsNoVerdict) {
  for (const char* content : {"", "  \n", "x 1 2", "-1 5", "-", "+ 3", "2147483648 1"}) {
    SCOPED_TRACE(content);
    write("formatted", content);
    Series series = {7, 8};
    EXPECT_EQ(readFormatted("formatted", series),
              texts::loaded("input/formatted.txt") +
                  "The file does not begin with a valid number of elements!\n\n");
    EXPECT_EQ(series, (Series{7, 8}));
  }
}

#if defined(__linux__)
// A file whose first read fails, as that of the process's own memory at offset 0 does: the
// formatted reader's count must not take the failure for a file without a count.
TEST_F(SeriesFiles, FileWhoseReadFailsGetsTheReadMessageFromBothReaders) {
  std::filesystem::create_symlink("/proc/self/mem", "input/mem.txt");
  Series series = {7, 8};
  const std::string unreadable =
      texts::loaded("input/mem.txt") + "The file could not be read to its end!\n\n";
  EXPECT_EQ(printedBy([&] { loadFormattedFile("mem", series); }), unreadable);
  EXPECT_EQ(series, Series{});
  series = {7, 8};
  EXPECT_EQ(printedBy([&] { loadFlatFile("mem", series); }), unreadable);
  EXPECT_EQ(series, Series{});
}
#endif

TEST_F(SeriesFiles, ReadingReplacesTheWholeSeries) {
  Series series;
  write("five", "1 2 3 4 5");
  write("two", "9 8");
  readFlat("five", series);
  readFlat("two", series);
  EXPECT_EQ(series, (Series{9, 8}));
  write("formatted", "1 6");
  readFormatted("formatted", series);
  EXPECT_EQ(series, Series{6});
}

TEST_F(SeriesFiles, MissingFileLeavesTheSeriesAlone) {
  Series series;
  series = {1, 2};
  EXPECT_EQ(readFlat("absent", series), texts::notFound("input/absent.txt"));
  EXPECT_EQ(readFormatted("absent", series), texts::notFound("input/absent.txt"));
  EXPECT_EQ(series, (Series{1, 2}));
}

TEST_F(SeriesFiles, DirectoryIsNotASeriesFile) {
  Series series;
  std::filesystem::create_directory("input/folder.txt");
  EXPECT_EQ(readFlat("folder", series), texts::notFound("input/folder.txt"));
  EXPECT_EQ(readFormatted("folder", series), texts::notFound("input/folder.txt"));
}

}  // namespace
