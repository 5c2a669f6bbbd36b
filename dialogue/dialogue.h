#ifndef MONOTONIC_DIALOGUE_DIALOGUE_H_
#define MONOTONIC_DIALOGUE_DIALOGUE_H_

// The menu dialogue, which the program runs when it is started without an argument.

#include "base/series.h"

// Runs the menu dialogue on std::cin and std::cout until the user leaves, or standard input ends
// or cannot be read, then writes "Goodbye!". Every series that the dialogue reads, from a file or
// from the keyboard, replaces the content of `series` and gets its verdict.
void runMainMenu(Series& series);

#endif  // MONOTONIC_DIALOGUE_DIALOGUE_H_
