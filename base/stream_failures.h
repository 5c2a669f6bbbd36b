#ifndef MONOTONIC_BASE_STREAM_FAILURES_H_
#define MONOTONIC_BASE_STREAM_FAILURES_H_

// Failed writes to standard output and failed reads of standard input, kept until the end of the
// run, which reports them. A failed stream says only that it failed; errno says why, until the
// next call that fails overwrites it, so the reason is kept as soon as it can be seen.

#include <iostream>

namespace base_internal {

// Keeps errno as the reason why std::cout failed, unless a reason is kept already. Only
// noteWriteFailure calls it, which tests the stream inline: it runs before every character that
// the dialogue reads, so while all is well it must cost no call.
void keepWriteError();

}  // namespace base_internal

// Keeps the reason of a failed write to std::cout. Call it right after a flush, and before any call
// that may change errno (reading a file or standard input, allocating) wherever output has been
// written since the last call: a write fails there, in a flush or when the stream's buffer fills.
inline void noteWriteFailure() {
  if (std::cout.bad()) base_internal::keepWriteError();
}

// The errno of the first write to std::cout that failed, or 0 while none has failed.
int writeError();

// Keeps `error`, an errno value, as the reason why reading standard input failed, unless a reason
// is kept already; 0 stands for a failure without a reason. The end of input is no failure.
void noteReadFailure(int error);

// The errno of the first read of standard input that failed, or 0 while none has failed.
int readError();

#endif  // MONOTONIC_BASE_STREAM_FAILURES_H_
