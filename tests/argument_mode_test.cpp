// The program started with a series name: it reads input/<name>.txt as a flat file, prints the
// verdict and ends, whatever standard input holds.

#include <signal.h>  // NOLINT(modernize-deprecated-headers): SIGPIPE is POSIX.
#include <unistd.h>

#include <filesystem>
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

using ArgumentModeMemory = MemoryLimitTest;

TEST_F(ArgumentModeMemory, TooLargeASeriesGetsAMessageInsteadOfAVerdict) {
  std::string values;
  for (int i = 0; i < 8'000'000; ++i) values += "1\n";
  const Outcome outcome = runProgram({{"input/big.txt", values}}, {"big"}, "", "ulimit -v 24000;");
  EXPECT_EQ(outcome.output,
            texts::loaded("input/big.txt") + "Not enough memory for this series!\n\n");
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
TEST_F(ArgumentModeMemory, SeriesThatFitsIsJudgedWhenItsReservationDoesNot) {
  const Outcome outcome =
      runProgram({{"input/m.txt", risingSeries(1'000'000)}}, {"m"}, "", "ulimit -v 20000;");
  EXPECT_EQ(outcome.output, texts::loaded("input/m.txt") + texts::yes +
                                "[-2000000000, -1999996000, -1999992000, -1999988000, "
                                "-1999984000, -1999980000, -1999976000, ... 1999988000, "
                                "1999992000, 1999996000] )\n\n");
  EXPECT_EQ(outcome.status, 0);
}

// Whatever the limit, a series gets the memory message only where it cannot fit at all: no
// allocation of the reader's own may take the room that the series needed. The least limit that
// fits is searched for, then every limit above it is tried up to well past the room that the
// file's size reserves, in steps finer than the reader's block.
TEST_F(ArgumentModeMemory, NoLimitAboveTheLeastThatFitsLosesTheVerdict) {
  const std::filesystem::path& directory = scratchDirectory();
  std::filesystem::create_directories(directory / "input");
  writeFile(directory / "input/m.txt", risingSeries(100'000));
  const std::string expected = texts::loaded("input/m.txt") + texts::yes +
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
}

// A file this large is read on several threads where the program may run on more than one
// processor. Each thread takes a stack and may take an arena of the allocator's, which a limit on
// memory can refuse: once a limit gives the verdict, every larger one must too, on as many
// threads as it lets start, over the whole span where more threads start as the limit grows.
TEST_F(ArgumentModeMemory, ThreadsThatCannotStartNeverCostTheVerdict) {
  const std::filesystem::path& directory = scratchDirectory();
  std::filesystem::create_directories(directory / "input");
  writeFile(directory / "input/m.txt", risingSeries(500'000));
  const std::string judged = texts::loaded("input/m.txt") + texts::yes +
                             "[-2000000000, -1999996000, -1999992000, -1999988000, "
                             "-1999984000, -1999980000, -1999976000, ... -12000, "
                             "-8000, -4000] )\n\n";
  const std::string tooLarge =
      texts::loaded("input/m.txt") + "Not enough memory for this series!\n\n";
  bool judgedBefore = false;
  // A thread's stack is 8 MiB and an arena 64 MiB; the steps fall at every offset of both.
  for (int limit = 8 * 1024; limit <= 480 * 1024; limit += 2 * 1024 + 64) {
    const std::string output =
        runProgramIn(directory, {"m"}, "", "ulimit -v " + std::to_string(limit) + ";").output;
    judgedBefore = judgedBefore || output == judged;
    if (judgedBefore) {
      EXPECT_EQ(output, judged) << "under a limit of " << limit << " KiB";
    } else {
      EXPECT_TRUE(output == tooLarge || output.empty()) << "under a limit of " << limit << " KiB";
    }
  }
  EXPECT_TRUE(judgedBefore);
}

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

TEST(ArgumentModeReadError, FileThatFailsMidwayGetsAMessageInsteadOfAVerdict) {
  // A process's own memory opens like any file, but reading it from offset 0 fails.
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem here";
  const Outcome outcome =
      runProgram({{"input/", ""}}, {"mem"}, {}, "ln -s /proc/self/mem input/mem.txt &&");
  EXPECT_EQ(outcome.output,
            texts::loaded("input/mem.txt") + "The file could not be read to its end!\n\n");
  EXPECT_EQ(outcome.status, 0);
}

// Output that could not be written ends the run with a failure and the reason of the write that
// failed, whether the file was found or not.
TEST(ArgumentModeLostOutput, IsReportedWithItsReason) {
  const struct {
    const char* name;
    const char* redirection;
    const char* reason;
  } cases[] = {
      {"a full disk", ">/dev/full", "No space left on device"},
      {"a closed descriptor", ">&-", "Bad file descriptor"},
  };
  for (const auto& c : cases) {
    for (const char* name : {"a2", "missing"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + name);
      const Outcome outcome =
          runProgram({{"input/a2.txt", "1 5 9\n"}}, {name}, "", "", c.redirection);
      EXPECT_EQ(outcome.errors, texts::writeError(c.reason));
      EXPECT_EQ(outcome.status, 1);
    }
  }
}

// A path this long goes out at once, in the middle of the loaded line, and that write fails before
// the file is read; then the read fails too. The report gives the reason of the write.
TEST(ArgumentModeLostOutput, ReasonIsTheWritesWhenTheFileCannotBeReadAfterIt) {
  // A process's own memory opens like any file, but reading it from offset 0 fails.
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem here";
  std::string folders;
  for (int i = 0; i < 10; ++i) folders += std::string(200, 'f') + "/";
  const Outcome outcome =
      runProgram({{"input/" + folders, ""}}, {folders + "mem"}, "",
                 "ln -s /proc/self/mem input/" + folders + "mem.txt &&", ">/dev/full");
  EXPECT_EQ(outcome.errors, texts::writeError("No space left on device"));
  EXPECT_EQ(outcome.status, 1);
}

// As any program that writes to a pipe nobody reads, it ends by SIGPIPE; where that is ignored,
// the write fails and is reported like any other.
TEST(ArgumentModeLostOutput, PipeWithoutAReaderEndsTheRunBySigpipeUnlessItIsIgnored) {
  if (programWritesCrLf) {
    GTEST_SKIP() << "Windows has no SIGPIPE, and wine reports the failed write as EINVAL";
  }
  // Nothing reads the pipe: its only reader, which also wrote to it, is closed at once.
  const std::string pipeWithoutAReader = "mkfifo pipe && exec 3<>pipe 4>pipe 3<&- &&";
  const struct {
    const char* name;
    std::string shellPrefix;
    std::string errors;
    int status;
  } cases[] = {
      // The shell's status for a command that a signal ended.
      {"SIGPIPE at its default", pipeWithoutAReader, "", 128 + SIGPIPE},
      {"SIGPIPE ignored", "trap '' PIPE; " + pipeWithoutAReader, texts::writeError("Broken pipe"),
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome =
        runProgram({{"input/a2.txt", "1 5 9\n"}}, {"a2"}, "", c.shellPrefix, ">&4 4>&-");
    EXPECT_EQ(outcome.errors, c.errors);
    EXPECT_EQ(outcome.status, c.status);
  }
}

}  // namespace
