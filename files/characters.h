#ifndef MONOTONIC_FILES_CHARACTERS_H_
#define MONOTONIC_FILES_CHARACTERS_H_

// The two classes of characters that series files and keyboard answers are read by, the same
// in every locale. They take a stream's int_type as well as a char, so that end of file is
// neither.

// The six whitespace characters: blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr bool isDigit(int c) { return c >= '0' && c <= '9'; }

#endif  // MONOTONIC_FILES_CHARACTERS_H_
