// The program under a CPU quota of its cgroup, as a container with a share of the machine's CPUs
// runs it: it starts no more threads than the quota's CPUs keep busy. The threads are counted by
// a pids cgroup that refuses those beyond a bound and counts the refusals.

#include <sstream>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "tests/program.h"
#include "tests/support/cgroup.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

// How many tasks a pids cgroup has refused so far, from "max N" in its pids.events.
long refusals(const Cgroup& pids) {
  std::istringstream events(pids.read("pids.events"));
  std::string key;
  long count = -1;
  events >> key >> count;
  return key == "max" ? count : -1;
}

std::string risingLines(int count) {
  std::string text;
  for (int value = 0; value < count; ++value) text += std::to_string(value) + '\n';
  return text;
}

std::size_t processorsOfThisProcess() {
#if defined(__linux__)
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0)
    return static_cast<std::size_t>(CPU_COUNT(&mask));
#endif
  return std::thread::hardware_concurrency();
}

TEST(UnderACpuQuota, TheProgramStartsNoMoreThreadsThanItsCpus) {
  if (processorsOfThisProcess() < 3) GTEST_SKIP() << "the quota of 2 CPUs must be below the CPUs";
  if (programWritesCrLf) {
    GTEST_SKIP() << "wine's server and helpers would count against the bound on the processes";
  }
  Cgroup cpu("/sys/fs/cgroup/cpu");
  Cgroup pids("/sys/fs/cgroup/pids");
  cpu.set("cpu.cfs_period_us", "100000");
  cpu.set("cpu.cfs_quota_us", "200000");
  // The shell, timeout, the program and one thread of its own: 2 CPUs' worth.
  pids.set("pids.max", "4");
  for (const Cgroup* cgroup : {&cpu, &pids}) {
    if (!cgroup->failure().empty()) GTEST_SKIP() << cgroup->failure();
  }
  // Enough MiB for a thread each on every CPU there is.
  const std::vector<WorkingFile> files = {{"input/big.txt", risingLines(1'500'000)}};
  const std::string intoPids = "echo $$ > " + (pids.path() / "cgroup.procs").string() + " &&";
  const std::string intoCpu = "echo $$ > " + (cpu.path() / "tasks").string() + " &&";

  // Without the quota the same bound refuses threads: it would take a broken count to pass.
  long before = refusals(pids);
  const Outcome unbounded = runProgram(files, {"big"}, "", intoPids);
  ASSERT_EQ(unbounded.status, 0) << unbounded.errors;
  EXPECT_GT(refusals(pids), before) << "the pids cgroup saw no thread refused";

  before = refusals(pids);
  const Outcome quota = runProgram(files, {"big"}, "", intoPids + intoCpu);
  EXPECT_EQ(quota.status, 0) << quota.errors;
  EXPECT_EQ(quota.output, unbounded.output);
  EXPECT_EQ(refusals(pids), before) << "threads beyond the quota of 2 CPUs were started";
}

}  // namespace
