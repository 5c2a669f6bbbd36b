// The reason of the first write to standard output that failed, kept from the moment it shows
// until the run ends and reports it.

#include "verdict/output.h"

#include <cerrno>

namespace {

int firstWriteError = 0;

}  // namespace

namespace internal {

void keepWriteError() {
  if (firstWriteError != 0) return;
  // A write that failed without a reason is still a failed write.
  firstWriteError = errno != 0 ? errno : EIO;
}

}  // namespace internal

int writeError() { return firstWriteError; }
