// The catalogue of test cases: which words name one, and the message that lists them.

#include "files/catalogue.h"

#include <set>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/texts.h"

namespace {

// The first test runs a table of accepted and rejected words through isKnownTestcase; the second
// checks the list behind it, then compares that list with the names read back out of
// testcaseMessage.
TEST(IsKnownTestcase, AcceptsExactlyTheCatalogueNames) {
  // Rejected rows lie close to real names, so matching that ignored case ("A1I"), took prefixes
  // ("a1") or trimmed blanks ("a2 ") would fail.
  const struct {
    const char* name;
    bool expected;
  } cases[] = {
      {"a1i", true},
      {"a1ii", true},
      {"a2", true},
      {"a10", true},
      {"b5", true},
      {"d1", true},
      {"d7", true},
      {"stress-test-false", true},
      {"stress-test-true", true},
      {"stress-test-1m-false", true},
      {"stress-test-1m-true", true},
      {"A1I", false},
      {"a1", false},
      {"a11", false},
      {"b6", false},
      {"c1", false},
      {"d8", false},
      {"stress-test", false},
      {"1", false},
      {"", false},
      {" a2", false},
      {"a2 ", false},
      {"a2.txt", false},
      {"stress-test-1m-true\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isKnownTestcase(c.name), c.expected);
  }
}

// The names become file paths and one error text, so each must be unique and plain.
TEST(Testcases, AreUniquePlainNamesThatTheMessageListsInTheirOrder) {
  const std::set<std::string_view> distinct(testcases.begin(), testcases.end());
  EXPECT_EQ(distinct.size(), testcases.size()) << "a name is in the catalogue twice";
  for (const std::string_view name : testcases) {
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), name.npos) << name;
  }
  EXPECT_EQ(texts::testcasesListedIn(testcaseMessage()),
            std::vector<std::string_view>(testcases.begin(), testcases.end()));
}

}  // namespace
