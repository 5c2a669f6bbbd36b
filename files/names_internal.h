#ifndef MONOTONIC_FILES_NAMES_INTERNAL_H_
#define MONOTONIC_FILES_NAMES_INTERNAL_H_

// How a file's path is written in the lines that name it: a name is any bytes that the user could
// give, and one with a line break or a terminal's escape sequence must not forge a line of its
// own or command the terminal.

#include <string>
#include <string_view>

namespace files_internal {

// `path` with each control byte, 0x00 to 0x1F and 0x7F, written as \xHH in two lowercase hex
// digits, and every other byte as itself: a backslash too, and the bytes of 0x80 and up, which
// spell the letters of UTF-8 names. A path without a control byte comes back unchanged.
std::string printablePath(std::string_view path);

}  // namespace files_internal

#endif  // MONOTONIC_FILES_NAMES_INTERNAL_H_
