// Standard streams that fail: output that could not be written, to a full disk, a closed
// descriptor or a pipe without a reader, and standard input that could not be read. Either ends
// the run with status 1 and the reason on the error output, after all that the run would have
// done; the end of input is no failure.

#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): SIGPIPE is POSIX.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "tests/program.h"
#include "tests/support/scratch.h"
#include "tests/support/texts.h"

namespace {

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

struct UnreadableInput {
  const char* name;
  int (*makeDescriptor)();
  // The reason that the system gives, and that wine gives a Windows program.
  const char* posixReason;
  const char* wineReason;
};

const char* reasonFor(const UnreadableInput& input) {
  return programWritesCrLf ? input.wineReason : input.posixReason;
}

const UnreadableInput unreadableInputs[] = {
    {"closed", [] { return -1; }, "Bad file descriptor", "Invalid argument"},
    {"a directory", [] { return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }, "Is a directory",
     "Invalid argument"},
    {"open for writing only", [] { return open("/dev/null", O_WRONLY | O_CLOEXEC); },
     "Bad file descriptor", "Bad file descriptor"},
};

// A standard input that cannot be read is over: the waiting prompt gets its line break and the
// dialogue says goodbye. But since the answers were not read, the run fails, with the reason.
TEST(DialogueOnUnreadableInput, EndsAtTheMainMenuAndFails) {
  const std::string endedAtTheMainMenu = texts::mainMenu + "\n" + texts::farewell;
  for (const UnreadableInput& input : unreadableInputs) {
    SCOPED_TRACE(input.name);
    const PipedOutcome outcome = runOnDescriptor(input.makeDescriptor());
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.output, endedAtTheMainMenu + texts::readError(reasonFor(input)));
    EXPECT_EQ(outcome.status, 1);
  }
}

// The prompt's flush fails, then the read that it came before: the report gives the reason of the
// write, which is not the read's, and then the read's.
TEST(DialogueOnUnreadableInput, LostOutputIsReportedWithTheReasonOfTheWrite) {
  for (const UnreadableInput& input : unreadableInputs) {
    SCOPED_TRACE(input.name);
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    const PipedOutcome outcome = runOnDescriptor(input.makeDescriptor(), full);
    close(full);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.output,
              texts::writeError("No space left on device") + texts::readError(reasonFor(input)));
    EXPECT_EQ(outcome.status, 1);
  }
}

// Runs the dialogue on a non-blocking pipe that holds `typed`, whose writing end stays open while
// the program runs, so that its reads find no end of input, only nothing to read.
PipedOutcome runOnADryPipe(const std::string& typed) {
  int toProgram[2];
  if (pipe(toProgram) != 0) return {};
  const bool filled =
      write(toProgram[1], typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
  EXPECT_TRUE(filled && fcntl(toProgram[0], F_SETFL, O_NONBLOCK) == 0);
  PipedOutcome outcome = runOnDescriptor(toProgram[0]);
  close(toProgram[1]);
  return outcome;
}

// A non-blocking pipe with nothing in it fails the read at once, which is no end of input: its
// writer may still write. At the main menu, and in the middle of an entry.
TEST(DialogueOnUnreadableInput, NonBlockingPipeThatRunsDryFailsTheRun) {
  // Windows pipes have no non-blocking mode of this kind: wine waits for data instead.
  if (programWritesCrLf) GTEST_SKIP() << "a Windows program never sees a non-blocking pipe";
  const std::string readError = texts::readError("Resource temporarily unavailable");
  const struct {
    const char* name;
    std::string typed;
    std::string expected;
  } cases[] = {
      {"empty", "", texts::mainMenu + "\n" + texts::farewell + readError},
      {"dry in an entry", "2\n3\n1\n",
       texts::mainMenu + texts::count + "The 1st element: The 2nd element: \n" + texts::farewell +
           readError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PipedOutcome outcome = runOnADryPipe(c.typed);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.output, c.expected);
    EXPECT_EQ(outcome.status, 1);
  }
}

// The end of input is no failure, wherever it comes: the run ends as a success, with nothing on
// the error output.
TEST(DialogueAtTheEndOfInput, EndsAsASuccess) {
  for (const char* input : {"", "2\n3\n1\n", "2\n3\n1"}) {
    SCOPED_TRACE(input);
    const Outcome outcome = runProgram({}, {}, input);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(outcome.status, 0);
  }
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
