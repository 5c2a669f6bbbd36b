// Tests of the thread runner (every index once, on the caller where threads are refused, the
// first failure back after all have run) and of the processors that a process may use.

#include "base/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/scratch.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

// How many times each index ran.
std::vector<int> runsOf(const std::vector<std::atomic<int>>& runs) {
  std::vector<int> counts(runs.size());
  std::transform(runs.begin(), runs.end(), counts.begin(),
                 [](const std::atomic<int>& count) { return count.load(); });
  return counts;
}

TEST(RunOnThreads, RunsEveryIndexOnce) {
  for (const bool startThreads : {true, false}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
      SCOPED_TRACE(testing::Message() << count << (startThreads ? " on threads" : " here"));
      // One more than the count, to see that no index past it runs.
      std::vector<std::atomic<int>> runs(count + 1);
      runOnThreads(
          count, [&](std::size_t i) { ++runs.at(i); }, startThreads);
      std::vector<int> once(count, 1);
      once.push_back(0);
      EXPECT_EQ(runsOf(runs), once);
    }
  }
}

TEST(RunOnThreads, RunsEverythingOnTheCallerWithoutThreads) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn(5);
  runOnThreads(
      5, [&](std::size_t i) { ranOn[i] = std::this_thread::get_id(); }, false);
  EXPECT_EQ(ranOn, std::vector<std::thread::id>(5, caller));
}

TEST(RunOnThreads, RunsTheFirstIndexOnTheCallerAndTheOthersOnThreads) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn(5);
  runOnThreads(5, [&](std::size_t i) { ranOn[i] = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn[0], caller);
  EXPECT_EQ(std::count(ranOn.begin(), ranOn.end(), caller), 1);
}

// Sets its flag as the thread it belongs to ends, after the runner has kept that thread's
// failure.
class ThreadEnd {
 public:
  ThreadEnd() = default;
  ThreadEnd(const ThreadEnd&) = delete;
  ThreadEnd& operator=(const ThreadEnd&) = delete;
  ~ThreadEnd() {
    if (ended_ != nullptr) ended_->store(true);
  }
  void signal(std::atomic<bool>& ended) { ended_ = &ended; }

 private:
  std::atomic<bool>* ended_ = nullptr;
};

// Waits until `flag` is set, but not for ever: a thread that could not be started runs its index
// on the caller, after the others.
void awaitFlag(const std::atomic<bool>& flag) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!flag.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

// What runOnThreads throws when indices 1 and 3 of 5 fail, `first` of them first where they run
// on threads, each counted in `runs`; index 4 goes on only after both failed.
std::string failureOf(bool startThreads, std::size_t first, std::vector<std::atomic<int>>& runs) {
  const std::size_t second = first == 1 ? 3 : 1;
  std::atomic<bool> firstFailed{false};
  std::atomic<bool> secondFailed{false};
  const std::thread::id caller = std::this_thread::get_id();
  const auto work = [&](std::size_t i) {
    ++runs[i];
    if (!startThreads) {
      if (i == 1 || i == 3) throw std::runtime_error(std::to_string(i));
      return;
    }
    thread_local ThreadEnd end;
    if (i == second) awaitFlag(firstFailed);
    if ((i == first || i == second) && std::this_thread::get_id() != caller) {
      end.signal(i == first ? firstFailed : secondFailed);
    }
    if (i == first || i == second) throw std::runtime_error(std::to_string(i));
    if (i == 4) awaitFlag(secondFailed);
  };
  try {
    runOnThreads(5, work, startThreads);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "nothing";
}

TEST(RunOnThreads, RethrowsTheLowestIndexsFailureOnceAllHaveRun) {
  const struct {
    const char* name;
    bool startThreads;
    std::size_t first;
  } cases[] = {
      {"here", false, 1},
      {"on threads, the lower failing first", true, 1},
      {"on threads, the higher failing first", true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::atomic<int>> runs(5);
    EXPECT_EQ(failureOf(c.startThreads, c.first, runs), "1");
    EXPECT_EQ(runsOf(runs), std::vector<int>(5, 1));
  }
}

TEST(RunOnThreads, RethrowsAFailureOnAThreadOfItsOwn) {
  std::vector<std::atomic<int>> runs(5);
  const auto work = [&](std::size_t i) {
    ++runs[i];
    if (i == 4) throw std::system_error(std::error_code());
  };
  bool thrown = false;
  try {
    runOnThreads(5, work);
  } catch (const std::system_error&) {
    thrown = true;
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(runsOf(runs), std::vector<int>(5, 1));
}

#if defined(__linux__)
// The first three processors of the process's affinity mask, or none where it has fewer.
std::optional<cpu_set_t> firstThreeProcessors() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0 || CPU_COUNT(&mask) < 3) return std::nullopt;
  cpu_set_t three;
  CPU_ZERO(&three);
  for (int cpu = 0; CPU_COUNT(&three) < 3; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) CPU_SET(cpu, &three);
  }
  return three;
}

// A tree of cgroup files below a scratch directory whose cgroup has the CPU quota `quota`.
std::filesystem::path treeWithQuota(const std::string& quota) {
  std::filesystem::path root = makeScratchDirectory("processors");
  std::filesystem::create_directories(root / "proc/self");
  std::filesystem::create_directories(root / "sys/fs/cgroup/box");
  writeFile(root / "proc/self/cgroup", "0::/box\n");
  writeFile(root / "proc/self/mountinfo", "30 25 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n");
  writeFile(root / "sys/fs/cgroup/box/cpu.max", quota);
  return root;
}

// The affinity mask of the calling thread is the one asked, so a thread of the test's own may
// narrow it to three processors and read quotas from trees of its own.
TEST(UsableProcessors, IsTheAffinityMaskBoundedByTheCpuQuota) {
  const std::optional<cpu_set_t> three = firstThreeProcessors();
  if (!three) GTEST_SKIP() << "three processors are needed, this process has fewer";
  const struct {
    const char* quota;
    std::size_t expected;
  } cases[] = {
      {"max 100000\n", 3}, {"100000 100000\n", 1}, {"150000 100000\n", 2}, {"900000 100000\n", 3}};
  std::thread([&] {
    ASSERT_EQ(sched_setaffinity(0, sizeof *three, &*three), 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.quota);
      const std::filesystem::path root = treeWithQuota(c.quota);
      EXPECT_EQ(usableProcessors(root.string()), c.expected);
      std::filesystem::remove_all(root);
    }
  }).join();
}
#endif

}  // namespace
