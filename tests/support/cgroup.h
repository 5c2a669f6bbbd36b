#ifndef MONOTONIC_TESTS_SUPPORT_CGROUP_H_
#define MONOTONIC_TESTS_SUPPORT_CGROUP_H_

// A real cgroup of a test's own, for tests that hold the program to the limits of a container.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

// A version 1 cgroup below the hierarchy mounted at `hierarchy`, such as /sys/fs/cgroup/cpu,
// removed at the end once its tasks are gone; `failure` says why there is none where the machine
// does not let the test make it (not root, no such hierarchy, cgroup version 2 alone), so that
// the test can skip with that reason.
struct Cgroup {
  explicit Cgroup(const std::filesystem::path& hierarchy) {
    std::random_device seed;
    path = hierarchy / ("monotonic-test-" + std::to_string(seed()));
    if (!std::filesystem::is_directory(hierarchy)) {
      failure = "no cgroup hierarchy at " + hierarchy.string();
    } else if (std::error_code error; !std::filesystem::create_directory(path, error)) {
      failure = "cannot make the cgroup " + path.string() + ": " + error.message();
    }
  }
  Cgroup(const Cgroup&) = delete;
  Cgroup& operator=(const Cgroup&) = delete;
  ~Cgroup() {
    std::error_code ignored;
    if (failure.empty()) std::filesystem::remove(path, ignored);
  }

  // Writes `value` to the cgroup's file `name`, or notes why it could not.
  void set(const std::string& name, const std::string& value) {
    if (!failure.empty()) return;
    std::ofstream file(path / name);
    file << value << '\n';
    if (!file.flush()) failure = "cannot write " + (path / name).string();
  }
  std::string read(const std::string& name) const {
    std::ifstream file(path / name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::filesystem::path path;
  std::string failure;
};

#endif  // MONOTONIC_TESTS_SUPPORT_CGROUP_H_
