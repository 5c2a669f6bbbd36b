// Memory that runs short: under a limit on the address space (ulimit -v), under the memory limit
// of a cgroup, as a container's runs, and where a 32-bit size_t bounds what a vector holds. A
// series that cannot fit gets a message in place of its verdict, a series that can fit is judged
// whatever the limit, and no limit under which the program starts ends it with an abort or a
// kill.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/program.h"
#include "tests/support/cgroup.h"
#include "tests/support/scratch.h"
#include "tests/support/texts.h"

namespace {

using namespace std::string_literals;

// The shell's words that limit the program's address space to `kibibytes` KiB.
std::string addressSpaceLimit(int kibibytes) {
  return "ulimit -v " + std::to_string(kibibytes) + ";";
}

// The least limit on the address space, in KiB, under which a run `passes`, to within
// `precision` KiB: searched by halving, from a megabyte, under which nothing passes, up to
// `passes` at `fits`, which is checked first.
int leastLimitUnderWhich(const std::function<bool(int)>& passes, int fits, int precision) {
  EXPECT_TRUE(passes(fits)) << "nothing passes even under " << fits << " KiB";
  int fails = 1024;
  while (fits - fails > precision) {
    const int middle = (fails + fits) / 2;
    (passes(middle) ? fits : fails) = middle;
  }
  return fits;
}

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
    return runProgramIn(directory, {"m"}, "", addressSpaceLimit(kibibytes)).output == expected;
  };
  const int fits = leastLimitUnderWhich(judgedUnder, 65536, 16);
  // The file's 1.1 MB reserve 2.2 MB of storage; the steps are a tenth of the block.
  for (int limit = fits; limit <= fits + 4096; limit += 12) {
    EXPECT_TRUE(judgedUnder(limit)) << "no verdict under a limit of " << limit << " KiB";
  }
}

// A file this large is read on several threads where the program may run on more than one
// processor. Each thread takes a stack and may take an arena of the allocator's, which a limit on
// memory can refuse: once a limit gives the verdict, every larger one must too, on as many
// threads as it lets start, over the whole span where more threads start as the limit grows.
// Below the least limit that gives it, the series does not fit.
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
  const auto outputUnder = [&](int kibibytes) {
    return runProgramIn(directory, {"m"}, "", addressSpaceLimit(kibibytes)).output;
  };
  const int fits = leastLimitUnderWhich(
      [&](int kibibytes) {
        const std::string output = outputUnder(kibibytes);
        EXPECT_TRUE(output == judged || output == tooLarge || output.empty())
            << "under a limit of " << kibibytes << " KiB";
        return output == judged;
      },
      480 * 1024, 256);
  // A thread's stack is 8 MiB and an arena 64 MiB; each step falls 64 KiB further into a stack
  // and 8 MiB further into an arena than the one before.
  for (int limit = fits; limit <= 480 * 1024; limit += 8 * 1024 + 64) {
    EXPECT_EQ(outputUnder(limit), judged) << "under a limit of " << limit << " KiB";
  }
}

using CgroupMemory = MemoryLimitTest;

// A cgroup's memory limit lets the program map far more than it holds, and kills it once the pages
// that it touches pass the limit: a series must be refused before it takes them, from the limit
// less what the cgroup already holds, on one processor as on all. The page cache of the file
// counts against the limit too, but the kernel reclaims it, so the files may be larger than it.
TEST_F(CgroupMemory, SeriesThatCannotFitGetsTheMessageInsteadOfAKill) {
  Cgroup memory("/sys/fs/cgroup/memory");
  memory.set("memory.limit_in_bytes", "48M");
  // Where there is swap, a series past the limit would be swapped out, slowly, instead.
  memory.set("memory.swappiness", "0");
  if (!memory.failure().empty()) GTEST_SKIP() << memory.failure();
  const std::string tooLarge = "Not enough memory for this series!\n\n";
  const struct {
    const char* what;
    WorkingFile file;
    std::vector<std::string> arguments;
    std::string input;
    std::string expected;
  } cases[] = {
      // 36 MB of values under a limit 1.4 times as large.
      {"a series that fits",
       {"input/m.txt", repeated("1\n", 9'000'000)},
       {"m"},
       "",
       texts::loaded("input/m.txt") + texts::no + "[1, 1, 1, 1, 1, 1, 1, ... 1, 1, 1] )\n\n"},
      // 60 MB of values in a file of 30 MB.
      {"a series that does not fit",
       {"input/m.txt", repeated("1\n", 15'000'000)},
       {"m"},
       "",
       texts::loaded("input/m.txt") + tooLarge},
      // Eight gigabytes for the values that the count asks for, three of them in the file.
      {"a formatted count that does not fit",
       {"input/formatted.txt", "2000000000\n1 2 3\n"},
       {},
       "1\n1\n2\n",
       texts::mainMenu + texts::fileMenu + texts::loaded("input/formatted.txt") + tooLarge +
           texts::againMenu + texts::farewell},
  };
  const std::string intoCgroup = "echo $$ > " + (memory.path() / "cgroup.procs").string() + " &&";
  for (const auto& c : cases) {
    for (const char* processors : {"taskset -c 0", ""}) {
      SCOPED_TRACE(std::string(c.what) + (*processors != '\0' ? " on one processor" : ""));
      const Outcome outcome = runProgram({c.file}, c.arguments, c.input, intoCgroup + processors);
      EXPECT_EQ(outcome.output, c.expected);
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
    }
  }
}

using DialogueMemory = MemoryLimitTest;

TEST_F(DialogueMemory, CountWithoutStorageIsAskedAgain) {
  const Outcome outcome = runProgram({}, {}, "2\n2147483647 9\n2\n1\n2\n2\n", "ulimit -v 1048576;");
  EXPECT_EQ(outcome.output, texts::mainMenu + texts::count +
                                "Not enough memory for that many elements!\n" + texts::count +
                                "The 1st element: The 2nd element: " + texts::yes + "[1, 2] )\n\n" +
                                texts::againMenu + texts::farewell);
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(DialogueMemory, FormattedCountWithoutStorageGetsNoVerdict) {
  const Outcome outcome = runProgram({{"input/formatted.txt", "2000000000\n1 2 3\n"}}, {},
                                     "1\n1\n2\n", "ulimit -v 1048576;");
  EXPECT_EQ(outcome.output,
            texts::mainMenu + texts::fileMenu + texts::loaded("input/formatted.txt") +
                "Not enough memory for this series!\n\n" + texts::againMenu + texts::farewell);
  EXPECT_EQ(outcome.status, 0);
}

// The lines past the count would need 32 MB as values, more than the limit leaves.
TEST_F(DialogueMemory, FormattedFileReadsNoTokenPastItsCount) {
  std::string content = "2 1 2\n";
  for (int i = 0; i < 8'000'000; ++i) content += "3\n";
  const Outcome outcome =
      runProgram({{"input/formatted.txt", content}}, {}, "1\n1\n2\n", "ulimit -v 24000;");
  EXPECT_EQ(outcome.output, texts::mainMenu + texts::fileMenu +
                                texts::loaded("input/formatted.txt") + texts::yes + "[1, 2] )\n\n" +
                                texts::againMenu + texts::farewell);
  EXPECT_EQ(outcome.status, 0);
}

// A word longer than the limit leaves room for is rejected like any other answer, and the
// dialogue goes on.
TEST_F(DialogueMemory, WordLongerThanMemoryHoldsIsABadAnswer) {
  // NOLINTNEXTLINE(bugprone-string-constructor): a word of 64 MiB, more than the limit holds.
  const std::string word(std::size_t{64} << 20, 'a');
  const Outcome outcome = runProgram({{"input/a2.txt", "1 5 9"}}, {},
                                     "1\n3\n" + word + " a2\na2\n2\n", "ulimit -v 24000;");
  EXPECT_EQ(outcome.output, texts::mainMenu + texts::fileMenu + texts::testcase +
                                texts::testcaseError + texts::testcase +
                                texts::loaded("input/a2.txt") + texts::yes + "[1, 5, 9] )\n\n" +
                                texts::againMenu + texts::farewell);
  EXPECT_EQ(outcome.status, 0);
}

// Where size_t has 32 bits, no vector holds 2^31 - 1 values of 32 bits, however much memory is
// free: the largest counts get the memory messages with no limit set. A 64-bit program may well
// get room for them, which is why DialogueMemory sets a limit there.
TEST(DialogueCountBeyondAVector, GetsTheMemoryMessagesOfItsEntry) {
  if (programPointerBits != 32) GTEST_SKIP() << "a 64-bit vector can hold any count";
  const struct {
    const char* name;
    std::vector<WorkingFile> files;
    std::string input;
    std::string expected;
  } largest[] = {
      {"keyboard",
       {},
       "2\n2147483647 9\n2\n1\n2\n2\n",
       texts::mainMenu + texts::count + "Not enough memory for that many elements!\n" +
           texts::count + "The 1st element: The 2nd element: " + texts::yes + "[1, 2] )\n\n" +
           texts::againMenu + texts::farewell},
      {"formatted file",
       {{"input/formatted.txt", "2147483647\n1 2 3\n"}},
       "1\n1\n2\n",
       texts::mainMenu + texts::fileMenu + texts::loaded("input/formatted.txt") +
           "Not enough memory for this series!\n\n" + texts::againMenu + texts::farewell},
  };
  for (const auto& transcript : largest) {
    SCOPED_TRACE(transcript.name);
    const Outcome outcome = runProgram(transcript.files, {}, transcript.input);
    EXPECT_EQ(outcome.output, transcript.expected);
    EXPECT_EQ(outcome.status, 0);
  }
}

// The least limit on the address space, in KiB to a page, under which the dialogue takes a
// keyboard count of `elements`: what the program needs of its own, and the series' storage in
// one piece, which the count reserves untouched.
int leastLimitForCount(int elements) {
  const std::string input = "2\n" + std::to_string(elements) + "\n";
  const std::string accepted =
      texts::mainMenu + texts::count + "The 1st element: \n" + texts::farewell;
  const auto acceptedUnder = [&](int kibibytes) {
    return runProgram({}, {}, input, addressSpaceLimit(kibibytes)).output == accepted;
  };
  return leastLimitUnderWhich(acceptedUnder, 4 * 1024 * 1024, 4);
}

// What reading a file may take beyond that, in KiB: the reader's block, the file's buffer and
// what they leave of the heap, with room to spare. A series that regrew, or one whose storage
// was kept for the next, takes megabytes more.
constexpr int fileReaderKibibytes = 1024;

std::string limitForSeriesOf(int elements) {
  return addressSpaceLimit(leastLimitForCount(elements) + fileReaderKibibytes);
}

// `elements` one-digit values, 0 to 9 in turn, one blank between each two.
std::string denseValues(int elements) {
  std::string values;
  for (int i = 0; i < elements; ++i) values += static_cast<char>('0' + i % 10) + " "s;
  values.pop_back();
  return values;
}

// The echo of denseValues for a multiple of ten elements.
const std::string denseEcho = "[0, 1, 2, 3, 4, 5, 6, ... 7, 8, 9] )\n\n";

// Without a separator after its last value, a file holds one value more than half its size: the
// most that the reservation made from the size alone must hold without regrowing.
TEST_F(DialogueMemory, DensestFlatFileFitsInTheRoomItsSizeReserves) {
  const int elements = 2'000'000;
  const Outcome outcome = runProgram({{"input/flat.txt", denseValues(elements)}}, {}, "1\n2\n2\n",
                                     limitForSeriesOf(elements));
  EXPECT_EQ(outcome.output, texts::mainMenu + texts::fileMenu + texts::loaded("input/flat.txt") +
                                texts::no + denseEcho + texts::againMenu + texts::farewell);
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(DialogueMemory, FormattedFileOfMillionsFitsInTheRoomItsCountReserves) {
  const int elements = 3'000'000;
  const Outcome outcome = runProgram(
      {{"input/formatted.txt", std::to_string(elements) + "\n" + denseValues(elements) + "\n"}}, {},
      "1\n1\n2\n", limitForSeriesOf(elements));
  EXPECT_EQ(outcome.output, texts::mainMenu + texts::fileMenu +
                                texts::loaded("input/formatted.txt") + texts::no + denseEcho +
                                texts::againMenu + texts::farewell);
  EXPECT_EQ(outcome.status, 0);
}

// A series that did not fit gives its memory back: whatever comes next has all the room that it
// would have had without it.
TEST_F(DialogueMemory, SeriesThatDidNotFitLeavesAllTheRoomToTheNext) {
  const int elements = 3'000'000;
  // Twice as many values as the limit leaves room for.
  const WorkingFile tooLarge = {"input/flat.txt", repeated("1\n", 2 * elements)};
  const std::string tooLargeRead = texts::mainMenu + texts::fileMenu +
                                   texts::loaded("input/flat.txt") +
                                   "Not enough memory for this series!\n\n" + texts::againMenu;
  const struct {
    const char* next;
    std::vector<WorkingFile> files;
    std::string input;
    std::string expected;
  } cases[] = {
      {"a keyboard count",
       {tooLarge},
       "1\n2\n1\n2\n" + std::to_string(elements) + "\n",
       tooLargeRead + texts::mainMenu + texts::count + "The 1st element: \n" + texts::farewell},
      {"a formatted file",
       {tooLarge, {"input/formatted.txt", std::to_string(elements) + "\n" + denseValues(elements)}},
       "1\n2\n1\n1\n1\n2\n",
       tooLargeRead + texts::mainMenu + texts::fileMenu + texts::loaded("input/formatted.txt") +
           texts::no + denseEcho + texts::againMenu + texts::farewell},
  };
  const std::string limit = limitForSeriesOf(elements);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next);
    const Outcome outcome = runProgram(c.files, {}, c.input, limit);
    EXPECT_EQ(outcome.output, c.expected);
    EXPECT_EQ(outcome.status, 0);
  }
}

// Where the room that the file's size asks for is refused, the values are counted first and the
// series takes exactly their room: under a limit that leaves no more than that, a series that
// grew by doubling would need its old and its new storage at once, half as much again.
TEST_F(ArgumentModeMemory, SeriesWhoseReservationIsRefusedTakesExactlyTheRoomItsCountNeeds) {
  const int elements = 1'000'000;
  const Outcome outcome =
      runProgram({{"input/m.txt", risingSeries(elements)}}, {"m"}, "", limitForSeriesOf(elements));
  EXPECT_EQ(outcome.output, texts::loaded("input/m.txt") + texts::yes +
                                "[-2000000000, -1999996000, -1999992000, -1999988000, "
                                "-1999984000, -1999980000, -1999976000, ... 1999988000, "
                                "1999992000, 1999996000] )\n\n");
  EXPECT_EQ(outcome.status, 0);
}

using StartUpMemory = MemoryLimitTest;

// How a run may end under a tight limit: as one of `endings` on standard output, or, without the
// memory to start, with its message alone.
void expectAnEndingOrARefusal(const Outcome& outcome, const std::vector<std::string>& endings) {
  if (outcome.status == 1) {
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, "monotonic: not enough memory to start\n");
    return;
  }
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors, "");
  EXPECT_NE(std::find(endings.begin(), endings.end(), outcome.output), endings.end())
      << outcome.output;
}

// At every limit under which the program starts at all, it ends as it should: judges, says that
// the series does not fit, or says that it has not the memory to start; never an abort from an
// allocation that nothing catches. The limits are tried four pages apart, down from the least
// under which the file is judged to where the system cannot load the program (status 127): where
// an allocation that nothing catches is refused, the program aborts over a span of limits many
// times as wide as that.
TEST_F(StartUpMemory, NoLimitUnderWhichTheProgramStartsAbortsIt) {
  const std::filesystem::path& directory = scratchDirectory();
  std::filesystem::create_directories(directory / "input");
  writeFile(directory / "input/a2.txt", "1 5 9\n");
  const std::string loaded = texts::loaded("input/a2.txt");
  const std::string verdict = texts::yes + "[1, 5, 9] )\n\n";
  const std::string tooLarge = "Not enough memory for this series!\n\n";
  const std::string fileRead = texts::mainMenu + texts::fileMenu + texts::testcase;
  const std::string farewell = texts::againMenu + texts::farewell;
  const struct {
    const char* mode;
    std::vector<std::string> arguments;
    std::string input;
    // The verdict first.
    std::vector<std::string> endings;
  } modes[] = {
      {"argument mode", {"a2"}, "", {loaded + verdict, loaded + tooLarge, tooLarge}},
      {"the dialogue",
       {},
       "1\n3\na2\n2\n",
       {fileRead + loaded + verdict + farewell, fileRead + loaded + tooLarge + farewell,
        fileRead + tooLarge + farewell}},
  };
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.mode);
    const auto runUnder = [&](int kibibytes) {
      return runProgramIn(directory, mode.arguments, mode.input, addressSpaceLimit(kibibytes));
    };
    const auto judgedUnder = [&](int kibibytes) {
      return runUnder(kibibytes).output == mode.endings.front();
    };
    int limit = leastLimitUnderWhich(judgedUnder, 65536, 16);
    for (Outcome outcome = runUnder(limit); outcome.status != 127;
         outcome = runUnder(limit -= 16)) {
      SCOPED_TRACE("under a limit of " + std::to_string(limit) + " KiB");
      expectAnEndingOrARefusal(outcome, mode.endings);
    }
  }
}

using ThirtyTwoBitSeries = MemoryLimitTest;

// Writes `line` `count` times to `path`, 64 Ki lines at a time: gigabytes without holding them.
void writeLines(const std::filesystem::path& path, const std::string& line, std::uintmax_t count) {
  constexpr std::uintmax_t linesPerChunk = 1 << 16;
  const std::string chunk = repeated(line, static_cast<int>(linesPerChunk));
  std::ofstream file(path, std::ios::binary);
  for (std::uintmax_t written = 0; written < count; written += linesPerChunk) {
    const std::uintmax_t lines = std::min(linesPerChunk, count - written);
    file.write(chunk.data(), static_cast<std::streamsize>(lines * line.size()));
  }
  EXPECT_TRUE(file.flush()) << "cannot write " << path;
}

// A flat file over 1 GiB can hold more values than a 32-bit vector, and more than the 268 M
// whose storage the address space holds twice over while it regrows: the reader must reserve
// what a vector can hold at once. On one processor as on all, since each sizes the series its own
// way.
TEST_F(ThirtyTwoBitSeries, FlatFileOverAGibibyteIsJudged) {
  if (programPointerBits != 32) GTEST_SKIP() << "a 64-bit vector holds any file's values";
  const std::filesystem::path& directory = scratchDirectory();
  constexpr std::uintmax_t values = 293'601'280;
  const std::string line = "1000\n";
  constexpr std::uintmax_t needed = std::uintmax_t{3} << 30;
  if (std::filesystem::space(directory).available < needed) {
    GTEST_SKIP() << "less than 3 GiB free in " << directory;
  }
  std::filesystem::create_directories(directory / "input");
  writeLines(directory / "input/big.txt", line, values);
  ASSERT_GT(std::filesystem::file_size(directory / "input/big.txt"), std::uintmax_t{1} << 30);
  const std::string expected = texts::loaded("input/big.txt") + texts::no +
                               "[1000, 1000, 1000, 1000, 1000, 1000, 1000, ... 1000, 1000, "
                               "1000] )\n\n";
  for (const char* processors : {"taskset -c 0", ""}) {
    SCOPED_TRACE(*processors != '\0' ? processors : "every processor");
    const Outcome outcome = runProgramIn(directory, {"big"}, "", processors);
    EXPECT_EQ(outcome.output, expected);
    EXPECT_EQ(outcome.status, 0);
  }
}

}  // namespace
