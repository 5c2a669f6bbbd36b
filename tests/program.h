#ifndef MONOTONIC_TESTS_PROGRAM_H_
#define MONOTONIC_TESTS_PROGRAM_H_

#include <filesystem>
#include <string>
#include <vector>

#include "tests/program_command.h"

// What a run of the built program printed on standard output, in the line ends of a Linux build
// (see nativeLineEnds), and its exit status.
struct Outcome {
  std::string output;
  int status = -1;
};

// A file to place below the working directory; a path that ends in '/' becomes a directory.
struct WorkingFile {
  std::string path;
  std::string content;
};

// Runs the program in `directory` with `arguments` and `input` as its whole standard input.
// `shellPrefix` is shell text put in front of the command, such as "ulimit -v 100000;". A run
// that hangs is killed after a minute and reported with exit status 124.
Outcome runProgramIn(const std::filesystem::path& directory,
                     const std::vector<std::string>& arguments, const std::string& input = {},
                     const std::string& shellPrefix = {});

// The same in a fresh temporary directory that holds just `files`, removed afterwards.
Outcome runProgram(const std::vector<WorkingFile>& files, const std::vector<std::string>& arguments,
                   const std::string& input = {}, const std::string& shellPrefix = {});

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

// True under AddressSanitizer, whose shadow memory rules out limits on the address space.
bool builtWithAddressSanitizer();

#endif  // MONOTONIC_TESTS_PROGRAM_H_
