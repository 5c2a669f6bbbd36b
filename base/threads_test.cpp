// Tests of the thread runner (every index once, on the caller where threads are refused, the
// first failure back after all have run) and of the processors that a process may use.

#include "base/threads.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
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

TEST(RunOnThreads, RunsEveryIndexOnce) {
  for (const bool startThreads : {true, false}) {
    for (const std::size_t count : {0, 1, 5}) {
      SCOPED_TRACE(testing::Message() << count << (startThreads ? " on threads" : " here"));
      std::vector<std::atomic<int>> runs(count + 1);
      runOnThreads(
          count, [&](std::size_t i) { ++runs.at(i); }, startThreads);
      for (std::size_t i = 0; i <= count; ++i) EXPECT_EQ(runs[i].load(), i < count ? 1 : 0) << i;
    }
  }
}

TEST(RunOnThreads, RunsEverythingOnTheCallerWithoutThreads) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn(5);
  runOnThreads(
      5, [&](std::size_t i) { ranOn[i] = std::this_thread::get_id(); }, false);
  for (const std::thread::id& id : ranOn) EXPECT_EQ(id, caller);
}

TEST(RunOnThreads, RunsTheFirstIndexOnTheCallerAndTheOthersOnThreads) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn(5);
  runOnThreads(5, [&](std::size_t i) { ranOn[i] = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn[0], caller);
  for (std::size_t i = 1; i < ranOn.size(); ++i) EXPECT_NE(ranOn[i], caller) << i;
}

// Set as the thread it belongs to ends, after the runner has kept that thread's failure.
struct ThreadEnd {
  std::atomic<bool>* ended = nullptr;
  ThreadEnd() = default;
  ThreadEnd(const ThreadEnd&) = delete;
  ThreadEnd& operator=(const ThreadEnd&) = delete;
  ~ThreadEnd() {
    if (ended != nullptr) ended->store(true);
  }
};

// Waits until `flag` is set, but not for ever: a thread that could not be started runs its index
// on the caller, after the others.
void awaitFlag(const std::atomic<bool>& flag) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!flag.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

TEST(RunOnThreads, RethrowsTheLowestIndexsFailureOnceAllHaveRun) {
  // Indices 1 and 3 fail; on threads, either may fail first, and a thread that has not failed
  // goes on after both.
  const struct {
    const char* name;
    bool startThreads;
    bool higherFailsFirst;
  } cases[] = {
      {"here", false, false},
      {"on threads, the lower failing first", true, false},
      {"on threads, the higher failing first", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::atomic<int>> runs(5);
    std::atomic<bool> firstFailed{false};
    std::atomic<bool> secondFailed{false};
    const std::size_t first = c.higherFailsFirst ? 3 : 1;
    const std::size_t second = c.higherFailsFirst ? 1 : 3;
    std::string failure;
    const std::thread::id caller = std::this_thread::get_id();
    try {
      runOnThreads(
          5,
          [&](std::size_t i) {
            ++runs[i];
            if (!c.startThreads) {
              if (i == 1 || i == 3) throw std::runtime_error(std::to_string(i));
              return;
            }
            thread_local ThreadEnd end;
            const bool ownThread = std::this_thread::get_id() != caller;
            if (i == first) {
              if (ownThread) end.ended = &firstFailed;
              throw std::runtime_error(std::to_string(i));
            }
            if (i == second) {
              awaitFlag(firstFailed);
              if (ownThread) end.ended = &secondFailed;
              throw std::runtime_error(std::to_string(i));
            }
            if (i == 4) awaitFlag(secondFailed);
          },
          c.startThreads);
    } catch (const std::runtime_error& error) {
      failure = error.what();
    }
    EXPECT_EQ(failure, "1");
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << i;
  }
}

TEST(RunOnThreads, RethrowsAFailureOnAThreadOfItsOwn) {
  std::vector<std::atomic<int>> runs(5);
  EXPECT_THROW(runOnThreads(5,
                            [&](std::size_t i) {
                              ++runs[i];
                              if (i == 4) throw std::system_error(std::error_code());
                            }),
               std::system_error);
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << i;
}

#if defined(__linux__)
// The affinity mask of the calling thread is the one asked, so a thread of the test's own may
// narrow it to the first three of its processors and read quotas from trees of its own.
TEST(UsableProcessors, IsTheAffinityMaskBoundedByTheCpuQuota) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  if (CPU_COUNT(&mask) < 3) GTEST_SKIP() << "three processors are needed, this process has fewer";
  cpu_set_t three;
  CPU_ZERO(&three);
  for (int cpu = 0, taken = 0; taken < 3; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) {
      CPU_SET(cpu, &three);
      ++taken;
    }
  }
  const std::filesystem::path root = makeScratchDirectory("processors");
  const std::filesystem::path cgroup = root / "sys/fs/cgroup/box";
  std::filesystem::create_directories(root / "proc/self");
  std::filesystem::create_directories(cgroup);
  writeFile(root / "proc/self/cgroup", "0::/box\n");
  writeFile(root / "proc/self/mountinfo", "30 25 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n");
  const struct {
    const char* quota;
    std::size_t expected;
  } cases[] = {
      {"max 100000\n", 3}, {"100000 100000\n", 1}, {"150000 100000\n", 2}, {"900000 100000\n", 3}};
  std::thread([&] {
    ASSERT_EQ(sched_setaffinity(0, sizeof three, &three), 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.quota);
      writeFile(cgroup / "cpu.max", c.quota);
      EXPECT_EQ(usableProcessors(root.string()), c.expected);
    }
  }).join();
  std::filesystem::remove_all(root);
}
#endif

}  // namespace
