#ifndef MONOTONIC_FILES_CATALOGUE_H_
#define MONOTONIC_FILES_CATALOGUE_H_

// The built-in test cases that the file menu offers by name, and the prompt and message that
// ask for one.

#include <string>
#include <string_view>

inline constexpr std::string_view testcasePrompt = "Select testcase: ";

// The error text of the test case prompt, which names every test case in the catalogue's order:
// "Please enter a testcase! (a1i, a1ii, ..., stress-test-1m-false, or stress-test-1m-true)".
std::string testcaseMessage();

// True exactly for the names of the built-in test cases, compared byte for byte.
bool isKnownTestcase(const std::string& name);

#endif  // MONOTONIC_FILES_CATALOGUE_H_
