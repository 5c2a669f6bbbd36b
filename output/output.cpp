#include "output/output.h"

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
