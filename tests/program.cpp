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

bool builtWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
  return __has_feature(address_sanitizer);
#else
  return false;
#endif
}
