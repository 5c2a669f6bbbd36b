// Runs the program on every file of the data set that the build assembles and holds each verdict
// to the line that the table of input/README.md documents for the file, so that the table and
// the files cannot drift apart.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/catalogue.h"
#include "gtest/gtest.h"
#include "tests/program.h"
#include "tests/support/texts.h"

namespace {

const std::filesystem::path dataDirectory = DATA_DIRECTORY;

// One row of the table: the series name (the file name without ".txt") and its verdict line.
struct Row {
  std::string name;
  std::string verdict;
};

// NOLINTNEXTLINE(readability-identifier-naming): GoogleTest looks printers up by this name.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

std::string_view trimmed(std::string_view text, std::string_view strip) {
  const std::size_t begin = text.find_first_not_of(strip);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(strip) - begin + 1);
}

// The cells of a Markdown table line, without the blanks and backticks around them.
std::vector<std::string> cells(std::string_view line) {
  std::vector<std::string> result;
  line = trimmed(line, " ");
  line.remove_prefix(1);
  while (!line.empty()) {
    const std::size_t bar = std::min(line.find('|'), line.size());
    result.emplace_back(trimmed(trimmed(line.substr(0, bar), " "), "`"));
    line.remove_prefix(std::min(bar + 1, line.size()));
  }
  return result;
}

// The rows of the table whose first cell names a file in backticks; the header and the
// separator line have none.
std::vector<Row> readTable() {
  std::ifstream table(CATALOGUE_TABLE);
  std::vector<Row> rows;
  for (std::string line; std::getline(table, line);) {
    if (!line.starts_with("| `")) continue;
    const std::vector<std::string> row = cells(line);
    if (row.size() < 2) continue;
    std::string name = row.front();
    if (name.ends_with(".txt")) name.resize(name.size() - 4);
    rows.push_back({name, row.back()});
  }
  return rows;
}

const std::vector<Row>& tableRows() {
  static const std::vector<Row> rows = readTable();
  return rows;
}

std::vector<Row> testcaseRows() {
  std::vector<Row> rows;
  std::ranges::copy_if(tableRows(), std::back_inserter(rows),
                       [](const Row& row) { return isKnownTestcase(row.name); });
  return rows;
}

std::string loadedReport(const Row& row) {
  return "\"input/" + row.name + ".txt\" loaded.\n" + row.verdict + "\n\n";
}

// Runs the program where the build put it, beside the data directory.
Outcome runBesideData(const std::vector<std::string>& arguments, const std::string& input) {
  return runProgramIn(dataDirectory.parent_path(), arguments, input);
}

TEST(CatalogueTable, ListsEveryTestcaseAndBothMenuFilesOnce) {
  std::set<std::string> names;
  for (const Row& row : tableRows()) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(names.insert(row.name).second) << "listed twice";
    EXPECT_TRUE(isKnownTestcase(row.name) || row.name == "formatted" || row.name == "flat");
  }
  // With no name twice and none outside the catalogue, the count settles that all are there.
  EXPECT_TRUE(names.contains("formatted"));
  EXPECT_TRUE(names.contains("flat"));
  EXPECT_EQ(names.size(), 27U + 2U);
}

TEST(CatalogueTable, ListsExactlyTheFilesOfTheDataDirectory) {
  std::set<std::string> listed;
  for (const Row& row : tableRows()) listed.insert(row.name + ".txt");
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(dataDirectory)) {
    present.insert(entry.path().filename().string());
  }
  EXPECT_EQ(present, listed);
}

std::string rowName(const ::testing::TestParamInfo<Row>& param) {
  std::string name = param.param.name;
  std::ranges::replace(name, '-', '_');
  return name;
}

class TestcaseByArgument : public ::testing::TestWithParam<Row> {};

TEST_P(TestcaseByArgument, PrintsTheTableVerdict) {
  const Outcome outcome = runBesideData({GetParam().name}, "");
  EXPECT_EQ(outcome.output, loadedReport(GetParam()));
  EXPECT_EQ(outcome.status, 0);
}

INSTANTIATE_TEST_SUITE_P(DataSet, TestcaseByArgument, ::testing::ValuesIn(testcaseRows()), rowName);

// The answers that lead from the main menu to the file: the formatted and the flat file have
// choices of their own, a test case is named at the test case prompt.
struct MenuPath {
  std::string answers;
  std::string prompt;
};

MenuPath menuPath(const std::string& name) {
  if (name == "formatted") return {"1\n1\n", ""};
  if (name == "flat") return {"1\n2\n", ""};
  return {"1\n3\n" + name + "\n", std::string(testcasePrompt)};
}

class FileMenu : public ::testing::TestWithParam<Row> {};

TEST_P(FileMenu, PrintsTheTableVerdict) {
  const Row& row = GetParam();
  const MenuPath path = menuPath(row.name);
  const Outcome outcome = runBesideData({}, path.answers + "2\n");
  EXPECT_EQ(outcome.output, texts::mainMenu + texts::fileMenu + path.prompt + loadedReport(row) +
                                texts::againMenu + texts::farewell);
  EXPECT_EQ(outcome.status, 0);
}

INSTANTIATE_TEST_SUITE_P(DataSet, FileMenu, ::testing::ValuesIn(tableRows()), rowName);

}  // namespace
