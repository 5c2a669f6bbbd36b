#ifndef MONOTONIC_VERDICT_SERIES_H_
#define MONOTONIC_VERDICT_SERIES_H_

// The type of the series that every folder hands around.

#include <cstdint>
#include <vector>

// The one series of a run. Fillers replace its whole content; the verdict only reads it.
using Series = std::vector<std::int32_t>;

#endif  // MONOTONIC_VERDICT_SERIES_H_
