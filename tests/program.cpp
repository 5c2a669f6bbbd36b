// Running the built program for the end-to-end tests: through the shell in a scratch directory,
// on pipes for a conversation, or on a descriptor of the test's choosing.

#include "tests/program.h"

#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() is POSIX, declared only here.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "tests/support/scratch.h"

namespace {

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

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
// program writes to its error output thus shows in the transcript. Standard output goes to
// `standardOutput` instead when that is not -1.
pid_t startProgram(int input, int& output, int standardOutput) {
  int fromProgram[2];
  if (pipe(fromProgram) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    if (input < 0) {
      close(STDIN_FILENO);
    } else {
      dup2(input, STDIN_FILENO);
    }
    dup2(standardOutput < 0 ? fromProgram[1] : standardOutput, STDOUT_FILENO);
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

}  // namespace

std::string nativeLineEnds(const std::string& output) {
  if (!programWritesCrLf) return output;
  std::string native;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n') continue;
    if (output[i] == '\n' && (i == 0 || output[i - 1] != '\r')) native += "[LF without CR]";
    native += output[i];
  }
  return native;
}

Outcome runProgramIn(const std::filesystem::path& directory,
                     const std::vector<std::string>& arguments, const std::string& input,
                     const std::string& shellPrefix, const std::string& outputRedirection) {
  const std::filesystem::path scratch = makeScratchDirectory("monotonic");
  writeFile(scratch / "stdin", input);
  std::string command =
      "cd " + shellQuoted(directory.string()) + " && " + shellPrefix + " timeout -k 5 60";
  for (const char* const* word = programCommand; *word != nullptr; ++word) {
    command += " " + shellQuoted(*word);
  }
  for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
  // A redirection of standard output that follows takes the place of the first one.
  command += " <" + shellQuoted((scratch / "stdin").string()) + " >" +
             shellQuoted((scratch / "stdout").string()) + " 2>" +
             shellQuoted((scratch / "stderr").string()) + " " + outputRedirection;
  // NOLINTNEXTLINE(cert-env33-c): the shell gives the program its redirections and limits.
  const int status = std::system(command.c_str());
  Outcome outcome;
  outcome.output = nativeLineEnds(readFile(scratch / "stdout"));
  outcome.errors = nativeLineEnds(readFile(scratch / "stderr"));
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::filesystem::remove_all(scratch);
  return outcome;
}

Outcome runProgram(const std::vector<WorkingFile>& files, const std::vector<std::string>& arguments,
                   const std::string& input, const std::string& shellPrefix,
                   const std::string& outputRedirection) {
  const std::filesystem::path directory = makeScratchDirectory("monotonic");
  for (const WorkingFile& file : files) {
    const std::filesystem::path path = directory / file.path;
    if (file.path.ends_with('/')) {
      std::filesystem::create_directories(path);
      continue;
    }
    std::filesystem::create_directories(path.parent_path());
    writeFile(path, file.content);
  }
  Outcome outcome = runProgramIn(directory, arguments, input, shellPrefix, outputRedirection);
  std::filesystem::remove_all(directory);
  return outcome;
}

void writeProgramStarter(const std::filesystem::path& path) {
  std::string starter = "#!/bin/sh\nexec";
  for (const char* const* word = programCommand; *word != nullptr; ++word) {
    starter += " " + shellQuoted(*word);
  }
  writeFile(path, starter + " \"$@\"\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
}

Outcome runShellIn(const std::filesystem::path& directory, const std::string& command,
                   const std::string& input) {
  const std::filesystem::path scratch = makeScratchDirectory("monotonic");
  writeFile(scratch / "stdin", input);
  // A command of that name, first on the PATH, stands for the program.
  std::filesystem::create_directory(scratch / "bin");
  writeProgramStarter(scratch / "bin/monotonic");
  const std::string shellCommand = "cd " + shellQuoted(directory.string()) +
                                   " && PATH=" + shellQuoted((scratch / "bin").string()) +
                                   ":\"$PATH\" timeout -k 5 60 sh -c " + shellQuoted(command) +
                                   " <" + shellQuoted((scratch / "stdin").string()) + " >" +
                                   shellQuoted((scratch / "stdout").string());
  // NOLINTNEXTLINE(cert-env33-c): running a shell command is the point.
  const int status = std::system(shellCommand.c_str());
  Outcome outcome;
  outcome.output = readFile(scratch / "stdout");
  if (programWritesCrLf) {
    std::string lineFeeds;
    for (std::size_t i = 0; i < outcome.output.size(); ++i) {
      const bool crLf = outcome.output[i] == '\r' && i + 1 < outcome.output.size() &&
                        outcome.output[i + 1] == '\n';
      if (!crLf) lineFeeds += outcome.output[i];
    }
    outcome.output = lineFeeds;
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::filesystem::remove_all(scratch);
  return outcome;
}

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

bool builtWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
  return __has_feature(address_sanitizer);
#else
  return false;
#endif
}

void MemoryLimitTest::SetUp() {
  if (builtWithAddressSanitizer()) GTEST_SKIP() << "a memory limit would fall on ASan's own memory";
  if (programRunsUnderEmulator) GTEST_SKIP() << "a memory limit would fall on the emulator";
}

void MemoryLimitTest::TearDown() {
  if (scratch_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(scratch_, error);
}

const std::filesystem::path& MemoryLimitTest::scratchDirectory() {
  if (scratch_.empty()) scratch_ = makeScratchDirectory("monotonic-limits");
  return scratch_;
}

PipedOutcome converse(const std::vector<Exchange>& exchanges) {
  PipedOutcome outcome;
  int toProgram[2];
  if (pipe(toProgram) != 0) return outcome;
  int fromProgram = -1;
  const pid_t child = startProgram(toProgram[0], fromProgram, -1);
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

PipedOutcome runOnDescriptor(int input, int standardOutput) {
  PipedOutcome outcome;
  int fromProgram = -1;
  const pid_t child = startProgram(input, fromProgram, standardOutput);
  if (input >= 0) close(input);
  finishProgram(child, fromProgram, outcome);
  return outcome;
}
