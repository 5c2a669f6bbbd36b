#ifndef MONOTONIC_FILES_FILES_INTERNAL_H_
#define MONOTONIC_FILES_FILES_INTERNAL_H_

// The path rule of the series files, for the readers in files.cpp and their unit tests; other
// folders name a series and call the readers of "files/files.h".

#include <string>

namespace internal {

// "input/" + name + ".txt", relative to the working directory; the name is taken verbatim.
std::string seriesFilePath(const std::string& name);

}  // namespace internal

#endif  // MONOTONIC_FILES_FILES_INTERNAL_H_
