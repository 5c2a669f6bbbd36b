// The pages of a series' storage given back before it is freed: whatever shares the block's first
// or last page with it keeps its bytes, since the allocator may keep its own there.

// Windows has no pages to give back early: the blocks go back whole when they are freed.
#if !defined(_WIN32)

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/threads.h"
#include "gtest/gtest.h"

namespace {

TEST(GiveBackPages, LeavesTheBytesBeforeAndAfterTheBlockAlone) {
  if (usableProcessors() < 2) GTEST_SKIP() << "on one processor no page is given back early";
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Large enough to be given back on threads; mapped, but touched only near its ends.
  const std::size_t size = std::size_t{256} << 20;
  const std::size_t mapped = size + 4 * page;
  void* const mapping =
      mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  char* const region = static_cast<char*>(mapping);
  // The block begins and ends inside a page, with bytes of another owner before and after it.
  const std::size_t before = 100;
  const std::size_t after = 100;
  char* const block = region + page + before;
  const std::size_t blockSize = size + 2 * page - before - after;
  std::memset(region, 'b', page + before);
  std::memset(block, 'v', page);
  std::memset(block + blockSize - page, 'v', page);
  std::memset(block + blockSize, 'a', after + page);

  giveBackPages(block, blockSize);

  EXPECT_TRUE(std::all_of(region, block, [](char c) { return c == 'b'; }))
      << "a byte before the block changed";
  EXPECT_TRUE(std::all_of(block + blockSize, block + blockSize + after + page, [](char c) {
    return c == 'a';
  })) << "a byte after the block changed";
  munmap(mapping, mapped);
}

}  // namespace

#endif
