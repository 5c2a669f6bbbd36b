#ifndef MONOTONIC_BASE_THREADS_H_
#define MONOTONIC_BASE_THREADS_H_

// The program's threads: how many processors the process may run on, how many threads a piece of
// work is shared among at most, and running pieces of work on threads of their own, where a
// thread that cannot be started only means fewer threads. The threaded file readers and the
// series' storage use them.

#include <cstddef>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// The processors of the process's affinity mask, so that taskset and a container's CPU set are
// obeyed, and no more than its cgroup's CPU quota gives, read below `root` (see cpuQuota): a
// thread beyond the quota only takes its turn from the others. At least 1.
std::size_t usableProcessors(const std::string& root = "/");

// The most threads that any work of the program runs on. Past this many, the copies from the page
// cache and the first touch of the series' pages, which the kernel serialises in part, take what
// more threads would win, and so does the unmapping of those pages.
inline constexpr std::size_t mostThreads = 16;

// Runs `work` on each index below `count`, each on a thread of its own but the first, which runs
// here, as do those that no thread could be started for (a thread takes a stack, which a limit on
// memory may refuse), or all of them where `startThreads` is false: so fewer threads give the
// same result. Rethrows the first failure, in the order of the indices, once every thread has
// ended.
template <typename Work>
void runOnThreads(std::size_t count, const Work& work, bool startThreads = true) {
  std::vector<std::exception_ptr> failures(count);
  const auto guarded = [&](std::size_t i) {
    try {
      work(i);
    } catch (...) {
      failures[i] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::size_t started = 1;
  try {
    if (startThreads && count > 1) threads.reserve(count - 1);
    for (; startThreads && started < count; ++started) threads.emplace_back(guarded, started);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  if (count != 0) guarded(0);
  for (std::size_t i = started; i < count; ++i) guarded(i);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// Gives the pages of the `size` bytes at `storage` back to the system on several threads, before
// the one call that frees them, which would otherwise unmap them all on one. Does nothing where
// that does not pay.
void giveBackPages(void* storage, std::size_t size) noexcept;

#endif  // MONOTONIC_BASE_THREADS_H_
