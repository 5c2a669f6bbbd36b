#ifndef MONOTONIC_BASE_LIMITS_H_
#define MONOTONIC_BASE_LIMITS_H_

// What a container lets the process use of the machine: the CPUs of its cgroup's CPU quota and
// the memory that its cgroup's memory limit leaves it. Both are read from the cgroup files below
// `root`, which is "/" but where a test points them at a tree of its own. Where the files are
// not there (off Linux, or without cgroups) or cannot be made sense of, there is no limit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The CPUs that the tightest CPU quota of the process's cgroup and its ancestors gives, rounded
// up: a quota of 1.5 CPUs keeps two busy part of the time. None where there is no quota.
std::optional<std::size_t> cpuQuota(const std::string& root = "/") noexcept;

// The bytes that the process may still take before the tightest memory limit of its cgroup and
// its ancestors: the limit less the anonymous memory that the cgroup already holds, which the
// kernel cannot reclaim, unlike the page cache of the files it reads. None where there is no
// limit.
std::optional<std::uint64_t> memoryLeft(const std::string& root = "/") noexcept;

#endif  // MONOTONIC_BASE_LIMITS_H_
