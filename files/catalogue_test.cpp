#include "files/catalogue.h"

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

}  // namespace
