#ifndef MONOTONIC_TESTS_SCREENS_H_
#define MONOTONIC_TESTS_SCREENS_H_

// The program's fixed screens and report pieces, written out as the user sees them, so that
// transcripts read like the console.

#include <string>

inline const std::string mainMenu =
    "\n1 - Read from file\n2 - Read from keyboard\n3 - Exit\nChoose: ";
inline const std::string fileMenu =
    "\n1 - Read from formatted file\n2 - Read from flat file\n3 - Testcases\n"
    "4 - Cancel reading from file\nChoose: ";
inline const std::string againMenu = "1 - Back to menu\n2 - Quit\nAgain? ";
inline const std::string farewell = "Goodbye!";

inline const std::string yes =
    "Yes, the entire series is monotonically increasing. ( Your input was: ";
inline const std::string no = "No, the series is not monotonically increasing. ( Your input was: ";

inline std::string loaded(const std::string& path) { return "\"" + path + "\" loaded.\n"; }

inline std::string notFound(const std::string& path) {
  return "File not found! \"" + path + "\"\n\n";
}

#endif  // MONOTONIC_TESTS_SCREENS_H_
