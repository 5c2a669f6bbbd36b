#ifndef MONOTONIC_TESTS_SUPPORT_WORKING_DIRECTORY_H_
#define MONOTONIC_TESTS_SUPPORT_WORKING_DIRECTORY_H_

// The fixture of unit tests that read series files as the program does: each test runs in a
// fresh scratch directory with an input/ folder, which is removed afterwards, also when the test
// fails.

#include <filesystem>

#include "gtest/gtest.h"
#include "tests/support/scratch.h"

class InScratchWorkingDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = makeScratchDirectory("files");
    original_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
    std::filesystem::create_directory("input");
  }

  void TearDown() override {
    std::filesystem::current_path(original_);
    std::filesystem::remove_all(directory_);
  }

 private:
  std::filesystem::path directory_;
  std::filesystem::path original_;
};

#endif  // MONOTONIC_TESTS_SUPPORT_WORKING_DIRECTORY_H_
