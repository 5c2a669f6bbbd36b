// How the scanners take their input: which one the readers use, on one thread and on several, and
// the blocks that a scanner reads through, whose size and place decide how fast a file is read,
// though not what is read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// Defined by the C++ headers above where the C library is glibc.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "files/files.h"
#include "files/files_internal.h"
#include "files/parallel.h"
#include "files/tokens.h"
#include "gtest/gtest.h"
#include "tests/support/console.h"
#include "tests/support/parallel_read.h"
#include "tests/support/scratch.h"
#include "tests/support/working_directory.h"

namespace {

// A stream buffer over a string that notes each read asked of it: how many bytes, and where to.
class NotingBuffer : public std::stringbuf {
 public:
  explicit NotingBuffer(const std::string& text) : std::stringbuf(text) {}

  [[nodiscard]] const std::vector<std::streamsize>& sizes() const { return sizes_; }
  [[nodiscard]] const std::vector<std::uintptr_t>& places() const { return places_; }

 protected:
  std::streamsize xsgetn(char* destination, std::streamsize count) override {
    sizes_.push_back(count);
    places_.push_back(reinterpret_cast<std::uintptr_t>(destination));
    return std::stringbuf::xsgetn(destination, count);
  }

 private:
  std::vector<std::streamsize> sizes_;
  std::vector<std::uintptr_t> places_;
};

// A million values of two bytes, nine blocks and a part: each block a read call of its own.
const std::string twoMegabytes = [] {
  std::string text;
  for (int i = 0; i < 1'000'000; ++i) text += "1\n";
  return text;
}();

TEST(ScannerBlocks, AreOfTheSizeAskedForAndStartOnACacheLine) {
#if defined(__GLIBC__)
  // As in the program, whose block is the first allocation this large: glibc maps it on pages of
  // its own, 16 bytes into the first, where only the slack allocated with it reaches a cache
  // line. A process that has given such a block back serves the next one from its heap instead,
  // at any offset, until this is set again.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
  const auto blocks = (twoMegabytes.size() + defaultBlockSize - 1) / defaultBlockSize;
  for (const TokenScanner& scanner : availableScanners()) {
    SCOPED_TRACE(scanner.name);
    NotingBuffer in(twoMegabytes);
    Series series;
    scanner.appendTokenValues(in, series, std::numeric_limits<std::size_t>::max(),
                              defaultBlockSize);
    EXPECT_EQ(series.size(), 1'000'000U);
    // The short last read is the end: there is no read after it.
    EXPECT_EQ(in.sizes(),
              std::vector<std::streamsize>(blocks, static_cast<std::streamsize>(defaultBlockSize)));
    for (const std::uintptr_t place : in.places()) EXPECT_EQ(place % 64, 0U) << place;
  }
}

TEST(ScannerBlocks, OfSizeZeroAreOfOneByte) {
  for (const TokenScanner& scanner : availableScanners()) {
    SCOPED_TRACE(scanner.name);
    const std::string text = "12 -3 45";
    NotingBuffer in(text);
    Series series;
    scanner.appendTokenValues(in, series, std::numeric_limits<std::size_t>::max(), 0);
    EXPECT_EQ(series, (Series{12, -3, 45}));
    // A read for each byte, and one that finds the end.
    EXPECT_EQ(in.sizes(), std::vector<std::streamsize>(text.size() + 1, 1));
  }
}

// The fastest scanner that this processor runs reads the files; a slower one would give the same
// values, only later.
class ReadersScanner : public InScratchWorkingDirectory {};

// What `count` says of each scanner, in the order of availableScanners.
std::vector<std::size_t> countsOfEachScanner(std::size_t (*count)(std::string_view)) {
  const auto scanners = availableScanners();
  std::vector<std::size_t> counts(scanners.size());
  std::transform(scanners.begin(), scanners.end(), counts.begin(),
                 [count](const TokenScanner& scanner) { return count(scanner.name); });
  return counts;
}

TEST_F(ReadersScanner, IsTheFastestAvailable) {
  const struct {
    const char* name;
    const char* content;
    void (*read)(const std::string&, Series&);
  } readers[] = {{"flat", "1 2 3", loadFlatFile}, {"formatted", "2 1 2", loadFormattedFile}};
  const auto scanners = availableScanners();
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.name);
    writeFile(files_internal::seriesFilePath(reader.name), reader.content);
    const std::vector<std::size_t> before = countsOfEachScanner(streamsReadBy);
    Series series;
    printedBy([&] { reader.read(reader.name, series); });
    const std::vector<std::size_t> after = countsOfEachScanner(streamsReadBy);
    for (std::size_t i = 0; i < scanners.size(); ++i) {
      EXPECT_EQ(after[i] - before[i], i == 0 ? 1U : 0U) << scanners[i].name << " scanner";
    }
  }
}

// On threads too, where each chunk is converted into its own range of the series.
TEST_F(ReadersScanner, IsTheFastestAvailableOnThreads) {
  const struct {
    const char* name;
    const char* content;
    void (*loadOnThreads)(const std::string&, Series&, const ParallelRead&);
  } readers[] = {{"flat", "1 2 3 4 5 6", files_internal::loadFlatFileOnThreads},
                 {"formatted", "6 1 2 3 4 5 6", files_internal::loadFormattedFileOnThreads}};
  const auto scanners = availableScanners();
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.name);
    writeFile(files_internal::seriesFilePath(reader.name), reader.content);
    const std::vector<std::size_t> before = countsOfEachScanner(rangesFilledBy);
    Series series;
    // Chunks of at most four bytes: three in each file, after the formatted file's count.
    printedBy([&] { reader.loadOnThreads(reader.name, series, inChunksOf(3, 4, 4)); });
    const std::vector<std::size_t> after = countsOfEachScanner(rangesFilledBy);
    EXPECT_EQ(series, (Series{1, 2, 3, 4, 5, 6}));
    for (std::size_t i = 0; i < scanners.size(); ++i) {
      EXPECT_EQ(after[i] - before[i], i == 0 ? 3U : 0U) << scanners[i].name << " scanner";
    }
  }
}

}  // namespace
