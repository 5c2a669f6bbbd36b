#ifndef MONOTONIC_FILES_FILES_INTERNAL_H_
#define MONOTONIC_FILES_FILES_INTERNAL_H_

// The path rule of the series files and the readers at a thread count of the tests' choosing,
// for files.cpp and its unit tests; other folders name a series and call the readers of
// "files/files.h".

#include <string>

#include "base/series.h"
#include "files/parallel.h"

namespace files_internal {

// loadFlatFile and loadFormattedFile, on the threads that `how` says whatever the file's size,
// kind and the processors, with a regular file; the tests reach the seams between chunks by this.
void loadFlatFileOnThreads(const std::string& name, Series& series, const ParallelRead& how);
void loadFormattedFileOnThreads(const std::string& name, Series& series, const ParallelRead& how);

// "input/" + name + ".txt", relative to the working directory; the name is taken verbatim.
std::string seriesFilePath(const std::string& name);

}  // namespace files_internal

#endif  // MONOTONIC_FILES_FILES_INTERNAL_H_
