#ifndef MONOTONIC_TESTS_PROGRAM_H_
#define MONOTONIC_TESTS_PROGRAM_H_

// How the end-to-end tests run the built program: in a scratch directory with its input/ files
// and its standard input from a string, or on pipes, holding a conversation with it.

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/program_command.h"

// What a run of the built program printed on standard output and on its error output, in the
// line ends of a Linux build (see nativeLineEnds), and its exit status.
struct Outcome {
  std::string output;
  std::string errors;
  int status = -1;
};

// A file to place below the working directory; a path that ends in '/' becomes a directory.
struct WorkingFile {
  std::string path;
  std::string content;
};

// Runs the program in `directory` with `arguments` and `input` as its whole standard input.
// `shellPrefix` is shell text put in front of the command, such as "ulimit -v 100000;". Standard
// output is captured, unless `outputRedirection` sends it elsewhere, such as ">/dev/full" or
// ">&-"; the error output is captured always. A run that hangs is killed after a minute and
// reported with exit status 124.
Outcome runProgramIn(const std::filesystem::path& directory,
                     const std::vector<std::string>& arguments, const std::string& input = {},
                     const std::string& shellPrefix = {},
                     const std::string& outputRedirection = {});

// The same in a fresh temporary directory that holds just `files`, removed afterwards.
Outcome runProgram(const std::vector<WorkingFile>& files, const std::vector<std::string>& arguments,
                   const std::string& input = {}, const std::string& shellPrefix = {},
                   const std::string& outputRedirection = {});

// Writes a shell script at `path` that runs the program, through the emulator when there is one,
// with the script's arguments.
void writeProgramStarter(const std::filesystem::path& path);

// Runs `command` through the shell in `directory`, with `input` as its whole standard input, where
// the word `monotonic` starts the program as the other runs do, through the emulator when there is
// one. What the command wrote on standard output comes back with each CR LF turned into LF: the
// Windows program's lines mix there with those of the other commands, which end in LF alone. A
// command that hangs is killed after a minute and reported with exit status 124.
Outcome runShellIn(const std::filesystem::path& directory, const std::string& command,
                   const std::string& input = {});

// The program's console output with the line ends that a Linux build writes. A Windows program
// writes every line break as CR LF, each of which becomes LF here; a lone LF is marked, so that
// it can match no expected output. The tests compare these bytes exactly.
std::string nativeLineEnds(const std::string& output);

// `text` `times` times over: answers typed again and again, and the screens they bring.
std::string repeated(const std::string& text, int times);

// True under AddressSanitizer, whose shadow memory rules out limits on the address space.
bool builtWithAddressSanitizer();

// The fixture of the tests that limit the program's memory, with ulimit -v or a cgroup: skipped
// under AddressSanitizer, and under an emulator, whose own memory the limit would fall on. A test
// that asks for a scratch directory has it removed afterwards, also when it fails.
class MemoryLimitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh directory of this test's own, the same on every call.
  const std::filesystem::path& scratchDirectory();

 private:
  std::filesystem::path scratch_;
};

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

// Runs the program without an argument on two pipes and holds the conversation. Each awaited
// text must show up while the program waits for the next piece, so it proves that the program
// flushed before it blocked. Every wait gives up after ten seconds.
PipedOutcome converse(const std::vector<Exchange>& exchanges);

// Runs the program without an argument with standard input open on `input`, which it closes, or
// closed for -1; and standard output on `standardOutput` when that is given.
PipedOutcome runOnDescriptor(int input, int standardOutput = -1);

#endif  // MONOTONIC_TESTS_PROGRAM_H_
