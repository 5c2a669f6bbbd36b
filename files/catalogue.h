#ifndef MONOTONIC_FILES_CATALOGUE_H_
#define MONOTONIC_FILES_CATALOGUE_H_

// The built-in test cases that the file menu offers by name, and the prompt and message that
// ask for one.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The names of the built-in test cases: the one list that isKnownTestcase, the test case message
// and the tests that hold the data set and the documents to it are taken from, in the order that
// the message lists them.
inline constexpr auto testcases = std::to_array<std::string_view>({
    "a1i",
    "a1ii",
    "a2",
    "a3",
    "a4",
    "a5",
    "a6",
    "a7",
    "a8",
    "a9",
    "a10",
    "b1",
    "b2",
    "b3",
    "b4",
    "b5",
    "d1",
    "d2",
    "d3",
    "d4",
    "d5",
    "d6",
    "d7",
    "stress-test-false",
    "stress-test-true",
    "stress-test-1m-false",
    "stress-test-1m-true",
});

// The length of the longest name: an answer longer than this names no test case, whatever its
// bytes, so the prompt need not keep all of it to reject it.
inline constexpr std::size_t longestTestcase =
    std::ranges::max(testcases, {}, [](std::string_view name) { return name.size(); }).size();

inline constexpr std::string_view testcasePrompt = "Select testcase: ";

// The error text of the test case prompt, which names every test case in the catalogue's order:
// "Please enter a testcase! (a1i, a1ii, ..., stress-test-1m-false, or stress-test-1m-true)".
std::string testcaseMessage();

// True exactly for the names of the built-in test cases, compared byte for byte.
bool isKnownTestcase(const std::string& name);

#endif  // MONOTONIC_FILES_CATALOGUE_H_
