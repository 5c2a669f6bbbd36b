// The examples that the README and the manual page show, run as they are written: each command
// goes through the shell, in a working directory of each example's own, and prints exactly the
// lines shown after it.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "tests/program.h"
#include "tests/support/scratch.h"

namespace {

// One command of an example, the answers that a session types into it, and what it prints.
struct Step {
  int line = 0;
  std::string command;
  std::string input;
  std::string expected;
  bool showsOutput = false;
};

std::vector<std::string> linesOf(const char* path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// An example shows the shell's prompt `$` after output that ends without a line break
// ("Goodbye!$"), and on a line of its own after output that ends with one.
void endStep(std::vector<Step>& steps) {
  if (steps.empty()) return;
  std::string& expected = steps.back().expected;
  if (expected.ends_with("$\n")) expected.resize(expected.size() - 2);
}

// A line of an example: `shown` as the reader sees it, `typed` the part of it that a session's user
// types, and `printed` the rest.
struct ExampleLine {
  std::string shown;
  std::string printed;
  std::string typed;
  std::string problem;
};

// The commands of one example, which run in order in a working directory of their own, and what
// kept the example from being read as it stands.
struct Block {
  std::string name;
  std::vector<Step> steps;
  std::string problem;
};

void addLine(Block& block, int number, const ExampleLine& line) {
  std::vector<Step>& steps = block.steps;
  block.problem += line.problem;
  if (line.shown.starts_with("$ ")) {
    endStep(steps);
    steps.push_back({number, line.shown.substr(2), {}, {}, false});
    return;
  }
  if (steps.empty()) {
    block.problem += "line " + std::to_string(number) + ": output before the first command\n";
    return;
  }
  Step& step = steps.back();
  step.showsOutput = true;
  // On a terminal the answer's line break is the echo of the key typed, not the program's output.
  if (!line.typed.empty()) {
    step.input += line.typed + '\n';
    step.expected += line.printed;
    return;
  }
  step.expected += line.printed + '\n';
}

// NOLINTNEXTLINE(readability-identifier-naming): GoogleTest looks printers up by this name.
void PrintTo(const Block& block, std::ostream* out) { *out << block.name; }

// Named by the line where it starts.
Block startBlock(std::size_t index) { return {"Line" + std::to_string(index + 1), {}, {}}; }

// The README's examples are its `console` blocks: a command after `$ `, then the lines it prints.
std::vector<Block> readmeBlocks(const std::vector<std::string>& lines) {
  std::vector<Block> blocks;
  bool inBlock = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("```")) {
      if (inBlock) endStep(blocks.back().steps);
      inBlock = !inBlock && lines[i] == "```console";
      if (inBlock) blocks.push_back(startBlock(i));
      continue;
    }
    if (inBlock) addLine(blocks.back(), static_cast<int>(i + 1), {lines[i], lines[i], {}, {}});
  }
  return blocks;
}

// How the page writes the characters that roff would otherwise take for its own.
struct PageCharacter {
  std::string_view escape;
  std::string_view character;
};
constexpr PageCharacter pageCharacters[] = {{"-", "-"},    {"e", "\\"},  {"&", ""},   {"(aq", "'"},
                                            {"(dq", "\""}, {"(ha", "^"}, {"(ti", "~"}};

// The character that the escape at the start of `rest` stands for, or null.
const PageCharacter* pageCharacter(std::string_view rest) {
  for (const PageCharacter& character : pageCharacters) {
    if (rest.starts_with(character.escape)) return &character;
  }
  return nullptr;
}

// A line of the page as the reader sees it; what stands in bold is what a session's user types.
// An escape that is not known here fails rather than passes unread.
ExampleLine pageLine(const std::string& source, int number) {
  ExampleLine line;
  bool bold = false;
  for (std::size_t i = 0; i < source.size(); ++i) {
    std::string& font = bold ? line.typed : line.printed;
    if (source[i] != '\\') {
      line.shown += source[i];
      font += source[i];
      continue;
    }
    const std::string rest = source.substr(i + 1);
    const PageCharacter* const found = pageCharacter(rest);
    if (found != nullptr) {
      line.shown += found->character;
      font += found->character;
      i += found->escape.size();
      continue;
    }
    if (rest.starts_with("fB") || rest.starts_with("fP") || rest.starts_with("fR")) {
      bold = rest[1] == 'B';
      i += 2;
      continue;
    }
    line.problem = "line " + std::to_string(number) + ": an escape unknown here: " + source + "\n";
    return line;
  }
  return line;
}

// The manual page's examples are its .EX blocks that begin with a command. A command that shows
// no output, right after a session with typed answers, is the same session fed from a pipe: it
// prints the session's screens without the answers.
std::vector<Block> manualPageBlocks(const std::vector<std::string>& lines) {
  std::vector<Block> blocks;
  std::string sessionScreens;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != ".EX" || i + 1 == lines.size()) continue;
    if (!pageLine(lines[i + 1], static_cast<int>(i + 2)).shown.starts_with("$ ")) continue;
    Block block = startBlock(i + 1);
    for (++i; i < lines.size() && lines[i] != ".EE"; ++i) {
      addLine(block, static_cast<int>(i + 1), pageLine(lines[i], static_cast<int>(i + 1)));
    }
    endStep(block.steps);
    for (Step& step : block.steps) {
      if (!step.showsOutput && !sessionScreens.empty()) step.expected = sessionScreens;
    }
    const Step& last = block.steps.back();
    sessionScreens = last.input.empty() ? std::string() : last.expected;
    blocks.push_back(block);
  }
  return blocks;
}

void placeDataSet(const std::filesystem::path& directory) {
  std::filesystem::create_directories(directory);
  for (const auto& file : std::filesystem::directory_iterator(DATA_DIRECTORY)) {
    const std::filesystem::path place = directory / file.path().filename();
    // The stress series are linked, 24 MB that each example would copy; no example writes them.
    if (file.file_size() > 1'000'000) {
      std::filesystem::create_symlink(file.path(), place);
      continue;
    }
    std::filesystem::copy_file(file.path(), place);
  }
}

// Where the examples run: a directory that holds the data set in input/, as the package's
// /usr/share/monotonic does, and build/release/ as the quick start leaves it.
std::filesystem::path workingDirectory() {
  std::filesystem::path directory = makeScratchDirectory("monotonic-examples");
  placeDataSet(directory / "input");
  placeDataSet(directory / "build/release/input");
  writeProgramStarter(directory / "build/release/monotonic");
  return directory;
}

const std::vector<Block> readme = readmeBlocks(linesOf(README));
const std::vector<Block> manualPage = manualPageBlocks(linesOf(MANUAL_PAGE));

TEST(DocumentedExamples, AreFoundInEachDocument) {
  EXPECT_FALSE(readme.empty());
  EXPECT_FALSE(manualPage.empty());
}

class DocumentedExample : public ::testing::TestWithParam<Block> {};

TEST_P(DocumentedExample, RunsAsShown) {
  const Block& block = GetParam();
  ASSERT_EQ(block.problem, "");
  for (const Step& step : block.steps) {
    // wine opens a file in its server process, so a link to /dev/stdin does not lead to the
    // program's own standard input; Windows has no /dev/stdin to begin with.
    if (programWritesCrLf && step.command.find("/dev/stdin") != std::string::npos) {
      GTEST_SKIP() << "a link to /dev/stdin does not reach a program under wine";
    }
  }
  const std::filesystem::path directory = workingDirectory();
  for (const Step& step : block.steps) {
    SCOPED_TRACE("line " + std::to_string(step.line) + ": " + step.command);
    const Outcome outcome = runShellIn(directory, step.command, step.input);
    EXPECT_EQ(outcome.output, step.expected);
    EXPECT_EQ(outcome.status, 0);
  }
  std::filesystem::remove_all(directory);
}

INSTANTIATE_TEST_SUITE_P(Readme, DocumentedExample, ::testing::ValuesIn(readme),
                         [](const auto& param) { return param.param.name; });
INSTANTIATE_TEST_SUITE_P(ManualPage, DocumentedExample, ::testing::ValuesIn(manualPage),
                         [](const auto& param) { return param.param.name; });

}  // namespace
