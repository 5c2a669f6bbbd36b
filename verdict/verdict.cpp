// verdict.cpp: the increase test, and the verdict report with its short echo of the series.

#include "verdict/verdict.h"

#include <algorithm>
#include <cstddef>
#include <iostream>

#include "verdict/verdict_internal.h"

namespace {

// Writes the elements from `first` up to, not including, `last`, separated by ", ".
void printElements(const Series& series, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i < last; ++i) {
    if (i != first) std::cout << ", ";
    std::cout << series[i];
  }
}

}  // namespace

bool isMonotonicallyIncreasing(const Series& series) {
  return isMonotonicallyIncreasing(std::span<const std::int32_t>(series));
}

bool isMonotonicallyIncreasing(std::span<const std::int32_t> series) {
  // Each chunk of neighbours is judged whole, with no exit inside it, so that the compiler can
  // compare many pairs at once; the pass still stops at the chunk of the first failing pair.
  // Neighbours are compared directly: a difference could overflow at the 32-bit bounds.
  constexpr std::size_t chunk = 64;
  const std::size_t size = series.size();
  for (std::size_t first = 0; first + 1 < size; first += chunk) {
    const std::size_t last = std::min(first + chunk, size - 1);
    int falls = 0;
    for (std::size_t i = first; i < last; ++i) {
      falls |= static_cast<int>(series[i] >= series[i + 1]);
    }
    if (falls != 0) return false;
  }
  return true;
}

void printVerdict(bool increasing, const Series& series) {
  std::cout << (increasing ? "Yes, the entire series is monotonically increasing."
                           : "No, the series is not monotonically increasing.");
  verdict_internal::printInputEcho(series);
}

void verdict_internal::printInputEcho(const Series& series) {
  constexpr std::size_t leading = 7;
  constexpr std::size_t trailing = 3;
  const std::size_t size = series.size();
  std::cout << " ( Your input was: [";
  // Eleven elements are still shown in full: leaving out a single one would save nothing.
  if (size <= leading + 1 + trailing) {
    printElements(series, 0, size);
  } else {
    printElements(series, 0, leading);
    std::cout << ", ... ";
    printElements(series, size - trailing, size);
  }
  std::cout << "] )\n\n";
}
