// The program started without an argument: the menu dialogue on standard input and output.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/program.h"
#include "tests/support/scratch.h"
#include "tests/support/texts.h"

namespace {

using namespace std::string_literals;

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

struct Transcript {
  const char* name;
  std::vector<WorkingFile> files;
  std::string input;
  std::string expected;
};

// NOLINTNEXTLINE(readability-identifier-naming): GoogleTest looks printers up by this name.
void PrintTo(const Transcript& transcript, std::ostream* out) { *out << transcript.name; }

class Dialogue : public ::testing::TestWithParam<Transcript> {};

TEST_P(Dialogue, PrintsExactlyTheTranscript) {
  const Transcript& transcript = GetParam();
  const Outcome outcome = runProgram(transcript.files, {}, transcript.input);
  EXPECT_EQ(outcome.output, transcript.expected);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(outcome.status, 0);
}

const std::vector<WorkingFile> twelveInFlat = {{"input/flat.txt", "1 2 3 4 5 6 7 8 9 10 11 12"}};

const Transcript transcripts[] = {
    // The screens and their error lines.
    {"ExitAtOnce", {}, "3\n", texts::mainMenu + texts::farewell},
    {"MainMenuRejectsOnlyWithItsErrorLine",
     {},
     "0\n4\n-1\nx\n5 1\n\n  \t\n3\n",
     texts::mainMenu + repeated(texts::mainError + texts::choose, 5) + texts::farewell},
    {"FileMenuCancelSkipsTheAgainMenu",
     {},
     "1\n4\n3\n",
     texts::mainMenu + texts::fileMenu + texts::mainMenu + texts::farewell},
    {"FileMenuRejectsOnlyWithItsErrorLine",
     {},
     "1\n5\n0\nx\n4\n3\n",
     texts::mainMenu + texts::fileMenu + repeated(texts::fileError + texts::choose, 3) +
         texts::mainMenu + texts::farewell},
    {"FormattedFile",
     {{"input/formatted.txt", "3\n10 20 30 40\n"}, {"input/flat.txt", "3 2 1"}},
     "1\n1\n2\n",
     texts::mainMenu + texts::fileMenu + texts::loaded("input/formatted.txt") + texts::yes +
         "[10, 20, 30] )\n\n" + texts::againMenu + texts::farewell},
    {"FlatFile",
     {{"input/formatted.txt", "2 1 2"}, {"input/flat.txt", "1 2 2\n"}},
     "1\n2\n2\n",
     texts::mainMenu + texts::fileMenu + texts::loaded("input/flat.txt") + texts::no +
         "[1, 2, 2] )\n\n" + texts::againMenu + texts::farewell},
    {"MissingFilesLeadToTheAgainMenu",
     {},
     "1\n1\n1\n1\n2\n2\n",
     texts::mainMenu + texts::fileMenu + texts::notFound("input/formatted.txt") + texts::againMenu +
         texts::mainMenu + texts::fileMenu + texts::notFound("input/flat.txt") + texts::againMenu +
         texts::farewell},
    {"AgainMenuRejectsOnlyWithItsErrorLine",
     {},
     "2\n0\n3\n0\nx\n1\n3\n",
     texts::mainMenu + texts::count + texts::yes + "[] )\n\n" + texts::againMenu +
         repeated(texts::againError + "Again? ", 3) + texts::mainMenu + texts::farewell},

    // The test case choice.
    {"TestcaseRead",
     {{"input/stress-test-1m-true.txt", "-1 0 1\n"}},
     "1\n3\nstress-test-1m-true\n2\n",
     texts::mainMenu + texts::fileMenu + texts::testcase +
         texts::loaded("input/stress-test-1m-true.txt") + texts::yes + "[-1, 0, 1] )\n\n" +
         texts::againMenu + texts::farewell},
    {"UnknownTestcaseAsksForTheNameAlone",
     {{"input/a1ii.txt", "2 1"}, {"input/a11.txt", "1"}},
     "1\n3\na11\nA1I a2\n  a1ii\n2\n",
     texts::mainMenu + texts::fileMenu + texts::testcase + texts::testcaseError + texts::testcase +
         texts::testcaseError + texts::testcase + texts::loaded("input/a1ii.txt") + texts::no +
         "[2, 1] )\n\n" + texts::againMenu + texts::farewell},
    {"TestcaseWithoutItsFile",
     {},
     "1\n3\nd7\n2\n",
     texts::mainMenu + texts::fileMenu + texts::testcase + texts::notFound("input/d7.txt") +
         texts::againMenu + texts::farewell},

    // Keyboard entry.
    {"KeyboardEntry",
     {},
     "2\n3\n1\n2\n3\n1\n3\n",
     texts::mainMenu + texts::count + "The 1st element: The 2nd element: The 3rd element: " +
         texts::yes + "[1, 2, 3] )\n\n" + texts::againMenu + texts::mainMenu + texts::farewell},
    {"KeyboardEntryWithBadAnswers",
     {},
     "2\nabc\n-1\n2\nx\n-7\n\n-7 8\n2\n",
     texts::mainMenu + texts::count + texts::countError + texts::count + texts::countError +
         texts::count + "The 1st element: " + texts::elementError +
         "The 1st element: The 2nd element: " + texts::no + "[-7, -7] )\n\n" + texts::againMenu +
         texts::farewell},
    {"KeyboardEntryOfNoElements",
     {},
     "2\n0\n2\n",
     texts::mainMenu + texts::count + texts::yes + "[] )\n\n" + texts::againMenu + texts::farewell},
    {"ElementsTypedOnTheCountLine",
     {},
     "2\n3 7 8\n9\n10\n2\n",
     texts::mainMenu + texts::count + "The 1st element: The 2nd element: The 3rd element: " +
         texts::yes + "[7, 9, 10] )\n\n" + texts::againMenu + texts::farewell},
    {"CrLfLineEnds",
     {},
     "2\r\n2\r\n1\r\n2\r\n2\r\n",
     texts::mainMenu + texts::count + "The 1st element: The 2nd element: " + texts::yes +
         "[1, 2] )\n\n" + texts::againMenu + texts::farewell},

    // Answers typed ahead feed the next screens without a wait.
    {"MenuAnswersTypedAhead",
     {{"input/flat.txt", "4 5"}},
     "1 2\n2\n",
     texts::mainMenu + texts::fileMenu + texts::loaded("input/flat.txt") + texts::yes +
         "[4, 5] )\n\n" + texts::againMenu + texts::farewell},
    {"WholeRunOnOneLine",
     {{"input/a2.txt", "1 5 9"}},
     "1 3 a2 1 2 2 5 6 3\n7\n2\n",
     texts::mainMenu + texts::fileMenu + texts::testcase + texts::loaded("input/a2.txt") +
         texts::yes + "[1, 5, 9] )\n\n" + texts::againMenu + texts::mainMenu + texts::count +
         "The 1st element: The 2nd element: " + texts::yes + "[5, 7] )\n\n" + texts::againMenu +
         texts::farewell},

    // Each reading replaces the series of the one before.
    {"KeyboardEntryReplacesAFileSeries", twelveInFlat, "1\n2\n1\n2\n2\n5\n6\n2\n",
     texts::mainMenu + texts::fileMenu + texts::loaded("input/flat.txt") + texts::yes +
         "[1, 2, 3, 4, 5, 6, 7, ... 10, 11, 12] )\n\n" + texts::againMenu + texts::mainMenu +
         texts::count + "The 1st element: The 2nd element: " + texts::yes + "[5, 6] )\n\n" +
         texts::againMenu + texts::farewell},
    {"FileReplacesAKeyboardSeries",
     {{"input/flat.txt", "9 8"}},
     "2\n3\n1\n2\n3\n1\n1\n2\n2\n",
     texts::mainMenu + texts::count +
         "The 1st element: The 2nd element: The 3rd element: " + texts::yes + "[1, 2, 3] )\n\n" +
         texts::againMenu + texts::mainMenu + texts::fileMenu + texts::loaded("input/flat.txt") +
         texts::no + "[9, 8] )\n\n" + texts::againMenu + texts::farewell},

    // The end of standard input ends the dialogue at whatever prompt it comes.
    {"EndAtTheMainMenu", {}, "", texts::mainMenu + "\n" + texts::farewell},
    {"EndAtTheFileMenu", {}, "1\n", texts::mainMenu + texts::fileMenu + "\n" + texts::farewell},
    {"EndAtTheTestcasePrompt",
     {},
     "1\n3\n",
     texts::mainMenu + texts::fileMenu + texts::testcase + "\n" + texts::farewell},
    {"EndAfterAnUnknownTestcase",
     {},
     "1\n3\nzz",
     texts::mainMenu + texts::fileMenu + texts::testcase + texts::testcaseError + texts::testcase +
         "\n" + texts::farewell},
    {"EndAtTheCount", {}, "2\n", texts::mainMenu + texts::count + "\n" + texts::farewell},
    {"EndAtAnElementPrintsNoVerdict",
     {},
     "2\n2\n5\n",
     texts::mainMenu + texts::count + "The 1st element: The 2nd element: \n" + texts::farewell},
    {"EndAtTheAgainMenu",
     {{"input/flat.txt", "1 2"}},
     "1\n2\n",
     texts::mainMenu + texts::fileMenu + texts::loaded("input/flat.txt") + texts::yes +
         "[1, 2] )\n\n" + texts::againMenu + "\n" + texts::farewell},
    {"EndInALoneMinusAtTheCount",
     {},
     "2\n-",
     texts::mainMenu + texts::count + "\n" + texts::farewell},
    {"EndInALoneMinusAtAnElement",
     {},
     "2\n2\n1\n-",
     texts::mainMenu + texts::count + "The 1st element: The 2nd element: \n" + texts::farewell},
    {"EndAfterAnUnreadableAnswer",
     {},
     "x",
     texts::mainMenu + texts::mainError + texts::choose + "\n" + texts::farewell},
    {"EndAfterARejectedAnswer",
     {},
     "5",
     texts::mainMenu + texts::mainError + texts::choose + "\n" + texts::farewell},
    {"LastAnswerWithoutLineBreakIsTaken", {}, "3", texts::mainMenu + texts::farewell},
    {"LastElementWithoutLineBreakIsTaken",
     {},
     "2\n1\n5",
     texts::mainMenu + texts::count + "The 1st element: " + texts::yes + "[5] )\n\n" +
         texts::againMenu + "\n" + texts::farewell},

    // Bytes that no answer can begin with.
    {"ByteOrderMark",
     {},
     "\xEF\xBB\xBF"
     "3\n3\n",
     texts::mainMenu + texts::mainError + texts::choose + texts::farewell},
    {"NulByte",
     {},
     "\0 3\n3\n"s,
     texts::mainMenu + texts::mainError + texts::choose + texts::farewell},
};

INSTANTIATE_TEST_SUITE_P(Program, Dialogue, ::testing::ValuesIn(transcripts),
                         [](const auto& param) { return std::string(param.param.name); });

// A dialogue that called back into the main menu would need a stack frame per return; this run
// has too little stack for even a few hundred of them.
TEST(DialogueReturns, NeverDeepenTheStack) {
  if (programRunsUnderEmulator) GTEST_SKIP() << "ulimit -s would limit the emulator's stack";
  const int returns = 10'000;
  const std::string input = repeated("1\n4\n2\n0\n1\n", returns) + "3\n";
  const std::string expected =
      repeated(texts::mainMenu + texts::fileMenu + texts::mainMenu + texts::count + texts::yes +
                   "[] )\n\n" + texts::againMenu,
               returns) +
      texts::mainMenu + texts::farewell;
  // Sanitizers need a stack of their own, so there the run has the usual one.
  const std::string limit = builtWithAddressSanitizer() ? "" : "ulimit -s 64;";
  const Outcome outcome = runProgram({}, {}, input, limit);
  // A plain comparison, so that a failure does not print megabytes.
  EXPECT_TRUE(outcome.output == expected)
      << "output of " << outcome.output.size() << " bytes, expected " << expected.size();
  EXPECT_EQ(outcome.status, 0);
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

TEST_F(DialogueMemory, WordTooLongForMemoryIsABadAnswer) {
  // NOLINTNEXTLINE(bugprone-string-constructor): a word too long for the memory limit.
  const std::string word(20'000'000, 'a');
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
  const Transcript largest[] = {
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
  for (const Transcript& transcript : largest) {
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
    const std::string limit = "ulimit -v " + std::to_string(kibibytes) + ";";
    return runProgram({}, {}, input, limit).output == accepted;
  };
  int fails = 1024;
  int fits = 4 * 1024 * 1024;
  EXPECT_TRUE(acceptedUnder(fits)) << "a count of " << elements << " under 4 GiB";
  while (fits - fails > 4) {
    const int middle = (fails + fits) / 2;
    (acceptedUnder(middle) ? fits : fails) = middle;
  }
  return fits;
}

// What reading a file may take beyond that, in KiB: the reader's block, the file's buffer and
// what they leave of the heap, with room to spare. A series that regrew, or one whose storage
// was kept for the next, takes megabytes more.
constexpr int fileReaderKibibytes = 1024;

std::string limitForSeriesOf(int elements) {
  return "ulimit -v " + std::to_string(leastLimitForCount(elements) + fileReaderKibibytes) + ";";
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

TEST(DialogueOnAPipe, ShowsEachPromptWhileItWaits) {
  // The count and the first element's digit come in one piece, and the rest of that element's
  // line only after its prompt has been seen.
  const PipedOutcome outcome = converse({{"Choose: ", "2\n"},
                                         {"Number of elements: ", "3\n1"},
                                         {"The 1st element: ", "\n"},
                                         {"The 2nd element: ", "2\n"},
                                         {"The 3rd element: ", "3\n"},
                                         {"Again? ", "1\n"},
                                         {"Choose: ", "3\n"}});
  EXPECT_FALSE(outcome.timedOut) << "waited in vain after:\n" << outcome.output;
  EXPECT_EQ(outcome.output, texts::mainMenu + texts::count +
                                "The 1st element: The 2nd element: The 3rd element: " + texts::yes +
                                "[1, 2, 3] )\n\n" + texts::againMenu + texts::mainMenu +
                                texts::farewell);
  EXPECT_EQ(outcome.status, 0);
}

struct UnreadableInput {
  const char* name;
  int (*makeDescriptor)();
};

const UnreadableInput unreadableInputs[] = {
    {"closed", [] { return -1; }},
    {"a directory", [] { return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }},
    {"open for writing only", [] { return open("/dev/null", O_WRONLY | O_CLOEXEC); }},
};

// A standard input that cannot be read is over: the waiting prompt gets its line break and the
// dialogue says goodbye, with nothing on the error output.
TEST(DialogueOnUnreadableInput, EndsAtTheMainMenu) {
  const std::string expected = texts::mainMenu + "\n" + texts::farewell;
  for (const UnreadableInput& input : unreadableInputs) {
    SCOPED_TRACE(input.name);
    const PipedOutcome outcome = runOnDescriptor(input.makeDescriptor());
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.output, expected);
    EXPECT_EQ(outcome.status, 0);
  }
}

// The prompt's flush fails, then the read that it came before: the report gives the reason of the
// write, not the read's.
TEST(DialogueOnUnreadableInput, LostOutputIsReportedWithTheReasonOfTheWrite) {
  for (const UnreadableInput& input : unreadableInputs) {
    SCOPED_TRACE(input.name);
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    const PipedOutcome outcome = runOnDescriptor(input.makeDescriptor(), full);
    close(full);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.output, texts::writeError("No space left on device"));
    EXPECT_EQ(outcome.status, 1);
  }
}

// A non-blocking pipe that has run dry fails the read at once, here in the middle of an entry.
TEST(DialogueOnUnreadableInput, EndsInTheMiddleOfAKeyboardEntry) {
  // Windows pipes have no non-blocking mode of this kind: wine waits for data instead.
  if (programWritesCrLf) GTEST_SKIP() << "a Windows program never sees a non-blocking pipe";
  int toProgram[2];
  ASSERT_EQ(pipe(toProgram), 0);
  const std::string typed = "2\n3\n1\n";
  ASSERT_EQ(write(toProgram[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  ASSERT_EQ(fcntl(toProgram[0], F_SETFL, O_NONBLOCK), 0);
  // The writing end stays open, so the reads find no end of input, only nothing to read.
  const PipedOutcome outcome = runOnDescriptor(toProgram[0]);
  close(toProgram[1]);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.output, texts::mainMenu + texts::count +
                                "The 1st element: The 2nd element: \n" + texts::farewell);
  EXPECT_EQ(outcome.status, 0);
}

// Output that could not be written is reported at the end with the reason of the write that
// failed: at the last flush, or long before, when the output filled the stream's buffer and a
// missing file came after.
TEST(DialogueLostOutput, IsReportedAtTheEndWithItsReason) {
  const struct {
    const char* name;
    std::string input;
  } runs[] = {
      {"lost at the end", "2\n2\n1\n2\n2\n"},
      {"lost before a missing file", repeated("x\n", 500) + "1\n2\n2\n"},
  };
  const struct {
    const char* redirection;
    const char* reason;
  } fates[] = {{">/dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
  for (const auto& run : runs) {
    for (const auto& fate : fates) {
      SCOPED_TRACE(std::string(run.name) + ", " + fate.redirection);
      const Outcome outcome = runProgram({}, {}, run.input, "", fate.redirection);
      EXPECT_EQ(outcome.errors, texts::writeError(fate.reason));
      EXPECT_EQ(outcome.status, 1);
    }
  }
}

// Lost output changes nothing in the dialogue, which goes on to the end of its input. The file of
// answers is open in this test too, and its offset, which the program shares, tells how far the
// program read.
TEST(DialogueLostOutput, ReadsAllOfItsInput) {
  const std::filesystem::path directory = makeScratchDirectory("monotonic");
  // Many times what the program reads at once, and output that fills its buffer many times.
  const std::string answers = repeated("x\n", 10'000) + "3\n";
  writeFile(directory / "answers", answers);
  const int input = open((directory / "answers").c_str(), O_RDONLY | O_CLOEXEC);
  // A second descriptor of the same open file, which keeps its offset once the run has closed the
  // first.
  const int offset = dup(input);
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  const PipedOutcome outcome = runOnDescriptor(input, full);
  close(full);
  EXPECT_EQ(lseek(offset, 0, SEEK_CUR), static_cast<off_t>(answers.size()));
  close(offset);
  std::filesystem::remove_all(directory);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.output, texts::writeError("No space left on device"));
  EXPECT_EQ(outcome.status, 1);
}

}  // namespace
