// threads.cpp: the processors that the process may run on, and the series' pages given back on
// several threads.

#include "base/threads.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

#include "base/limits.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#endif
#endif

namespace {

std::size_t affinityProcessors() {
#if defined(_WIN32)
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process)));
  }
#elif defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return std::max(static_cast<std::size_t>(CPU_COUNT(&set)), std::size_t{1});
  }
#endif
  return std::max(std::thread::hardware_concurrency(), 1U);
}

}  // namespace

std::size_t usableProcessors(const std::string& root) {
  const std::size_t affinity = affinityProcessors();
  return std::min(affinity, cpuQuota(root).value_or(affinity));
}

void giveBackPages(void* storage, std::size_t size) noexcept {
#if defined(MADV_DONTNEED) && !defined(_WIN32)
  // Below this, one thread unmaps the pages faster than threads start; each thread gets as much.
  constexpr std::size_t leastShare = std::size_t{32} << 20;
  if (size < 2 * leastShare) return;
  const std::size_t threads = std::min({usableProcessors(), mostThreads, size / leastShare});
  if (threads < 2) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // Whole pages only: the first and the last may hold the allocator's own bookkeeping.
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(storage) + page - 1) / page * page;
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(storage) + size) / page * page;
  if (last <= first) return;
  const std::uintptr_t pages = (last - first) / page;
  try {
    runOnThreads(threads, [&](std::size_t i) {
      const std::uintptr_t begin = first + pages * i / threads * page;
      const std::uintptr_t end = first + pages * (i + 1) / threads * page;
      // NOLINTNEXTLINE(performance-no-int-to-ptr): the pages are those of the storage itself.
      madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    });
  } catch (...) {
    // The pages are freed whole in any case; giving them back first only makes that quicker.
  }
#else
  (void)storage;
  (void)size;
#endif
}
