#ifndef MONOTONIC_FILES_FILES_H_
#define MONOTONIC_FILES_FILES_H_

// The two readers of series files, which print what they read and the verdict.

#include <string>

#include "base/series.h"

// Reads every token of input/<name>.txt, the name taken verbatim, into `series` and prints the
// verdict. A file that cannot be opened, or is a directory, gets the not-found message and
// leaves `series` untouched.
void loadFlatFile(const std::string& name, Series& series);

// Like loadFlatFile for a file that starts with its element count. Elements that have no token
// of their own repeat the last token read, or are 0 when there is none; tokens past the count
// are never read.
void loadFormattedFile(const std::string& name, Series& series);

#endif  // MONOTONIC_FILES_FILES_H_
