// thread_rule.cpp: where reading a file on threads pays, as bench/run --sizes measured it.

#include <algorithm>

#include "base/threads.h"
#include "files/thread_rule_internal.h"

namespace files_internal {

namespace {

// Each thread gets at least this much of the file.
constexpr std::uint64_t leastChunk = std::uint64_t{1} << 20;

// The smallest file that `processors` threads read faster than one. The threaded reader passes
// over the file twice, counting first, and the kernel serialises part of the first touch of the
// series' pages: three threads need a large file to win that back, four or more beat one from a
// few MiB on. Two never did, up to 10^8 values.
std::uint64_t leastBytesForThreads(std::size_t processors) {
  if (processors == 3) return std::uint64_t{256} << 20;
  return std::uint64_t{4} << 20;
}

}  // namespace

std::size_t threadsToRead(bool regular, std::uint64_t bytes, std::size_t processors) {
  if (!regular || processors < 3 || bytes < leastBytesForThreads(processors)) return 1;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>({processors, mostThreads, bytes / leastChunk}));
}

}  // namespace files_internal
