// The kept reason of a failed read of standard input: the first one, and a failure without a
// reason is one still. The reason lasts as long as the process, so each case runs in a process of
// its own, which ends with the reason as its status.

#include "base/stream_failures.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

TEST(ReadFailureDeathTest, KeepsTheFirstReasonAndOneWithoutAReason) {
  const struct {
    const char* name;
    std::vector<int> reasons;
    int kept;
  } cases[] = {
      {"no failure", {}, 0},
      {"one with a reason", {EBADF}, EBADF},
      {"the first of two", {EISDIR, EBADF}, EISDIR},
      {"one without a reason", {0}, EIO},
      {"one without a reason, then one with", {0, EBADF}, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          for (const int reason : c.reasons) noteReadFailure(reason);
          std::_Exit(readError());
        },
        ::testing::ExitedWithCode(c.kept), "");
  }
}

}  // namespace
