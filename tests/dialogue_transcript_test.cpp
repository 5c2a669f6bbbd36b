// The program started without an argument: the menu dialogue on standard input and output.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() is POSIX, declared only here.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/program.h"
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
  EXPECT_EQ(outcome.status, 0);
}

const std::vector<WorkingFile> twelveInFlat = {{"input/flat.txt", "1 2 3 4 5 6 7 8 9 10 11 12"}};

const Transcript transcripts[] = {
    // The screens and their error lines.
    {"ExitAtOnce", {}, "3\n", mainMenu + farewell},
    {"MainMenuRejectsOnlyWithItsErrorLine",
     {},
     "0\n4\n-1\nx\n5 1\n\n  \t\n3\n",
     mainMenu + repeated(mainError + choose, 5) + farewell},
    {"FileMenuCancelSkipsTheAgainMenu", {}, "1\n4\n3\n", mainMenu + fileMenu + mainMenu + farewell},
    {"FileMenuRejectsOnlyWithItsErrorLine",
     {},
     "1\n5\n0\nx\n4\n3\n",
     mainMenu + fileMenu + repeated(fileError + choose, 3) + mainMenu + farewell},
    {"FormattedFile",
     {{"input/formatted.txt", "3\n10 20 30 40\n"}, {"input/flat.txt", "3 2 1"}},
     "1\n1\n2\n",
     mainMenu + fileMenu + loaded("input/formatted.txt") + yes + "[10, 20, 30] )\n\n" + againMenu +
         farewell},
    {"FlatFile",
     {{"input/formatted.txt", "2 1 2"}, {"input/flat.txt", "1 2 2\n"}},
     "1\n2\n2\n",
     mainMenu + fileMenu + loaded("input/flat.txt") + no + "[1, 2, 2] )\n\n" + againMenu +
         farewell},
    {"MissingFilesLeadToTheAgainMenu",
     {},
     "1\n1\n1\n1\n2\n2\n",
     mainMenu + fileMenu + notFound("input/formatted.txt") + againMenu + mainMenu + fileMenu +
         notFound("input/flat.txt") + againMenu + farewell},
    {"AgainMenuRejectsOnlyWithItsErrorLine",
     {},
     "2\n0\n3\n0\nx\n1\n3\n",
     mainMenu + count + yes + "[] )\n\n" + againMenu + repeated(againError + "Again? ", 3) +
         mainMenu + farewell},

    // The test case choice.
    {"TestcaseRead",
     {{"input/stress-test-1m-true.txt", "-1 0 1\n"}},
     "1\n3\nstress-test-1m-true\n2\n",
     mainMenu + fileMenu + testcase + loaded("input/stress-test-1m-true.txt") + yes +
         "[-1, 0, 1] )\n\n" + againMenu + farewell},
    {"UnknownTestcaseAsksForTheNameAlone",
     {{"input/a1ii.txt", "2 1"}, {"input/a11.txt", "1"}},
     "1\n3\na11\nA1I a2\n  a1ii\n2\n",
     mainMenu + fileMenu + testcase + testcaseError + testcase + testcaseError + testcase +
         loaded("input/a1ii.txt") + no + "[2, 1] )\n\n" + againMenu + farewell},
    {"TestcaseWithoutItsFile",
     {},
     "1\n3\nd7\n2\n",
     mainMenu + fileMenu + testcase + notFound("input/d7.txt") + againMenu + farewell},

    // Keyboard entry.
    {"KeyboardEntry",
     {},
     "2\n3\n1\n2\n3\n1\n3\n",
     mainMenu + count + "The 1st element: The 2nd element: The 3rd element: " + yes +
         "[1, 2, 3] )\n\n" + againMenu + mainMenu + farewell},
    {"KeyboardEntryWithBadAnswers",
     {},
     "2\nabc\n-1\n2\nx\n-7\n\n-7 8\n2\n",
     mainMenu + count + countError + count + countError + count +
         "The 1st element: " + elementError + "The 1st element: The 2nd element: " + no +
         "[-7, -7] )\n\n" + againMenu + farewell},
    {"KeyboardEntryOfNoElements",
     {},
     "2\n0\n2\n",
     mainMenu + count + yes + "[] )\n\n" + againMenu + farewell},
    {"ElementsTypedOnTheCountLine",
     {},
     "2\n3 7 8\n9\n10\n2\n",
     mainMenu + count + "The 1st element: The 2nd element: The 3rd element: " + yes +
         "[7, 9, 10] )\n\n" + againMenu + farewell},
    {"CrLfLineEnds",
     {},
     "2\r\n2\r\n1\r\n2\r\n2\r\n",
     mainMenu + count + "The 1st element: The 2nd element: " + yes + "[1, 2] )\n\n" + againMenu +
         farewell},

    // Answers typed ahead feed the next screens without a wait.
    {"MenuAnswersTypedAhead",
     {{"input/flat.txt", "4 5"}},
     "1 2\n2\n",
     mainMenu + fileMenu + loaded("input/flat.txt") + yes + "[4, 5] )\n\n" + againMenu + farewell},
    {"WholeRunOnOneLine",
     {{"input/a2.txt", "1 5 9"}},
     "1 3 a2 1 2 2 5 6 3\n7\n2\n",
     mainMenu + fileMenu + testcase + loaded("input/a2.txt") + yes + "[1, 5, 9] )\n\n" + againMenu +
         mainMenu + count + "The 1st element: The 2nd element: " + yes + "[5, 7] )\n\n" +
         againMenu + farewell},

    // Each reading replaces the series of the one before.
    {"KeyboardEntryReplacesAFileSeries", twelveInFlat, "1\n2\n1\n2\n2\n5\n6\n2\n",
     mainMenu + fileMenu + loaded("input/flat.txt") + yes +
         "[1, 2, 3, 4, 5, 6, 7, ... 10, 11, 12] )\n\n" + againMenu + mainMenu + count +
         "The 1st element: The 2nd element: " + yes + "[5, 6] )\n\n" + againMenu + farewell},
    {"FileReplacesAKeyboardSeries",
     {{"input/flat.txt", "9 8"}},
     "2\n3\n1\n2\n3\n1\n1\n2\n2\n",
     mainMenu + count + "The 1st element: The 2nd element: The 3rd element: " + yes +
         "[1, 2, 3] )\n\n" + againMenu + mainMenu + fileMenu + loaded("input/flat.txt") + no +
         "[9, 8] )\n\n" + againMenu + farewell},

    // The end of standard input ends the dialogue at whatever prompt it comes.
    {"EndAtTheMainMenu", {}, "", mainMenu + "\n" + farewell},
    {"EndAtTheFileMenu", {}, "1\n", mainMenu + fileMenu + "\n" + farewell},
    {"EndAtTheTestcasePrompt", {}, "1\n3\n", mainMenu + fileMenu + testcase + "\n" + farewell},
    {"EndAfterAnUnknownTestcase",
     {},
     "1\n3\nzz",
     mainMenu + fileMenu + testcase + testcaseError + testcase + "\n" + farewell},
    {"EndAtTheCount", {}, "2\n", mainMenu + count + "\n" + farewell},
    {"EndAtAnElementPrintsNoVerdict",
     {},
     "2\n2\n5\n",
     mainMenu + count + "The 1st element: The 2nd element: \n" + farewell},
    {"EndAtTheAgainMenu",
     {{"input/flat.txt", "1 2"}},
     "1\n2\n",
     mainMenu + fileMenu + loaded("input/flat.txt") + yes + "[1, 2] )\n\n" + againMenu + "\n" +
         farewell},
    {"EndInALoneMinusAtTheCount", {}, "2\n-", mainMenu + count + "\n" + farewell},
    {"EndInALoneMinusAtAnElement",
     {},
     "2\n2\n1\n-",
     mainMenu + count + "The 1st element: The 2nd element: \n" + farewell},
    {"EndAfterAnUnreadableAnswer", {}, "x", mainMenu + mainError + choose + "\n" + farewell},
    {"EndAfterARejectedAnswer", {}, "5", mainMenu + mainError + choose + "\n" + farewell},
    {"LastAnswerWithoutLineBreakIsTaken", {}, "3", mainMenu + farewell},
    {"LastElementWithoutLineBreakIsTaken",
     {},
     "2\n1\n5",
     mainMenu + count + "The 1st element: " + yes + "[5] )\n\n" + againMenu + "\n" + farewell},

    // Bytes that no answer can begin with.
    {"ByteOrderMark",
     {},
     "\xEF\xBB\xBF"
     "3\n3\n",
     mainMenu + mainError + choose + farewell},
    {"NulByte", {}, "\0 3\n3\n"s, mainMenu + mainError + choose + farewell},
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
      repeated(mainMenu + fileMenu + mainMenu + count + yes + "[] )\n\n" + againMenu, returns) +
      mainMenu + farewell;
  // Sanitizers need a stack of their own, so there the run has the usual one.
  const std::string limit = builtWithAddressSanitizer() ? "" : "ulimit -s 64;";
  const Outcome outcome = runProgram({}, {}, input, limit);
  // A plain comparison, so that a failure does not print megabytes.
  EXPECT_TRUE(outcome.output == expected)
      << "output of " << outcome.output.size() << " bytes, expected " << expected.size();
  EXPECT_EQ(outcome.status, 0);
}

// Under ASan the address space cannot be limited: its shadow memory alone exceeds any limit.
class DialogueMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (builtWithAddressSanitizer()) GTEST_SKIP() << "address-space limits do not work under ASan";
    if (programRunsUnderEmulator) GTEST_SKIP() << "ulimit -v would limit the emulator's memory";
  }
};

TEST_F(DialogueMemory, CountWithoutStorageIsAskedAgain) {
  const Outcome outcome = runProgram({}, {}, "2\n2147483647 9\n2\n1\n2\n2\n", "ulimit -v 1048576;");
  EXPECT_EQ(outcome.output, mainMenu + count + "Not enough memory for that many elements!\n" +
                                count + "The 1st element: The 2nd element: " + yes +
                                "[1, 2] )\n\n" + againMenu + farewell);
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(DialogueMemory, FormattedCountWithoutStorageGetsNoVerdict) {
  const Outcome outcome = runProgram({{"input/formatted.txt", "2000000000\n1 2 3\n"}}, {},
                                     "1\n1\n2\n", "ulimit -v 1048576;");
  EXPECT_EQ(outcome.output, mainMenu + fileMenu + loaded("input/formatted.txt") +
                                "Not enough memory for this series!\n\n" + againMenu + farewell);
  EXPECT_EQ(outcome.status, 0);
}

// The lines past the count would need 32 MB as values, more than the limit leaves.
TEST_F(DialogueMemory, FormattedFileReadsNoTokenPastItsCount) {
  std::string content = "2 1 2\n";
  for (int i = 0; i < 8'000'000; ++i) content += "3\n";
  const Outcome outcome =
      runProgram({{"input/formatted.txt", content}}, {}, "1\n1\n2\n", "ulimit -v 24000;");
  EXPECT_EQ(outcome.output, mainMenu + fileMenu + loaded("input/formatted.txt") + yes +
                                "[1, 2] )\n\n" + againMenu + farewell);
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(DialogueMemory, WordTooLongForMemoryIsABadAnswer) {
  // NOLINTNEXTLINE(bugprone-string-constructor): a word too long for the memory limit.
  const std::string word(20'000'000, 'a');
  const Outcome outcome = runProgram({{"input/a2.txt", "1 5 9"}}, {},
                                     "1\n3\n" + word + " a2\na2\n2\n", "ulimit -v 24000;");
  EXPECT_EQ(outcome.output, mainMenu + fileMenu + testcase + testcaseError + testcase +
                                loaded("input/a2.txt") + yes + "[1, 5, 9] )\n\n" + againMenu +
                                farewell);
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
       mainMenu + count + "Not enough memory for that many elements!\n" + count +
           "The 1st element: The 2nd element: " + yes + "[1, 2] )\n\n" + againMenu + farewell},
      {"formatted file",
       {{"input/formatted.txt", "2147483647\n1 2 3\n"}},
       "1\n1\n2\n",
       mainMenu + fileMenu + loaded("input/formatted.txt") +
           "Not enough memory for this series!\n\n" + againMenu + farewell},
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
  const std::string accepted = mainMenu + count + "The 1st element: \n" + farewell;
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
  EXPECT_EQ(outcome.output,
            mainMenu + fileMenu + loaded("input/flat.txt") + no + denseEcho + againMenu + farewell);
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(DialogueMemory, FormattedFileOfMillionsFitsInTheRoomItsCountReserves) {
  const int elements = 3'000'000;
  const Outcome outcome = runProgram(
      {{"input/formatted.txt", std::to_string(elements) + "\n" + denseValues(elements) + "\n"}}, {},
      "1\n1\n2\n", limitForSeriesOf(elements));
  EXPECT_EQ(outcome.output, mainMenu + fileMenu + loaded("input/formatted.txt") + no + denseEcho +
                                againMenu + farewell);
  EXPECT_EQ(outcome.status, 0);
}

// A series that did not fit gives its memory back: whatever comes next has all the room that it
// would have had without it.
TEST_F(DialogueMemory, SeriesThatDidNotFitLeavesAllTheRoomToTheNext) {
  const int elements = 3'000'000;
  // Twice as many values as the limit leaves room for.
  const WorkingFile tooLarge = {"input/flat.txt", repeated("1\n", 2 * elements)};
  const std::string tooLargeRead = mainMenu + fileMenu + loaded("input/flat.txt") +
                                   "Not enough memory for this series!\n\n" + againMenu;
  const struct {
    const char* next;
    std::vector<WorkingFile> files;
    std::string input;
    std::string expected;
  } cases[] = {
      {"a keyboard count",
       {tooLarge},
       "1\n2\n1\n2\n" + std::to_string(elements) + "\n",
       tooLargeRead + mainMenu + count + "The 1st element: \n" + farewell},
      {"a formatted file",
       {tooLarge, {"input/formatted.txt", std::to_string(elements) + "\n" + denseValues(elements)}},
       "1\n2\n1\n1\n1\n2\n",
       tooLargeRead + mainMenu + fileMenu + loaded("input/formatted.txt") + no + denseEcho +
           againMenu + farewell},
  };
  const std::string limit = limitForSeriesOf(elements);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next);
    const Outcome outcome = runProgram(c.files, {}, c.input, limit);
    EXPECT_EQ(outcome.output, c.expected);
    EXPECT_EQ(outcome.status, 0);
  }
}

// One step of a conversation on pipes: wait until `awaited` has appeared on the program's
// standard output, then type `typed`.
struct Exchange {
  std::string awaited;
  std::string typed;
};

struct PipedOutcome {
  std::string output;
  bool timedOut = false;
  int status = -1;
};

// Reads what the program has written within `deadline`; false at the end of its output or when
// the deadline has passed.
bool readSome(int fd, std::string& output, std::chrono::steady_clock::time_point deadline,
              bool& timedOut) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  pollfd ready = {fd, POLLIN, 0};
  const int polled = poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
  if (polled < 0 && errno == EINTR) return true;
  if (polled <= 0) {
    timedOut = true;
    return false;
  }
  char buffer[4096];
  const ssize_t received = read(fd, buffer, sizeof buffer);
  if (received <= 0) return false;
  output.append(buffer, static_cast<std::size_t>(received));
  return true;
}

// Starts the program without an argument, with `input` as its standard input (closed when it is
// -1) and both its output streams on one pipe, whose reading end goes to `output`. Whatever the
// program writes to its error output thus shows in the transcript.
pid_t startProgram(int input, int& output) {
  int fromProgram[2];
  if (pipe(fromProgram) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    if (input < 0) {
      close(STDIN_FILENO);
    } else {
      dup2(input, STDIN_FILENO);
    }
    dup2(fromProgram[1], STDOUT_FILENO);
    dup2(fromProgram[1], STDERR_FILENO);
    closefrom(STDERR_FILENO + 1);
    // execv takes the words as non-const, but leaves them alone.
    execv(programCommand[0], const_cast<char* const*>(programCommand));
    _exit(127);
  }
  close(fromProgram[1]);
  output = fromProgram[0];
  return child;
}

// Reads the rest of the program's output, for ten seconds at most, then waits for its end.
void finishProgram(pid_t child, int output, PipedOutcome& outcome) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!outcome.timedOut && readSome(output, outcome.output, deadline, outcome.timedOut)) {
  }
  close(output);
  if (outcome.timedOut) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.output = nativeLineEnds(outcome.output);
}

// Runs the program on two pipes and holds the conversation. Each awaited text must show up while
// the program waits for the next piece, so it proves that the program flushed before it blocked.
// Every wait gives up after ten seconds.
PipedOutcome converse(const std::vector<Exchange>& exchanges) {
  PipedOutcome outcome;
  int toProgram[2];
  if (pipe(toProgram) != 0) return outcome;
  int fromProgram = -1;
  const pid_t child = startProgram(toProgram[0], fromProgram);
  close(toProgram[0]);
  // A program that died early must fail the test, not kill it with SIGPIPE.
  const auto previousHandler = signal(SIGPIPE, SIG_IGN);
  std::size_t seen = 0;
  for (const Exchange& exchange : exchanges) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::size_t found = outcome.output.find(exchange.awaited, seen);
    while (found == std::string::npos &&
           readSome(fromProgram, outcome.output, deadline, outcome.timedOut)) {
      found = outcome.output.find(exchange.awaited, seen);
    }
    if (found == std::string::npos) break;
    seen = found + exchange.awaited.size();
    if (write(toProgram[1], exchange.typed.data(), exchange.typed.size()) < 0) break;
  }
  close(toProgram[1]);
  finishProgram(child, fromProgram, outcome);
  static_cast<void>(signal(SIGPIPE, previousHandler));
  return outcome;
}

// Runs the program with standard input open on `input`, which it closes, or closed for -1.
PipedOutcome runOnDescriptor(int input) {
  PipedOutcome outcome;
  int fromProgram = -1;
  const pid_t child = startProgram(input, fromProgram);
  if (input >= 0) close(input);
  finishProgram(child, fromProgram, outcome);
  return outcome;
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
  EXPECT_EQ(outcome.output, mainMenu + count +
                                "The 1st element: The 2nd element: The 3rd element: " + yes +
                                "[1, 2, 3] )\n\n" + againMenu + mainMenu + farewell);
  EXPECT_EQ(outcome.status, 0);
}

// A standard input that cannot be read is over: the waiting prompt gets its line break and the
// dialogue says goodbye, with nothing on the error output.
TEST(DialogueOnUnreadableInput, EndsAtTheMainMenu) {
  const struct {
    const char* name;
    int input;
  } cases[] = {
      {"closed", -1},
      {"a directory", open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)},
      {"open for writing only", open("/dev/null", O_WRONLY | O_CLOEXEC)},
  };
  const std::string expected = mainMenu + "\n" + farewell;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PipedOutcome outcome = runOnDescriptor(c.input);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.output, expected);
    EXPECT_EQ(outcome.status, 0);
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
  EXPECT_EQ(outcome.output, mainMenu + count + "The 1st element: The 2nd element: \n" + farewell);
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
