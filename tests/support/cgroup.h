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
class Cgroup {
 public:
  explicit Cgroup(const std::filesystem::path& hierarchy)
      : path_(hierarchy / ("monotonic-test-" + std::to_string(std::random_device()()))) {
    if (!std::filesystem::is_directory(hierarchy)) {
      failure_ = "no cgroup hierarchy at " + hierarchy.string();
    } else if (std::error_code error; !std::filesystem::create_directory(path_, error)) {
      failure_ = "cannot make the cgroup " + path_.string() + ": " + error.message();
    }
  }
  Cgroup(const Cgroup&) = delete;
  Cgroup& operator=(const Cgroup&) = delete;
  ~Cgroup() {
    std::error_code ignored;
    if (failure_.empty()) std::filesystem::remove(path_, ignored);
  }

  // Writes `value` to the cgroup's file `name`, or notes why it could not.
  void set(const std::string& name, const std::string& value) {
    if (!failure_.empty()) return;
    std::ofstream file(path_ / name);
    file << value << '\n';
    if (!file.flush()) failure_ = "cannot write " + (path_ / name).string();
  }
  [[nodiscard]] std::string read(const std::string& name) const {
    std::ifstream file(path_ / name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Empty where the cgroup is there, with every value set.
  [[nodiscard]] const std::string& failure() const { return failure_; }

 private:
  std::filesystem::path path_;
  std::string failure_;
};

#endif  // MONOTONIC_TESTS_SUPPORT_CGROUP_H_
