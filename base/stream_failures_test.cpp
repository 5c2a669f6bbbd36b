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

// Notes `reasons` in turn and ends the process with the reason kept.
[[noreturn]] void exitWithTheReasonKept(const std::vector<int>& reasons) {
  for (const int reason : reasons) noteReadFailure(reason);
  std::_Exit(readError());
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): GoogleTest's death test macro.
void expectKept(const std::vector<int>& reasons, int kept) {
  EXPECT_EXIT(exitWithTheReasonKept(reasons), ::testing::ExitedWithCode(kept), "");
}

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
    expectKept(c.reasons, c.kept);
  }
}

}  // namespace
