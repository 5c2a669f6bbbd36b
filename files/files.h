#ifndef MONOTONIC_FILES_FILES_H_
#define MONOTONIC_FILES_FILES_H_

#include <string>

#include "verdict/series.h"

// "input/" + name + ".txt", relative to the working directory; the name is taken verbatim.
std::string seriesFilePath(const std::string& name);

// Reads every token of input/<name>.txt into `series` and prints the verdict. A file that cannot
// be opened, or is a directory, gets the not-found message and leaves `series` untouched.
void loadFlatFile(const std::string& name, Series& series);

// Like loadFlatFile for a file that starts with its element count. Elements that have no token
// of their own repeat the last token read, or are 0 when there is none; tokens past the count
// are never read.
void loadFormattedFile(const std::string& name, Series& series);

#endif  // MONOTONIC_FILES_FILES_H_
