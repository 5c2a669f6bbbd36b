#ifndef MONOTONIC_FILES_CATALOGUE_INTERNAL_H_
#define MONOTONIC_FILES_CATALOGUE_INTERNAL_H_

// The names of the built-in test cases, for isKnownTestcase and for the test that holds the
// test case message to them; other folders ask isKnownTestcase in "files/catalogue.h".

#include <array>
#include <string_view>

namespace internal {

inline constexpr std::array<std::string_view, 27> testcases = {"a1i",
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
                                                               "stress-test-1m-true"};

}  // namespace internal

#endif  // MONOTONIC_FILES_CATALOGUE_INTERNAL_H_
