#include "files/catalogue.h"

#include <string_view>
#include <vector>

#include "files/catalogue_internal.h"
#include "gtest/gtest.h"

namespace {

TEST(IsKnownTestcase, AcceptsExactlyTheCatalogueNames) {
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

TEST(TestcaseMessage, NamesEveryTestcaseOnce) {
  EXPECT_NE(testcaseMessage.find("or stress-test-1m-true)"), std::string_view::npos);
  EXPECT_EQ(testcaseMessage.find("stress-test-true"), testcaseMessage.rfind("stress-test-true"));
}

// The message lists the names as "(a, b, or c)".
std::vector<std::string_view> namesListedIn(std::string_view message) {
  const std::string_view opening = "Please enter a testcase! (";
  if (!message.starts_with(opening) || !message.ends_with(')')) return {};
  std::string_view list = message.substr(opening.size(), message.size() - opening.size() - 1);
  std::vector<std::string_view> names;
  for (std::size_t comma = list.find(", "); comma != std::string_view::npos;
       comma = list.find(", ")) {
    names.push_back(list.substr(0, comma));
    list.remove_prefix(comma + 2);
  }
  if (list.starts_with("or ")) list.remove_prefix(3);
  names.push_back(list);
  return names;
}

TEST(TestcaseMessage, ListsExactlyTheCatalogueInItsOrder) {
  EXPECT_EQ(namesListedIn(testcaseMessage),
            std::vector<std::string_view>(internal::testcases.begin(), internal::testcases.end()));
}

}  // namespace
