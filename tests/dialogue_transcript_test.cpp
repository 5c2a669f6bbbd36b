// The program started without an argument: the menu dialogue on standard input and output.

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/program.h"
#include "tests/support/texts.h"

namespace {

using namespace std::string_literals;

// Runs the program's menu dialogue on prepared input and compares all that it prints with the
// exact text expected. A table gives the working files, the input and the output of each run, and
// one parameterized test takes its rows one at a time, also wanting an empty error output and
// status 0. Two separate tests cover what a row cannot express: thousands of returns to the main
// menu on a small stack, and prompts that must arrive over a pipe before their answers are sent.
struct Transcript {
  // Ends up in the test's name, so it must be unique in the table and hold only characters that
  // GoogleTest accepts there: letters, digits and underscores.
  const char* name;
  // Paths with their contents. Some rows add a decoy: FormattedFile also has a flat file "3 2 1",
  // so reading the wrong one would change both the verdict and the series.
  std::vector<WorkingFile> files;
  // A string with its own length, because the NulByte row starts with a zero byte; without the s
  // suffix its literal would convert to an empty string. In the ByteOrderMark row the literal is
  // split after \xBF, since a hex escape would otherwise take the following 3 as one more digit.
  std::string input;
  // Standard output from the first menu to the last byte. The input is not echoed, so prompts
  // answered in turn stand side by side, as in "The 1st element: The 2nd element: ".
  std::string expected;
};

// NOLINTNEXTLINE(readability-identifier-naming): GoogleTest looks printers up by this name.
void PrintTo(const Transcript& transcript, std::ostream* out) { *out << transcript.name; }

// Holds no state, since all that a run needs is in its parameter; rows can therefore run alone or
// in any order.
class Dialogue : public ::testing::TestWithParam<Transcript> {};

TEST_P(Dialogue, PrintsExactlyTheTranscript) {
  const Transcript& transcript = GetParam();
  // The empty second argument is the program's argument list, and it is what selects the dialogue.
  const Outcome outcome = runProgram(transcript.files, {}, transcript.input);
  EXPECT_EQ(outcome.output, transcript.expected);
  // Rejected answers and missing files are reported within the dialogue on standard output, so
  // nothing may appear here even in those rows.
  EXPECT_EQ(outcome.errors, "");
  // Also holds where the input ends in the middle of an entry or a file is missing: neither counts
  // as a failure of the run.
  EXPECT_EQ(outcome.status, 0);
}

// Twelve elements are enough for the printed series to be shortened: seven, then dots, then the
// last three. It must stand before the table, which copies it during initialization.
const std::vector<WorkingFile> twelveInFlat = {{"input/flat.txt", "1 2 3 4 5 6 7 8 9 10 11 12"}};

// A formatted file of the values 1 to `count`, one a line: past 30000 it is longer than the
// reader's block, short enough to be read on one thread.
std::string formattedRising(int count) {
  std::string content = std::to_string(count) + "\n";
  for (int i = 1; i <= count; ++i) content += std::to_string(i) + "\n";
  return content;
}

// The dialogue that reads the formatted file once and quits, and what it prints before the verdict.
const std::string readFormattedOnce = "1\n1\n2\n";
const std::string formattedLoaded =
    texts::mainMenu + texts::fileMenu + texts::loaded("input/formatted.txt");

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
    // A count of 1 without a token is the one element 0: no pair, so no repeat. Past 4 MiB the
    // file is read on threads where there are processors for them.
    {"FormattedCountOfOneWithOnlyWhitespaceAfterIt",
     {{"input/formatted.txt", "1 \n\t\r\n "}},
     readFormattedOnce,
     formattedLoaded + texts::yes + "[0] )\n\n" + texts::againMenu + texts::farewell},
    {"LargeFormattedCountOfOneWithOnlyWhitespaceAfterIt",
     {{"input/formatted.txt", "1\n" + repeated(" \n", 3 << 20)}},
     readFormattedOnce,
     formattedLoaded + texts::yes + "[0] )\n\n" + texts::againMenu + texts::farewell},
    {"FormattedFileLongerThanAReadBlock",
     {{"input/formatted.txt", formattedRising(40'000)}},
     readFormattedOnce,
     formattedLoaded + texts::yes + "[1, 2, 3, 4, 5, 6, 7, ... 39998, 39999, 40000] )\n\n" +
         texts::againMenu + texts::farewell},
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

// The lambda replaces GoogleTest's running numbers with the row's name, so a failure or a filter
// reads Program/Dialogue.PrintsExactlyTheTranscript/FlatFile, and inserting a row renames no other
// test.
INSTANTIATE_TEST_SUITE_P(Program, Dialogue, ::testing::ValuesIn(transcripts),
                         [](const auto& param) { return std::string(param.param.name); });

// A dialogue that called back into the main menu would need a stack frame per return; this run
// has too little stack for even a few hundred of them.
TEST(DialogueReturns, NeverDeepenTheStack) {
  if (programRunsUnderEmulator) GTEST_SKIP() << "ulimit -s would limit the emulator's stack";
  // Each round goes back to the main menu twice, which makes 20,000 returns. A stack of 64 KB has
  // 65,536 bytes, little more than 3 for each, so not even a return address could be kept per
  // return.
  const int returns = 10'000;
  // One round opens the file menu (1), cancels it (4), chooses keyboard entry (2) with no elements
  // (0) and asks for the main menu again (1). The final 3 leaves from there.
  const std::string input = repeated("1\n4\n2\n0\n1\n", returns) + "3\n";
  // The cancel accounts for the second main menu within a round. The menu that a round's last
  // answer brings up is the first text of the next round, so after the last round one more stands
  // before the farewell.
  const std::string expected =
      repeated(texts::mainMenu + texts::fileMenu + texts::mainMenu + texts::count + texts::yes +
                   "[] )\n\n" + texts::againMenu,
               returns) +
      texts::mainMenu + texts::farewell;
  // Sanitizers need a stack of their own, so there the run has the usual one.
  const std::string limit = builtWithAddressSanitizer() ? "" : "ulimit -s 64;";
  // The limit is a shell command put before the program's own, hence its closing semicolon; the
  // program inherits it from that shell.
  const Outcome outcome = runProgram({}, {}, input, limit);
  // A plain comparison, so that a failure does not print megabytes.
  EXPECT_TRUE(outcome.output == expected)
      << "output of " << outcome.output.size() << " bytes, expected " << expected.size();
  // A stack overflow would end the program by a signal, which shows here as a status other than 0.
  EXPECT_EQ(outcome.status, 0);
}

// Every file that the dialogue reads is closed again: under a limit of 16 open files, each reader
// reads its file more times over.
TEST(DialogueOfManyReadings, RunsOutOfNoDescriptors) {
  const int readings = 20;
  const std::string again = texts::againMenu;
  const Outcome outcome = runProgram(
      {{"input/flat.txt", "1 2"}, {"input/formatted.txt", "2 3 4"}, {"input/a2.txt", "1 5 9"}}, {},
      repeated("1\n2\n1\n1\n1\n1\n1\n3\na2\n1\n", readings) + "3\n", "ulimit -n 16;");
  const std::string expected =
      repeated(texts::mainMenu + texts::fileMenu + texts::loaded("input/flat.txt") + texts::yes +
                   "[1, 2] )\n\n" + again + texts::mainMenu + texts::fileMenu +
                   texts::loaded("input/formatted.txt") + texts::yes + "[3, 4] )\n\n" + again +
                   texts::mainMenu + texts::fileMenu + texts::testcase +
                   texts::loaded("input/a2.txt") + texts::yes + "[1, 5, 9] )\n\n" + again,
               readings) +
      texts::mainMenu + texts::farewell;
  // A plain comparison, so that a failure does not print the whole transcript twice.
  EXPECT_TRUE(outcome.output == expected) << outcome.output.substr(0, 2000) << outcome.errors;
  EXPECT_EQ(outcome.status, 0);
}

// A series file that is a pipe gets its bytes as its writer writes them, in pieces with pauses
// between: the file ends where the writer closes it, not at the first read that gave fewer bytes
// than asked.
TEST(DialogueOnAPipeFile, ReadsEveryPieceOfIt) {
  const struct {
    const char* reader;
    const char* name;
    const char* answers;
    // The pieces, as printf formats.
    std::vector<std::string> pieces;
    std::string verdict;
  } cases[] = {
      {"flat", "flat", "1\n2\n2\n", {"1 2 ", "0\\n"}, texts::no + "[1, 2, 0] )\n\n"},
      {"formatted",
       "formatted",
       "1\n1\n2\n",
       {"3\\n", "1 2 ", "3\\n"},
       texts::yes + "[1, 2, 3] )\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reader);
    const std::string path = "input/" + std::string(c.name) + ".txt";
    std::string writer;
    for (const std::string& piece : c.pieces) {
      if (!writer.empty()) writer += " sleep 0.5;";
      writer.append(" printf '").append(piece).append("';");
    }
    // The writer waits in its open until the program opens the pipe to read it.
    std::string setUp = "mkfifo " + path;
    setUp.append("; {").append(writer).append(" } >").append(path).append(" & ");
    const Outcome outcome = runProgram({{"input/", ""}}, {}, c.answers, setUp);
    std::string expected = texts::mainMenu + texts::fileMenu;
    expected.append(texts::loaded(path)).append(c.verdict).append(texts::againMenu);
    expected.append(texts::farewell);
    EXPECT_EQ(outcome.output, expected);
    EXPECT_EQ(outcome.status, 0);
  }
}

// Each pair is a prompt to wait for and the answer to send once it has come. Output to a pipe is
// normally buffered in full, so a prompt that is not flushed before the read would leave both
// sides waiting. The split "3\n1" checks the harder case: input is already there when the first
// element is asked for, but the number may still go on, so the prompt must be out before the
// program waits for the rest.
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
  // Comes first because a timeout explains the failures below it; the output so far ends just
  // before the prompt that never came.
  EXPECT_FALSE(outcome.timedOut) << "waited in vain after:\n" << outcome.output;
  // Waiting for prompts says nothing about the text between them, so the whole output is compared
  // as well. The verdict on [1, 2, 3] also shows that the divided first element was read as 1.
  EXPECT_EQ(outcome.output, texts::mainMenu + texts::count +
                                "The 1st element: The 2nd element: The 3rd element: " + texts::yes +
                                "[1, 2, 3] )\n\n" + texts::againMenu + texts::mainMenu +
                                texts::farewell);
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
