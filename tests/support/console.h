#ifndef MONOTONIC_TESTS_SUPPORT_CONSOLE_H_
#define MONOTONIC_TESTS_SUPPORT_CONSOLE_H_

// Capturing what a piece of the program writes to standard output.

#include <iostream>
#include <sstream>
#include <string>
#include <utility>

// What `action` writes to std::cout, which writes where it did before afterwards.
template <typename Action>
std::string printedBy(Action action) {
  std::ostringstream output;
  std::streambuf* const original = std::cout.rdbuf(output.rdbuf());
  action();
  std::cout.rdbuf(original);
  return std::move(output).str();
}

#endif  // MONOTONIC_TESTS_SUPPORT_CONSOLE_H_
