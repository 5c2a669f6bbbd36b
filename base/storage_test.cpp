// The large series' storage: what it reads of the kernel's free blocks, and, on Linux, where it
// puts a large series and what the kernel backs it with.

#include <unistd.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "base/series.h"
#include "base/storage_internal.h"
#include "gtest/gtest.h"

namespace {

// Feeds hand-written lines to the parser, so the sums hold on any machine. The numbers after a
// zone's name are free blocks by order, from 0 up, and a block of order n + k counts as 2^k blocks
// of order n.
TEST(FreeBlocks, CountsTheBlocksOfTheOrderAndUpInEveryZoneButDMA) {
  // Its 1 block of order 9 and 3 of order 10 would count as 1 + 2 * 3 = 7 if the zone were not
  // left out.
  const std::string dma =
      "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1 "
      "     3 \n";
  const std::string dma32 =
      "Node 0, zone    DMA32      4      6      5      4      1      3      0      4      2      5 "
      "     9 \n";
  const std::string normal =
      "Node 0, zone   Normal  17322  12752  10005   8412   4902   3796   1843    554    173     52 "
      "    27 \n";
  const struct {
    const char* what;
    std::string text;
    unsigned order;
    std::size_t blocks;
  } cases[] = {
      {"nothing to read", "", 9, 0},
      {"the DMA zone alone", dma, 9, 0},
      {"a larger block counts as the blocks it holds", dma32, 9, 5 + 2 * 9},
      {"zones and nodes add up",
       dma + dma32 + normal + "Node 1, zone   Normal 0 0 0 0 0 0 0 0 0 1 0\n", 9,
       23 + 52 + 2 * 27 + 1},
      {"a lower order", normal, 8, 173 + 2 * 52 + 4 * 27},
      {"more orders than eleven", "Node 0, zone   Normal 1 1 1 1 1 1 1 1 1 1 1 2 3\n", 9,
       1 + 2 + 4 * 2 + 8 * 3},
      {"an order past the last", normal, 12, 0},
      {"the last line without its end", "Node 0, zone Movable 0 0 0 0 0 0 0 0 0 7", 9, 7},
      {"a line of no zone", "Node 0, 1 2 3 4 5 6 7 8 9 10 11\n", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base_internal::freeBlocksOfOrder(c.text, c.order), c.blocks) << c.what;
  }
}

#if defined(__linux__)

// The kernel's huge page size, or 0 where it has none.
std::size_t hugePageSize() {
  // Where the file cannot be opened, the extraction leaves size untouched, so it must start at 0.
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
  std::size_t size = 0;
  file >> size;
  return size;
}

// The line `key` of the mapping at `address` in /proc/self/smaps, without its key.
std::string smapsField(const void* address, const std::string& key) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream range(line);
    // Only a mapping's header line starts with two hexadecimal numbers joined by a dash. A key may
    // start with a hexadecimal digit too: AnonHugePages gives 0xA, then n where the dash should
    // be.
    if (range >> std::hex >> begin >> dash >> end && dash == '-') {
      // The end address is exclusive. The answer holds for the key lines that follow, until the
      // next header.
      inside = begin <= at && at < end;
    } else if (inside && line.rfind(key, 0) == 0) {
      return line.substr(key.size());
    }
  }
  return "";
}

TEST(LargeSeries, StartsOnAHugePagesBoundary) {
  const std::size_t hugePage = hugePageSize();
  if (hugePage == 0) GTEST_SKIP() << "the kernel has no huge pages";
  // The least size that allocateLargeBlock maps itself, one that ends within a page, so that the
  // tail is trimmed off a page's boundary, and a large one.
  for (const std::size_t bytes : {hugePage, 3 * hugePage + 4, 40 * hugePage}) {
    Series series;
    series.reserve(bytes / sizeof(Series::value_type));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(series.data()) % hugePage, 0U) << bytes;
  }
}

TEST(LargeSeries, IsBackedByHugePagesWhereTheKernelHasThemFree) {
#if defined(MONOTONIC_TEST_UNDER_QEMU)
  GTEST_SKIP() << "qemu-user passes no advice for huge pages on to the kernel";
#endif
  const std::size_t hugePage = hugePageSize();
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(enabled, modes);
  // The kernel puts the mode in force in brackets.
  if (hugePage == 0 || modes.find("[never]") != std::string::npos) {
    GTEST_SKIP() << "the kernel gives no huge pages";
  }
  constexpr std::size_t hugePages = 8;
  // Far more free blocks than the series asks for, so that other processes leave it enough.
  std::ifstream buddyInfo("/proc/buddyinfo");
  const std::string text{std::istreambuf_iterator<char>(buddyInfo), {}};
  // With huge pages of 2 MiB and pages of 4 KiB, 512 pages make a block, which is order 9.
  const auto order = static_cast<unsigned>(
      std::countr_zero(hugePage / static_cast<std::size_t>(sysconf(_SC_PAGESIZE))));
  // The storage asks for half of the free blocks at most, so 16 would just cover the 8 huge pages;
  // 64 leaves a margin.
  if (base_internal::freeBlocksOfOrder(text, order) < 8 * hugePages) {
    GTEST_SKIP() << "too few free blocks of a huge page's size";
  }
  // The values must be written, not just reserved: the kernel backs a page only once it is
  // touched.
  Series series(hugePages * hugePage / sizeof(Series::value_type), 1);
  // Any digit but 0 means that at least one huge page is there; a field of 0 kB has none.
  EXPECT_NE(smapsField(series.data(), "AnonHugePages:").find_first_of("123456789"),
            std::string::npos);
}

#endif

}  // namespace
