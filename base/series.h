#ifndef MONOTONIC_BASE_SERIES_H_
#define MONOTONIC_BASE_SERIES_H_

// The type of the series that every folder hands around.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/threads.h"

// std::allocator, except that an element made without a value is left as it is, and that a large
// block's pages are given back on several threads. A reader that
// sizes the series before it fills it would otherwise have one thread zero every page first, so
// that the threads which then write their own ranges would find those pages already touched, on
// that thread's memory node, at the cost of a pass over the whole series.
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

  // A large series' pages are given back on several threads first: one thread alone unmapping
  // them takes about a third of the time of a threaded read.
  void deallocate(T* storage, std::size_t count) noexcept {
    giveBackPages(storage, count * sizeof(T));
    std::allocator<T>::deallocate(storage, count);
  }
};

// The one series of a run. Fillers replace its whole content; the verdict only reads it. An
// element that a resize adds without a value is undefined until it is assigned.
using Series = std::vector<std::int32_t, UninitialisedAllocator<std::int32_t>>;

#endif  // MONOTONIC_BASE_SERIES_H_
