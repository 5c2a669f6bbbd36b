#ifndef MONOTONIC_BASE_SERIES_H_
#define MONOTONIC_BASE_SERIES_H_

// The type of the series that every folder hands around.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/threads.h"

namespace base_internal {

// Refuses, with std::bad_alloc, a block of `size` bytes that is large and more than the memory
// limit of the process's cgroup leaves it (memoryLeft). The kernel would map such a block all the
// same, and kill the process once the pages touched went past the limit: refused here, it ends
// as a block refused under a limit on the address space does, in the reader's message.
void refuseBeyondMemoryLeft(std::size_t size);

// A block of `size` bytes in a mapping of its own, on a huge page's boundary and with huge pages
// asked for where the kernel has them free; null where the block is too small for that, the
// system has no such mapping or the mapping is refused, and the standard allocator serves it.
void* allocateLargeBlock(std::size_t size);

// Frees a block that allocateLargeBlock gave for this `size`; false, doing nothing, for a size
// that it leaves to the standard allocator.
bool freeLargeBlock(void* block, std::size_t size) noexcept;

}  // namespace base_internal

// std::allocator, except in four ways. An element made without a value is left as it is: a
// reader that sizes the series before it fills it would otherwise have one thread zero every page
// first, so that the threads which then write their own ranges would find those pages already
// touched, on that thread's memory node, at the cost of a pass over the whole series. A large
// block is mapped on its own, with huge pages where the kernel has them free: a fault, and a page
// table entry, for 512 small pages, which take a tenth to a fifth off the time of reading a
// large file (bench/README.md). A large block is refused where a cgroup's memory limit has no
// room for it, as a limit on the address space refuses it. And a large block's pages are given
// back on several threads.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  UninitialisedAllocator() = default;
  template <typename U>
  explicit UninitialisedAllocator(const UninitialisedAllocator<U>& /*other*/) noexcept {}

  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Arguments>
  void construct(U* place, Arguments&&... arguments) {
    ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
  }

  T* allocate(std::size_t count) {
    if (count <= std::numeric_limits<std::size_t>::max() / sizeof(T)) {
      base_internal::refuseBeyondMemoryLeft(count * sizeof(T));
      if (void* block = base_internal::allocateLargeBlock(count * sizeof(T))) {
        return static_cast<T*>(block);
      }
    }
    return std::allocator<T>::allocate(count);
  }

  // A large series' pages are given back on several threads first: one thread alone unmapping
  // them takes about a third of the time of a threaded read.
  void deallocate(T* storage, std::size_t count) noexcept {
    giveBackPages(storage, count * sizeof(T));
    if (!base_internal::freeLargeBlock(storage, count * sizeof(T))) {
      std::allocator<T>::deallocate(storage, count);
    }
  }
};

// The one series of a run. Fillers replace its whole content; the verdict only reads it. An
// element that a resize adds without a value is undefined until it is assigned.
using Series = std::vector<std::int32_t, UninitialisedAllocator<std::int32_t>>;

#endif  // MONOTONIC_BASE_SERIES_H_
