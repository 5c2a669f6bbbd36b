#include "files/files.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "tests/scratch.h"

namespace {

// Runs each test in a fresh working directory with an input/ folder, and captures std::cout.
class SeriesFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = makeScratchDirectory("files");
    original_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
    std::filesystem::create_directory("input");
    coutBuffer_ = std::cout.rdbuf(output_.rdbuf());
  }

  void TearDown() override {
    std::cout.rdbuf(coutBuffer_);
    std::filesystem::current_path(original_);
    std::filesystem::remove_all(directory_);
  }

  static void write(const std::string& name, const std::string& content) {
    std::ofstream(seriesFilePath(name), std::ios::binary) << content;
  }

  // Everything written to std::cout since the last call.
  std::string output() {
    std::string text = output_.str();
    output_.str("");
    return text;
  }

  Series series_;

 private:
  std::filesystem::path directory_;
  std::filesystem::path original_;
  std::ostringstream output_;
  std::streambuf* coutBuffer_ = nullptr;
};

const std::string yes = "Yes, the entire series is monotonically increasing. ( Your input was: ";
const std::string no = "No, the series is not monotonically increasing. ( Your input was: ";

TEST(SeriesFilePath, PutsTheNameVerbatimBetweenFolderAndExtension) {
  EXPECT_EQ(seriesFilePath("a2"), "input/a2.txt");
  EXPECT_EQ(seriesFilePath("a2.txt"), "input/a2.txt.txt");
  EXPECT_EQ(seriesFilePath(""), "input/.txt");
  EXPECT_EQ(seriesFilePath(" A b "), "input/ A b .txt");
}

TEST_F(SeriesFiles, FlatFileGivesEveryTokenInOrder) {
  write("flat", "1 2\n3\n\n\n");
  loadFlatFile("flat", series_);
  EXPECT_EQ(output(), "\"input/flat.txt\" loaded.\n" + yes + "[1, 2, 3] )\n\n");
  EXPECT_EQ(series_, (Series{1, 2, 3}));
}

TEST_F(SeriesFiles, FormattedFileFollowsItsCount) {
  const struct {
    const char* content;
    Series expected;
  } cases[] = {
      {"3\n10 20 30 40", {10, 20, 30}},
      {"0", {}},
      {"0 5 4", {}},
      {"4\n1 2", {1, 2, 2, 2}},
      {"2", {0, 0}},
      {"3abc 4 5", {0, 4, 5}},
      {"+2 7 8", {7, 8}},
      {"  \r\n 2\r\n-1\r\n99999999999\r\n", {-1, 2147483647}},
      // A byte 0x1A, where Windows ends a file that it reads as text.
      {"4\r\n1\x1A"
       "9 2 3",
       {1, 2, 3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    write("formatted", c.content);
    loadFormattedFile("formatted", series_);
    EXPECT_EQ(series_, c.expected);
    EXPECT_TRUE(output().starts_with("\"input/formatted.txt\" loaded.\n"));
  }
}

TEST_F(SeriesFiles, FormattedFileWithoutAValidCountGetsNoVerdict) {
  for (const char* content : {"", "  \n", "x 1 2", "-1 5", "-", "+ 3", "2147483648 1", "1e3"}) {
    SCOPED_TRACE(content);
    write("formatted", content);
    series_ = {7, 8};
    loadFormattedFile("formatted", series_);
    const std::string printed = output();
    if (std::string(content) == "1e3") {
      // The count stops in front of the e, which is then the one element's token.
      EXPECT_EQ(printed, "\"input/formatted.txt\" loaded.\n" + yes + "[0] )\n\n");
      continue;
    }
    EXPECT_EQ(printed,
              "\"input/formatted.txt\" loaded.\n"
              "The file does not begin with a valid number of elements!\n\n");
    EXPECT_EQ(series_, (Series{7, 8}));
  }
}

TEST_F(SeriesFiles, ReadingReplacesTheWholeSeries) {
  write("five", "1 2 3 4 5");
  write("two", "9 8");
  loadFlatFile("five", series_);
  loadFlatFile("two", series_);
  EXPECT_EQ(series_, (Series{9, 8}));
  write("formatted", "1 6");
  loadFormattedFile("formatted", series_);
  EXPECT_EQ(series_, Series{6});
}

TEST_F(SeriesFiles, MissingFileLeavesTheSeriesAlone) {
  series_ = {1, 2};
  loadFlatFile("absent", series_);
  loadFormattedFile("absent", series_);
  EXPECT_EQ(output(),
            "File not found! \"input/absent.txt\"\n\n"
            "File not found! \"input/absent.txt\"\n\n");
  EXPECT_EQ(series_, (Series{1, 2}));
}

TEST_F(SeriesFiles, DirectoryIsNotASeriesFile) {
  std::filesystem::create_directory("input/folder.txt");
  loadFlatFile("folder", series_);
  loadFormattedFile("folder", series_);
  EXPECT_EQ(output(),
            "File not found! \"input/folder.txt\"\n\n"
            "File not found! \"input/folder.txt\"\n\n");
}

}  // namespace
