// Tests of the rule that picks how many threads read a file: its edges for each count of
// processors, and what it promises the reader that asks it.

#include <cstddef>
#include <cstdint>

#include "files/thread_rule_internal.h"
#include "gtest/gtest.h"

namespace {

using files_internal::threadsToRead;

constexpr std::uint64_t mib = std::uint64_t{1} << 20;

TEST(ThreadsToRead, GivesThreadsOnlyWhereTheyWin) {
  const struct {
    const char* name;
    bool regular;
    std::uint64_t bytes;
    std::size_t processors;
    std::size_t expected;
  } cases[] = {
      {"a FIFO of any size", false, 1000 * mib, 15, 1},
      {"an empty file", true, 0, 15, 1},
      {"one CPU", true, 1000 * mib, 1, 1},
      {"no CPU said", true, 1000 * mib, 0, 1},
      {"just below the threshold of four", true, 4 * mib - 1, 15, 1},
      {"at the threshold of four", true, 4 * mib, 15, 4},
      {"one thread a MiB", true, 7 * mib - 1, 15, 6},
      {"as many threads as CPUs", true, 40 * mib, 15, 15},
      {"four CPUs at their threshold", true, 4 * mib, 4, 4},
      {"four CPUs below it", true, 4 * mib - 1, 4, 1},
      {"three CPUs below their threshold", true, 256 * mib - 1, 3, 1},
      {"three CPUs at it", true, 256 * mib, 3, 3},
      {"two CPUs at 10^8 values", true, 1100 * mib, 2, 1},
      {"two CPUs and the largest file", true, UINT64_MAX, 2, 1},
      {"the cap", true, 1000 * mib, 64, 16},
      {"the cap, at one thread a MiB", true, 20 * mib, 64, 16},
      {"fewer MiB than the cap", true, 10 * mib, 64, 10},
      {"the largest file", true, UINT64_MAX, SIZE_MAX, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(threadsToRead(c.regular, c.bytes, c.processors), c.expected);
  }
}

// The reader asks the processors, which reads the cgroup's files, only where the most processors
// would read the file on threads; that holds as long as more processors never get fewer threads.
TEST(ThreadsToRead, NeverGivesFewerThreadsToMoreProcessors) {
  for (const std::uint64_t bytes :
       {std::uint64_t{0}, 4 * mib - 1, 4 * mib, 5 * mib, 256 * mib - 1, 256 * mib, UINT64_MAX}) {
    for (std::size_t processors = 1; processors < 40; ++processors) {
      SCOPED_TRACE(testing::Message() << bytes << " bytes on " << processors << " processors");
      EXPECT_LE(threadsToRead(true, bytes, processors), threadsToRead(true, bytes, processors + 1));
      EXPECT_LE(threadsToRead(true, bytes, processors), processors);
    }
  }
}

}  // namespace
