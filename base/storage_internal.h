#ifndef MONOTONIC_BASE_STORAGE_INTERNAL_H_
#define MONOTONIC_BASE_STORAGE_INTERNAL_H_

// What the large series' storage reads of the kernel's free memory, for its tests.

#include <cstddef>
#include <string_view>

namespace base_internal {

// The free blocks of 2^`order` pages or more that `buddyInfo`, the text of /proc/buddyinfo,
// lists, counted in blocks of 2^`order` pages, over every node and every zone but DMA.
std::size_t freeBlocksOfOrder(std::string_view buddyInfo, unsigned order);

}  // namespace base_internal

#endif  // MONOTONIC_BASE_STORAGE_INTERNAL_H_
