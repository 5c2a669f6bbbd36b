// The program started with a series name: it reads input/<name>.txt as a flat file, prints the
// verdict and ends, whatever standard input holds.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/program.h"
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
  EXPECT_EQ(outcome.status, 0);
}

const Transcript transcripts[] = {
    {"Increasing",
     {{"input/a2.txt", "1 5 9\n"}},
     {"a2"},
     loaded("input/a2.txt") + yes + "[1, 5, 9] )\n\n"},
    {"EqualNeighbours",
     {{"input/a2.txt", "1 2 2"}},
     {"a2"},
     loaded("input/a2.txt") + no + "[1, 2, 2] )\n\n"},
    {"Abbreviated",
     {{"input/long.txt", "2 4 6 8 10 12 14 16 18 20 22 24 26 25"}},
     {"long"},
     loaded("input/long.txt") + no + "[2, 4, 6, 8, 10, 12, 14, ... 24, 26, 25] )\n\n"},
    {"NotFound", {{"input/a2.txt", "1"}}, {"a3"}, "File not found! \"input/a3.txt\"\n\n"},
    {"NoInputFolder", {}, {"a2"}, "File not found! \"input/a2.txt\"\n\n"},
    {"Directory", {{"input/a2.txt/", ""}}, {"a2"}, "File not found! \"input/a2.txt\"\n\n"},
    {"EmptyFile", {{"input/e.txt", ""}}, {"e"}, loaded("input/e.txt") + yes + "[] )\n\n"},
    {"WhitespaceOnly",
     {{"input/w.txt", " \t\r\n\n \v\f"}},
     {"w"},
     loaded("input/w.txt") + yes + "[] )\n\n"},
    {"CrLfAndTabs",
     {{"input/d.txt", "\t-3\r\n\r\n-1\t\t0\r\n4\r\n"}},
     {"d"},
     loaded("input/d.txt") + yes + "[-3, -1, 0, 4] )\n\n"},
    // Windows ends a file that it reads as text at this byte; it is a token character here.
    {"ControlZ",
     {{"input/z.txt",
       "1 2\x1A"
       "3 4 5"}},
     {"z"},
     loaded("input/z.txt") + yes + "[1, 2, 4, 5] )\n\n"},
    {"ByteOrderMark",
     {{"input/bom.txt",
       "\xEF\xBB\xBF"
       "5 6 7\n"}},
     {"bom"},
     loaded("input/bom.txt") + yes + "[0, 6, 7] )\n\n"},
    {"JunkTokens",
     {{"input/j.txt", "5 x 7 12abc 3.9 1e3 - +8 007"}},
     {"j"},
     loaded("input/j.txt") + no + "[5, 0, 7, 12, 3, 1, 0, 8, 7] )\n\n"},
    {"Saturation",
     {{"input/s.txt", "-99999999999 -2147483648 2147483647 99999999999"}},
     {"s"},
     loaded("input/s.txt") + no + "[-2147483648, -2147483648, 2147483647, 2147483647] )\n\n"},
    {"ExtensionIsAlwaysAdded",
     {{"input/a2.txt", "1"}, {"input/a2.txt.txt", "2 1"}},
     {"a2.txt"},
     loaded("input/a2.txt.txt") + no + "[2, 1] )\n\n"},
    {"EmptyName", {{"input/.txt", "4"}}, {""}, loaded("input/.txt") + yes + "[4] )\n\n"},
    {"DashIsAName",
     {{"input/-h.txt", "3 4"}},
     {"-h"},
     loaded("input/-h.txt") + yes + "[3, 4] )\n\n"},
    {"OnlyTheFirstArgumentCounts",
     {{"input/a2.txt", "1 2"}, {"input/b1.txt", "2 1"}},
     {"a2", "b1", "-x"},
     loaded("input/a2.txt") + yes + "[1, 2] )\n\n"},
    {"NameIsNotTrimmed", {{"input/a2.txt", "1"}}, {" a2"}, "File not found! \"input/ a2.txt\"\n\n"},
    // A name is the bytes it was given, UTF-8 here, both in the path it opens and in what is
    // printed, whatever its script; on Windows that takes the code page that the program declares.
    {"NameInANonLatinScript",
     {{"input/日本.txt", "1 2 3"}},
     {"日本"},
     loaded("input/日本.txt") + yes + "[1, 2, 3] )\n\n"},
    {"NameWithAnAccentedLetter",
     {{"input/données.txt", "3 2"}},
     {"données"},
     loaded("input/données.txt") + no + "[3, 2] )\n\n"},
    {"UnknownNameInANonLatinScript", {{"input/a2.txt", "1"}}, {"日本"}, notFound("input/日本.txt")},
};

INSTANTIATE_TEST_SUITE_P(Program, ArgumentMode, ::testing::ValuesIn(transcripts),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ArgumentModeMemory, TooLargeASeriesGetsAMessageInsteadOfAVerdict) {
  if (builtWithAddressSanitizer()) GTEST_SKIP() << "address-space limits do not work under ASan";
  if (programRunsUnderEmulator) GTEST_SKIP() << "ulimit -v would limit the emulator's memory";
  std::string values;
  for (int i = 0; i < 8'000'000; ++i) values += "1\n";
  const Outcome outcome = runProgram({{"input/big.txt", values}}, {"big"}, "", "ulimit -v 24000;");
  EXPECT_EQ(outcome.output, loaded("input/big.txt") + "Not enough memory for this series!\n\n");
  EXPECT_EQ(outcome.status, 0);
}

// Rising values, one a line, as the stress files hold them: 11 bytes a value on average.
std::string risingSeries(int count) {
  std::string values;
  for (int i = 0; i < count; ++i) values += std::to_string(-2'000'000'000 + 4'000 * i) + '\n';
  return values;
}

// A million values need 4 MB, while the room reserved from the file's size alone needs 22 MB:
// a limit between the two must cost the reader its speed, not the verdict.
TEST(ArgumentModeMemory, SeriesThatFitsIsJudgedWhenItsReservationDoesNot) {
  if (builtWithAddressSanitizer()) GTEST_SKIP() << "address-space limits do not work under ASan";
  if (programRunsUnderEmulator) GTEST_SKIP() << "ulimit -v would limit the emulator's memory";
  const Outcome outcome =
      runProgram({{"input/m.txt", risingSeries(1'000'000)}}, {"m"}, "", "ulimit -v 20000;");
  EXPECT_EQ(outcome.output, loaded("input/m.txt") + yes +
                                "[-2000000000, -1999996000, -1999992000, -1999988000, "
                                "-1999984000, -1999980000, -1999976000, ... 1999988000, "
                                "1999992000, 1999996000] )\n\n");
  EXPECT_EQ(outcome.status, 0);
}

// Whatever the limit, a series gets the memory message only where it cannot fit at all: no
// allocation of the reader's own may take the room that the series needed. The least limit that
// fits is searched for, then every limit above it is tried up to well past the room that the
// file's size reserves, in steps finer than the reader's block.
TEST(ArgumentModeMemory, NoLimitAboveTheLeastThatFitsLosesTheVerdict) {
  if (builtWithAddressSanitizer()) GTEST_SKIP() << "address-space limits do not work under ASan";
  if (programRunsUnderEmulator) GTEST_SKIP() << "ulimit -v would limit the emulator's memory";
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("monotonic-limits-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory / "input");
  std::ofstream(directory / "input/m.txt") << risingSeries(100'000);
  const std::string expected = loaded("input/m.txt") + yes +
                               "[-2000000000, -1999996000, -1999992000, -1999988000, "
                               "-1999984000, -1999980000, -1999976000, ... -1600012000, "
                               "-1600008000, -1600004000] )\n\n";
  const auto judgedUnder = [&](int kibibytes) {
    const std::string limit = "ulimit -v " + std::to_string(kibibytes) + ";";
    return runProgramIn(directory, {"m"}, "", limit).output == expected;
  };
  int fails = 1024;
  int fits = 65536;
  ASSERT_TRUE(judgedUnder(fits));
  while (fits - fails > 16) {
    const int middle = (fails + fits) / 2;
    (judgedUnder(middle) ? fits : fails) = middle;
  }
  // The file's 1.1 MB reserve 2.2 MB of storage; the steps are a tenth of the block.
  for (int limit = fits; limit <= fits + 4096; limit += 12) {
    EXPECT_TRUE(judgedUnder(limit)) << "no verdict under a limit of " << limit << " KiB";
  }
  std::filesystem::remove_all(directory);
}

// Whatever opens and reads like a file holds a series, however it is stored.
TEST(ArgumentModeSpecialFiles, AreReadLikeAnyFile) {
  const struct {
    const char* name;
    const char* makeFile;
    std::string expected;
  } cases[] = {
      {"a symlink to /dev/null", "ln -s /dev/null input/f.txt &&",
       loaded("input/f.txt") + yes + "[] )\n\n"},
      {"a FIFO", "mkfifo input/f.txt && { printf '1 2 3' >input/f.txt & } &&",
       loaded("input/f.txt") + yes + "[1, 2, 3] )\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = runProgram({{"input/", ""}}, {"f"}, {}, c.makeFile);
    EXPECT_EQ(outcome.output, c.expected);
    EXPECT_EQ(outcome.status, 0);
  }
}

TEST(ArgumentModeReadError, FileThatFailsMidwayGetsAMessageInsteadOfAVerdict) {
  // A process's own memory opens like any file, but reading it from offset 0 fails.
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem here";
  const Outcome outcome =
      runProgram({{"input/", ""}}, {"mem"}, {}, "ln -s /proc/self/mem input/mem.txt &&");
  EXPECT_EQ(outcome.output, loaded("input/mem.txt") + "The file could not be read to its end!\n\n");
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
