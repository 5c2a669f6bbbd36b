// The program started with a series name: it reads input/<name>.txt as a flat file, prints the
// verdict and ends, whatever standard input holds.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/program.h"
#include "tests/support/scratch.h"
#include "tests/support/texts.h"

namespace {

struct Transcript {
  const char* name;
  std::vector<WorkingFile> files;
  std::vector<std::string> arguments;
  std::string expected;
};

// NOLINTNEXTLINE(readability-identifier-naming): GoogleTest looks printers up by this name.
void PrintTo(const Transcript& transcript, std::ostream* out) { *out << transcript.name; }

class ArgumentMode : public ::testing::TestWithParam<Transcript> {};

TEST_P(ArgumentMode, PrintsExactlyTheReport) {
  const Transcript& transcript = GetParam();
  // Menu answers on standard input must be left alone.
  const Outcome outcome = runProgram(transcript.files, transcript.arguments, "1\n2\n3\n");
  EXPECT_EQ(outcome.output, transcript.expected);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(outcome.status, 0);
}

const Transcript transcripts[] = {
    {"Increasing",
     {{"input/a2.txt", "1 5 9\n"}},
     {"a2"},
     texts::loaded("input/a2.txt") + texts::yes + "[1, 5, 9] )\n\n"},
    {"EqualNeighbours",
     {{"input/a2.txt", "1 2 2"}},
     {"a2"},
     texts::loaded("input/a2.txt") + texts::no + "[1, 2, 2] )\n\n"},
    {"Abbreviated",
     {{"input/long.txt", "2 4 6 8 10 12 14 16 18 20 22 24 26 25"}},
     {"long"},
     texts::loaded("input/long.txt") + texts::no +
         "[2, 4, 6, 8, 10, 12, 14, ... 24, 26, 25] )\n\n"},
    {"NotFound", {{"input/a2.txt", "1"}}, {"a3"}, "File not found! \"input/a3.txt\"\n\n"},
    {"NoInputFolder", {}, {"a2"}, "File not found! \"input/a2.txt\"\n\n"},
    {"Directory", {{"input/a2.txt/", ""}}, {"a2"}, "File not found! \"input/a2.txt\"\n\n"},
    {"EmptyFile",
     {{"input/e.txt", ""}},
     {"e"},
     texts::loaded("input/e.txt") + texts::yes + "[] )\n\n"},
    {"WhitespaceOnly",
     {{"input/w.txt", " \t\r\n\n \v\f"}},
     {"w"},
     texts::loaded("input/w.txt") + texts::yes + "[] )\n\n"},
    {"CrLfAndTabs",
     {{"input/d.txt", "\t-3\r\n\r\n-1\t\t0\r\n4\r\n"}},
     {"d"},
     texts::loaded("input/d.txt") + texts::yes + "[-3, -1, 0, 4] )\n\n"},
    // Windows ends a file that it reads as text at this byte; it is a token character here.
    {"ControlZ",
     {{"input/z.txt",
       "1 2\x1A"
       "3 4 5"}},
     {"z"},
     texts::loaded("input/z.txt") + texts::yes + "[1, 2, 4, 5] )\n\n"},
    {"ByteOrderMark",
     {{"input/bom.txt",
       "\xEF\xBB\xBF"
       "5 6 7\n"}},
     {"bom"},
     texts::loaded("input/bom.txt") + texts::yes + "[0, 6, 7] )\n\n"},
    {"JunkTokens",
     {{"input/j.txt", "5 x 7 12abc 3.9 1e3 - +8 007"}},
     {"j"},
     texts::loaded("input/j.txt") + texts::no + "[5, 0, 7, 12, 3, 1, 0, 8, 7] )\n\n"},
    {"Saturation",
     {{"input/s.txt", "-99999999999 -2147483648 2147483647 99999999999"}},
     {"s"},
     texts::loaded("input/s.txt") + texts::no +
         "[-2147483648, -2147483648, 2147483647, 2147483647] )\n\n"},
    {"ExtensionIsAlwaysAdded",
     {{"input/a2.txt", "1"}, {"input/a2.txt.txt", "2 1"}},
     {"a2.txt"},
     texts::loaded("input/a2.txt.txt") + texts::no + "[2, 1] )\n\n"},
    {"EmptyName",
     {{"input/.txt", "4"}},
     {""},
     texts::loaded("input/.txt") + texts::yes + "[4] )\n\n"},
    {"DashIsAName",
     {{"input/-h.txt", "3 4"}},
     {"-h"},
     texts::loaded("input/-h.txt") + texts::yes + "[3, 4] )\n\n"},
    {"OnlyTheFirstArgumentCounts",
     {{"input/a2.txt", "1 2"}, {"input/b1.txt", "2 1"}},
     {"a2", "b1", "-x"},
     texts::loaded("input/a2.txt") + texts::yes + "[1, 2] )\n\n"},
    {"NameIsNotTrimmed", {{"input/a2.txt", "1"}}, {" a2"}, "File not found! \"input/ a2.txt\"\n\n"},
    // A name is the bytes it was given, UTF-8 here, both in the path it opens and in what is
    // printed, whatever its script; on Windows that takes the code page that the program declares.
    {"NameInANonLatinScript",
     {{"input/日本.txt", "1 2 3"}},
     {"日本"},
     texts::loaded("input/日本.txt") + texts::yes + "[1, 2, 3] )\n\n"},
    {"NameWithAnAccentedLetter",
     {{"input/données.txt", "3 2"}},
     {"données"},
     texts::loaded("input/données.txt") + texts::no + "[3, 2] )\n\n"},
    {"UnknownNameInANonLatinScript",
     {{"input/a2.txt", "1"}},
     {"日本"},
     texts::notFound("input/日本.txt")},
};

INSTANTIATE_TEST_SUITE_P(Program, ArgumentMode, ::testing::ValuesIn(transcripts),
                         [](const auto& param) { return std::string(param.param.name); });

// Whatever opens and reads like a file holds a series, however it is stored.
TEST(ArgumentModeSpecialFiles, AreReadLikeAnyFile) {
  const struct {
    const char* name;
    const char* makeFile;
    std::string expected;
  } cases[] = {
      {"a symlink to /dev/null", "ln -s /dev/null input/f.txt &&",
       texts::loaded("input/f.txt") + texts::yes + "[] )\n\n"},
      {"a FIFO", "mkfifo input/f.txt && { printf '1 2 3' >input/f.txt & } &&",
       texts::loaded("input/f.txt") + texts::yes + "[1, 2, 3] )\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = runProgram({{"input/", ""}}, {"f"}, {}, c.makeFile);
    EXPECT_EQ(outcome.output, c.expected);
    EXPECT_EQ(outcome.status, 0);
  }
}

// A name is any bytes, and the lines that name its file write each control byte of it as \xHH,
// so that no name can break a line, forge a verdict line or send the terminal a command; the
// file opened is still the one of the name's own bytes. Every other byte is written as itself.
TEST(ArgumentModeNames, WriteTheirControlBytesEscaped) {
  const struct {
    const char* name;
    std::string given;
    std::string printed;
    // Windows refuses the bytes 0x01 to 0x1F in a file's name, so there such a file is not found.
    bool windowsCanOpen;
  } cases[] = {
      {"a line break", "x\ny", "x\\x0ay", false},
      {"a line break and a verdict line", "evil\n" + texts::yes + "[1] )",
       "evil\\x0a" + texts::yes + "[1] )", false},
      {"an escape sequence", "a\x1b]0;pwned\a", "a\\x1b]0;pwned\\x07", false},
      {"a tab", "a\tb", "a\\x09b", false},
      {"DEL", "a\x7f", "a\\x7f", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string printedPath = "input/" + c.printed + ".txt";
    const Outcome found = runProgram({{"input/" + c.given + ".txt", "3 2 1"}}, {c.given});
    EXPECT_EQ(found.output, programWritesCrLf && !c.windowsCanOpen
                                ? texts::notFound(printedPath)
                                : texts::loaded(printedPath) + texts::no + "[3, 2, 1] )\n\n");
    EXPECT_EQ(found.status, 0);
    const Outcome missing = runProgram({{"input/a2.txt", "1"}}, {c.given});
    EXPECT_EQ(missing.output, texts::notFound(printedPath));
    EXPECT_EQ(missing.status, 0);
  }
}

// A backslash is no control byte: a name that spells an escape prints as it is.
TEST(ArgumentModeNames, WriteABackslashAsItIs) {
  const Outcome outcome = runProgram({{"input/a2.txt", "1"}}, {"x\\x0ay"});
  EXPECT_EQ(outcome.output, texts::notFound("input/x\\x0ay.txt"));
}

// The loaded line is on screen before the file is read, however long its first read waits: here
// a FIFO's writer waits for the line to show before it writes, and writes a decreasing series
// when ten seconds pass without it.
TEST(ArgumentModeSpecialFiles, ShowTheLoadedLineWhileTheirWriterWaits) {
  const std::filesystem::path directory = makeScratchDirectory("monotonic");
  std::filesystem::create_directory(directory / "input");
  const std::string writer =
      "mkfifo input/f.txt && { { exec 3<>input/f.txt; i=0;"
      " until grep -q loaded shown 2>/dev/null || [ $i -ge 100 ]; do sleep 0.1; i=$((i+1)); done;"
      " if [ $i -lt 100 ]; then printf '1 2 3' >&3; else printf '3 2 1' >&3; fi; } & } &&";
  const Outcome outcome = runProgramIn(directory, {"f"}, {}, writer, ">shown");
  std::ifstream shown(directory / "shown", std::ios::binary);
  const std::string output{std::istreambuf_iterator<char>(shown), std::istreambuf_iterator<char>()};
  std::filesystem::remove_all(directory);
  EXPECT_EQ(nativeLineEnds(output), texts::loaded("input/f.txt") + texts::yes + "[1, 2, 3] )\n\n");
  EXPECT_EQ(outcome.status, 0);
}

TEST(ArgumentModeReadError, FileThatFailsMidwayGetsAMessageInsteadOfAVerdict) {
  // A process's own memory opens like any file, but reading it from offset 0 fails.
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem here";
  const Outcome outcome =
      runProgram({{"input/", ""}}, {"mem"}, {}, "ln -s /proc/self/mem input/mem.txt &&");
  EXPECT_EQ(outcome.output,
            texts::loaded("input/mem.txt") + "The file could not be read to its end!\n\n");
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
