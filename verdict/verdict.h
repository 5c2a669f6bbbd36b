#ifndef MONOTONIC_VERDICT_VERDICT_H_
#define MONOTONIC_VERDICT_VERDICT_H_

#include <cstdint>
#include <vector>

// The one series of a run. Fillers replace its whole content; the verdict only reads it.
using Series = std::vector<std::int32_t>;

// True when every element is strictly greater than the one before it; so also for a series of
// no element or of one.
bool isMonotonicallyIncreasing(const Series& series);

// Writes the sentence for `increasing`, then the echo of `series`, to standard output.
void printVerdict(bool increasing, const Series& series);

// Writes " ( Your input was: [...] )" and an empty line. From twelve elements on only the first
// seven and the last three are shown, so the line stays short however long the series is.
void printInputEcho(const Series& series);

#endif  // MONOTONIC_VERDICT_VERDICT_H_
