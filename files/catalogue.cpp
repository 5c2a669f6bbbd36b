// catalogue.cpp: whether a name is one of the built-in test cases.

#include "files/catalogue.h"

#include <algorithm>

#include "files/catalogue_internal.h"

bool isKnownTestcase(const std::string& name) {
  return std::find(internal::testcases.begin(), internal::testcases.end(), name) !=
         internal::testcases.end();
}
