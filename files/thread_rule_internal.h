#ifndef MONOTONIC_FILES_THREAD_RULE_INTERNAL_H_
#define MONOTONIC_FILES_THREAD_RULE_INTERNAL_H_

// The rule of how many threads read a file, for files.cpp and its unit tests: a function of the
// file alone and of the processors, so that a table can hold it to its edges.

#include <cstddef>
#include <cstdint>

namespace files_internal {

// How many threads read `bytes` of a file on `processors`: one for anything but a regular file (a
// pipe or a terminal is read once, as it comes), one on fewer than three processors, and one where
// the file is too small for that many processors to win back the threads' start and the second
// pass over it; else one a MiB, up to the processors and mostThreads. Never fewer threads for
// more processors.
std::size_t threadsToRead(bool regular, std::uint64_t bytes, std::size_t processors);

}  // namespace files_internal

#endif  // MONOTONIC_FILES_THREAD_RULE_INTERNAL_H_
