#ifndef MONOTONIC_VERDICT_VERDICT_INTERNAL_H_
#define MONOTONIC_VERDICT_VERDICT_INTERNAL_H_

// The pieces of the verdict report that its unit tests reach. Other folders include
// "verdict/verdict.h" instead.

#include "base/series.h"

namespace verdict_internal {

// Writes " ( Your input was: [...] )" and an empty line. From twelve elements on only the first
// seven and the last three are shown, so the line stays short however long the series is.
void printInputEcho(const Series& series);

}  // namespace verdict_internal

#endif  // MONOTONIC_VERDICT_VERDICT_INTERNAL_H_
