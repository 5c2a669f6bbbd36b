// Runs the program on every file of the data set that the build assembles and holds each verdict
// to the line that the table of input/README.md documents for the file, so that the table and
// the files cannot drift apart; and holds the data set and every document that lists the test
// cases, or says how many there are, to the catalogue.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "files/catalogue.h"
#include "gtest/gtest.h"
#include "tests/program.h"
#include "tests/support/texts.h"
#include "tests/support/token_rule.h"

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

// The rows of each table whose first cell names a file in backticks; the header and the
// separator line have none, and a line that is not part of a table ends the table.
std::vector<std::vector<Row>> readTables() {
  std::ifstream file(CATALOGUE_TABLE);
  std::vector<std::vector<Row>> found;
  bool inTable = false;
  for (std::string line; std::getline(file, line);) {
    const bool tableLine = line.starts_with("|");
    if (tableLine && !inTable) found.emplace_back();
    inTable = tableLine;
    if (!line.starts_with("| `")) continue;
    const std::vector<std::string> row = cells(line);
    if (row.size() < 2) continue;
    std::string name = row.front();
    if (name.ends_with(".txt")) name.resize(name.size() - 4);
    found.back().push_back({name, row.back()});
  }
  return found;
}

const std::vector<std::vector<Row>>& tables() {
  static const std::vector<std::vector<Row>> read = readTables();
  return read;
}

// The first table: every file and the line that the file menu prints for it.
const std::vector<Row>& tableRows() {
  static const std::vector<Row> none;
  return tables().empty() ? none : tables().front();
}

// What argument mode prints for every file: the line of the first table, or of the second for
// the files that argument mode reads otherwise than the file menu.
std::vector<Row> argumentModeRows() {
  std::vector<Row> rows = tableRows();
  if (tables().size() < 2) return rows;
  for (const Row& otherwise : tables()[1]) {
    const auto row = std::ranges::find(rows, otherwise.name, &Row::name);
    if (row == rows.end()) {
      rows.push_back(otherwise);
      continue;
    }
    row->verdict = otherwise.verdict;
  }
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
  EXPECT_EQ(names.size(), testcases.size() + 2);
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

const std::vector<std::string_view> catalogue(testcases.begin(), testcases.end());

std::string joined(const std::vector<std::string_view>& names) {
  std::string list;
  for (const std::string_view name : names) list.append(list.empty() ? "" : " ").append(name);
  return list;
}

std::string readDocument(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return std::move(text).str();
}

// What is wrong where `document` says how many test cases there are, as "<number> test cases":
// nothing when it always says the catalogue's number, and, where it must count them, says so at
// least once.
std::vector<std::string> staleCounts(const std::string& place, const std::string& document,
                                     bool mustCount) {
  const std::regex countPhrase(R"(([0-9]+) test cases)");
  std::vector<std::string> stale;
  bool counted = false;
  for (std::sregex_iterator match(document.begin(), document.end(), countPhrase), end; match != end;
       ++match) {
    counted = true;
    if ((*match)[1] != std::to_string(catalogue.size())) {
      stale.push_back(place + ": says \"" + match->str() + "\"");
    }
  }
  if (mustCount && !counted) {
    stale.push_back(place + ": no longer says how many test cases there are");
  }
  return stale;
}

// The manual page as its reader sees the words: a hyphen written \- is a hyphen.
std::string unescapedManualPage() {
  std::string text = readDocument(MANUAL_PAGE);
  for (std::size_t escape = text.find("\\-"); escape != std::string::npos;
       escape = text.find("\\-", escape)) {
    text.erase(escape, 1);
  }
  return text;
}

// The words of the bold lines of the manual page's TEST CASES section, which name the test cases.
std::vector<std::string_view> testcasesInBold(std::string_view page) {
  const std::size_t start = page.find("\n.SH \"TEST CASES\"\n");
  if (start == std::string_view::npos) return {};
  std::string_view section = page.substr(start + 1);
  section = section.substr(0, section.find("\n.SH "));
  std::vector<std::string_view> names;
  for (std::size_t bold = section.find("\n.B "); bold != std::string_view::npos;
       bold = section.find("\n.B ", bold + 1)) {
    const std::string_view line = section.substr(bold + 4, section.find('\n', bold + 1) - bold - 4);
    std::ranges::copy(tokensOf(line), std::back_inserter(names));
  }
  return names;
}

// The test case message as the manual page quotes it, over as many lines as it takes.
std::string testcaseMessageIn(std::string page) {
  std::ranges::replace(page, '\n', ' ');
  const std::size_t start = page.find("Please enter a testcase! (");
  if (start == std::string::npos) return {};
  return page.substr(start, page.find(')', start) + 1 - start);
}

std::vector<std::string> staleManualPage() {
  const std::string page = unescapedManualPage();
  std::vector<std::string> stale = staleCounts("doc/monotonic.1.in", page, true);
  // The bold lines group the names, in an order of their own.
  const std::vector<std::string_view> bold = testcasesInBold(page);
  std::vector<std::string_view> boldSorted = bold;
  std::vector<std::string_view> catalogueSorted = catalogue;
  std::ranges::sort(boldSorted);
  std::ranges::sort(catalogueSorted);
  if (boldSorted != catalogueSorted) {
    stale.push_back("doc/monotonic.1.in: the bold lines of TEST CASES name " + joined(bold));
  }
  const std::string message = testcaseMessageIn(page);
  if (texts::testcasesListedIn(message) != catalogue) {
    stale.push_back("doc/monotonic.1.in: quotes the test case message as \"" + message + "\"");
  }
  return stale;
}

std::vector<std::string> staleDataSet() {
  std::vector<std::string> stale;
  for (const std::string_view name : catalogue) {
    const std::string file = std::string(name) + ".txt";
    if (!std::filesystem::exists(dataDirectory / file)) {
      stale.push_back("input/: the build puts no " + file +
                      " in the data set; commit it and list it in input/CMakeLists.txt, or "
                      "generate it there");
    }
  }
  std::vector<std::string_view> rows;
  for (const Row& row : tableRows()) {
    if (row.name != "formatted" && row.name != "flat") rows.emplace_back(row.name);
  }
  if (rows != catalogue) {
    stale.push_back("input/README.md: the table's rows are " + joined(rows));
  }
  return stale;
}

// A name added to the catalogue, or taken from it, fails this test until every place that lists
// the names or counts them says the same, and the failure names each place still to change.
TEST(Catalogue, IsListedAlikeWhereverItIsListedOrCounted) {
  std::vector<std::string> stale = staleDataSet();
  std::string error = texts::testcaseError;
  error.pop_back();
  if (texts::testcasesListedIn(error) != catalogue) {
    stale.emplace_back("tests/support/texts.h: testcaseError lists other names");
  }
  std::ranges::move(staleManualPage(), std::back_inserter(stale));
  // The README points to the manual page for the test cases; should it count them, it counts right.
  std::ranges::move(staleCounts("README.md", readDocument(README), false),
                    std::back_inserter(stale));
  std::string report;
  for (const std::string& place : stale) report += "\n  " + place;
  EXPECT_TRUE(stale.empty()) << "The catalogue (files/catalogue.h) holds " << catalogue.size()
                             << " names: " << joined(catalogue) << "; still to change:" << report;
}

std::string rowName(const ::testing::TestParamInfo<Row>& param) {
  std::string name = param.param.name;
  std::ranges::replace(name, '-', '_');
  return name;
}

class ArgumentMode : public ::testing::TestWithParam<Row> {};

TEST_P(ArgumentMode, PrintsTheTableVerdict) {
  const Outcome outcome = runBesideData({GetParam().name}, "");
  EXPECT_EQ(outcome.output, loadedReport(GetParam()));
  EXPECT_EQ(outcome.status, 0);
}

INSTANTIATE_TEST_SUITE_P(DataSet, ArgumentMode, ::testing::ValuesIn(argumentModeRows()), rowName);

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
