#include "tests/program.h"

#include <sys/wait.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/scratch.h"

namespace {

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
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
                     const std::string& shellPrefix) {
  const std::filesystem::path scratch = makeScratchDirectory("monotonic");
  writeFile(scratch / "stdin", input);
  std::string command =
      "cd " + shellQuoted(directory.string()) + " && " + shellPrefix + " timeout -k 5 60";
  for (const char* const* word = programCommand; *word != nullptr; ++word) {
    command += " " + shellQuoted(*word);
  }
  for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
  command += " <" + shellQuoted((scratch / "stdin").string()) + " >" +
             shellQuoted((scratch / "stdout").string());
  // NOLINTNEXTLINE(cert-env33-c): the shell gives the program its redirections and limits.
  const int status = std::system(command.c_str());
  Outcome outcome;
  outcome.output = nativeLineEnds(readFile(scratch / "stdout"));
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::filesystem::remove_all(scratch);
  return outcome;
}

Outcome runProgram(const std::vector<WorkingFile>& files, const std::vector<std::string>& arguments,
                   const std::string& input, const std::string& shellPrefix) {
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
  Outcome outcome = runProgramIn(directory, arguments, input, shellPrefix);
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

bool builtWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
  return __has_feature(address_sanitizer);
#else
  return false;
#endif
}
