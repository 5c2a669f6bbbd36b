// catalogue.cpp: whether a name is one of the built-in test cases, and the message that names
// them all.

#include "files/catalogue.h"

#include <algorithm>
#include <span>
#include <string_view>

bool isKnownTestcase(const std::string& name) {
  return std::find(testcases.begin(), testcases.end(), name) != testcases.end();
}

std::string testcaseMessage() {
  std::string message = "Please enter a testcase! (";
  const std::span<const std::string_view> names = testcases;
  for (const std::string_view name : names.first(names.size() - 1)) message.append(name) += ", ";
  return message.append("or ").append(names.back()) += ')';
}
