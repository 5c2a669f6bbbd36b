#ifndef MONOTONIC_FILES_CATALOGUE_INTERNAL_H_
#define MONOTONIC_FILES_CATALOGUE_INTERNAL_H_

// The names of the built-in test cases, the one list that isKnownTestcase, the test case message
// and the tests that hold the data set and the documents to it are taken from; other folders ask
// isKnownTestcase in "files/catalogue.h".

#include <array>
#include <string_view>

namespace internal {

// In the order the test case message lists them.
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

}  // namespace internal

#endif  // MONOTONIC_FILES_CATALOGUE_INTERNAL_H_
