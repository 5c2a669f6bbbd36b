#ifndef MONOTONIC_VERDICT_OUTPUT_H_
#define MONOTONIC_VERDICT_OUTPUT_H_

// Failed writes to standard output. A write that fails leaves std::cout bad, and only errno says
// why, until the next call that fails overwrites it; so the reason is kept as soon as it can be
// seen, for the end of the run.

#include <iostream>

namespace internal {

// Keeps errno as the reason why std::cout failed, unless a reason is kept already. Only
// noteWriteFailure calls it, which tests the stream inline: it runs before every character that
// the dialogue reads, so while all is well it must cost no call.
void keepWriteError();

}  // namespace internal

// Keeps the reason of a failed write to std::cout. Call it right after a flush, and before any call
// that may change errno (reading a file or standard input, allocating) wherever output has been
// written since the last call: a write fails there, in a flush or when the stream's buffer fills.
inline void noteWriteFailure() {
  if (std::cout.bad()) internal::keepWriteError();
}

// The errno of the first write to std::cout that failed, or 0 while none has failed.
int writeError();

#endif  // MONOTONIC_VERDICT_OUTPUT_H_
