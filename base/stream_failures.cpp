// The reasons of the first write to standard output and the first read of standard input that
// failed, kept from the moment they show until the run ends and reports them.

#include "base/stream_failures.h"

#include <cerrno>

namespace {

int firstWriteError = 0;
int firstReadError = 0;

// A stream that failed without a reason still failed.
int reasonOrEio(int error) { return error != 0 ? error : EIO; }

}  // namespace

namespace base_internal {

void keepWriteError() {
  if (firstWriteError == 0) firstWriteError = reasonOrEio(errno);
}

}  // namespace base_internal

int writeError() { return firstWriteError; }

void noteReadFailure(int error) {
  if (firstReadError == 0) firstReadError = reasonOrEio(error);
}

int readError() { return firstReadError; }
