#include "verdict/verdict.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iostream>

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
  // Neighbours are compared directly: a difference could overflow at the 32-bit bounds.
  return std::adjacent_find(series.begin(), series.end(), std::greater_equal<>()) == series.end();
}

void printVerdict(bool increasing, const Series& series) {
  std::cout << (increasing ? "Yes, the entire series is monotonically increasing."
                           : "No, the series is not monotonically increasing.");
  printInputEcho(series);
}

void printInputEcho(const Series& series) {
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
