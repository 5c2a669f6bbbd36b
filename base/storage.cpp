// storage.cpp: a large series' storage, in a mapping of its own that starts on a huge page's
// boundary and asks for huge pages where the kernel has free ones to give.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <new>
#include <optional>

#include "base/limits.h"
#include "base/series.h"
#include "base/storage_internal.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace base_internal {

std::size_t freeBlocksOfOrder(std::string_view buddyInfo, unsigned order) {
  constexpr std::string_view zoneWord = "zone";
  std::size_t blocks = 0;
  while (!buddyInfo.empty()) {
    const std::size_t lineEnd = std::min(buddyInfo.find('\n'), buddyInfo.size());
    std::string_view line = buddyInfo.substr(0, lineEnd);
    buddyInfo.remove_prefix(std::min(lineEnd + 1, buddyInfo.size()));
    const std::size_t zone = line.find(zoneWord);
    if (zone == std::string_view::npos) continue;
    line.remove_prefix(zone + zoneWord.size());
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    const std::size_t nameEnd = std::min(line.find(' '), line.size());
    // The DMA zone is kept for the devices that need it: a user's page comes from it last.
    if (line.substr(0, nameEnd) == "DMA") continue;
    line.remove_prefix(nameEnd);
    for (unsigned blockOrder = 0;; ++blockOrder) {
      line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
      std::size_t count = 0;
      const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), count);
      if (error != std::errc{}) break;
      line.remove_prefix(static_cast<std::size_t>(end - line.data()));
      const unsigned above = blockOrder - order;
      if (blockOrder >= order && above < 32 && count <= (SIZE_MAX >> above)) {
        blocks += count << above;
      }
    }
  }
  return blocks;
}

// Only a large block reads the cgroup's files, once: a series takes a few such blocks in a run,
// as it regrows, while the small ones are many and would not be what runs past a limit. The
// block must leave room for what the read takes beside it, later: half a MiB for each thread
// that it may run on, for the block that it reads through and the pages of its stack and of its
// allocator's arena that it touches, 5.4 MB measured on 15 threads; a series that took the rest
// would have the run killed.
void refuseBeyondMemoryLeft(std::size_t size) {
  constexpr std::size_t large = std::size_t{2} << 20;
  constexpr std::uint64_t besideTheSeries = mostThreads * (std::uint64_t{1} << 19);
  if (size < large) return;
  const std::optional<std::uint64_t> left = memoryLeft();
  if (left && (*left < besideTheSeries || size > *left - besideTheSeries)) throw std::bad_alloc();
}

}  // namespace base_internal

#if defined(__linux__) && defined(MADV_HUGEPAGE)

namespace {

// The text of a small file of the kernel's, or nothing: into a buffer of the caller's, since the
// allocation that asks may be one that memory is too short for.
std::string_view readSmallFile(const char* path, char* buffer, std::size_t size) {
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return {};
  std::size_t given = 0;
  while (given < size) {
    const ssize_t received = read(descriptor, buffer + given, size - given);
    if (received <= 0) break;
    given += static_cast<std::size_t>(received);
  }
  close(descriptor);
  return {buffer, given};
}

// The size of a huge page, or 0 where the kernel has none to give.
std::size_t readHugePageSize() {
  char buffer[32];
  const std::string_view text =
      readSmallFile("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", buffer, sizeof buffer);
  std::size_t size = 0;
  std::from_chars(text.data(), text.data() + text.size(), size);
  return std::has_single_bit(size) ? size : 0;
}

std::size_t hugePageSize() {
  static const std::size_t size = readHugePageSize();
  return size;
}

// Where the kernel has no free block of a huge page's size left, a fault in a region marked for
// huge pages stops to compact memory, which costs more than the small pages' faults it saves
// (bench/README.md): so only as many huge pages are asked for as there are free blocks, and of
// those only half, since other processes take from them too. No file to read: none.
std::size_t hugePagesToAskFor(std::size_t hugePage) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  if (page == 0 || hugePage <= page) return 0;
  char buffer[16384];
  const std::string_view buddyInfo = readSmallFile("/proc/buddyinfo", buffer, sizeof buffer);
  return base_internal::freeBlocksOfOrder(
             buddyInfo, static_cast<unsigned>(std::countr_zero(hugePage / page))) /
         2;
}

// The blocks mapped here and not yet freed: a large block whose mapping was refused comes from
// the standard allocator, and goes back to it. A series regrows a block at a time and a run holds
// one series, so a few places suffice; past them, the standard allocator serves.
std::array<std::atomic<void*>, 16> mappedBlocks{};

}  // namespace

void* base_internal::allocateLargeBlock(std::size_t size) {
  // From one huge page up, the least that huge pages can back at all, and from which they win as
  // soon as the kernel has them free (bench/README.md).
  const std::size_t hugePage = hugePageSize();
  if (hugePage == 0 || size < hugePage || size > SIZE_MAX - hugePage) return nullptr;
  // With room to start on a huge page's boundary. Where the room is refused, the standard
  // allocator may still have the block, in memory of its own that it has kept, as it would have
  // had without huge pages.
  void* const mapped =
      mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (begin + hugePage - 1) / hugePage * hugePage;
  const std::uintptr_t end = (aligned + size + page - 1) / page * page;
  // NOLINTBEGIN(performance-no-int-to-ptr): the addresses are those of the mapping itself.
  if (aligned != begin) munmap(mapped, aligned - begin);
  if (begin + size + hugePage != end) {
    munmap(reinterpret_cast<void*>(end), begin + size + hugePage - end);
  }
  auto* const block = reinterpret_cast<void*>(aligned);
  // NOLINTEND(performance-no-int-to-ptr)
  auto* const place = std::find_if(mappedBlocks.begin(), mappedBlocks.end(), [&](auto& slot) {
    void* empty = nullptr;
    return slot.compare_exchange_strong(empty, block);
  });
  if (place == mappedBlocks.end()) {
    munmap(block, size);
    return nullptr;
  }
  // The series fills its storage from the start, so the huge pages go there.
  const std::size_t marked = std::min(size / hugePage, hugePagesToAskFor(hugePage)) * hugePage;
  if (marked != 0) madvise(block, marked, MADV_HUGEPAGE);
  return block;
}

bool base_internal::freeLargeBlock(void* block, std::size_t size) noexcept {
  if (block == nullptr) return false;
  for (std::atomic<void*>& slot : mappedBlocks) {
    void* mine = block;
    if (slot.compare_exchange_strong(mine, nullptr)) {
      munmap(block, size);
      return true;
    }
  }
  return false;
}

#else

void* base_internal::allocateLargeBlock(std::size_t /*size*/) { return nullptr; }

bool base_internal::freeLargeBlock(void* /*block*/, std::size_t /*size*/) noexcept { return false; }

#endif
