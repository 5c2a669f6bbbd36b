#ifndef MONOTONIC_VERDICT_VERDICT_H_
#define MONOTONIC_VERDICT_VERDICT_H_

// The increase test and the verdict report, which every way of reading a series ends with.

#include <cstdint>
#include <span>

#include "base/series.h"

// True when every element is strictly greater than the one before it; so also for a series of
// no element or of one.
bool isMonotonicallyIncreasing(const Series& series);
// The same of a part of a series, which a thread that read the part judges.
bool isMonotonicallyIncreasing(std::span<const std::int32_t> series);

// Writes the sentence for `increasing`, then an echo of `series`, to standard output.
void printVerdict(bool increasing, const Series& series);

#endif  // MONOTONIC_VERDICT_VERDICT_H_
