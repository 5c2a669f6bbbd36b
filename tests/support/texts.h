#ifndef MONOTONIC_TESTS_SUPPORT_TEXTS_H_
#define MONOTONIC_TESTS_SUPPORT_TEXTS_H_

// The program's fixed texts, written out as the user sees them, so that expected outputs read
// like the console. They are typed here again rather than taken from the program, so that a
// changed text fails the tests.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// In a namespace of their own, so that short names such as texts::count and texts::yes clash
// with no test's variables.
namespace texts {

// The screens, each up to and including its prompt.
inline const std::string mainMenu =
    "\n1 - Read from file\n2 - Read from keyboard\n3 - Exit\nChoose: ";
inline const std::string fileMenu =
    "\n1 - Read from formatted file\n2 - Read from flat file\n3 - Testcases\n"
    "4 - Cancel reading from file\nChoose: ";
inline const std::string againMenu = "1 - Back to menu\n2 - Quit\nAgain? ";
inline const std::string farewell = "Goodbye!";

// The prompts that stand alone, and the error lines, each with its line break.
inline const std::string choose = "Choose: ";
inline const std::string count = "\nNumber of elements: ";
inline const std::string testcase = "Select testcase: ";
inline const std::string mainError = "Valid choices are: 1, 2 or 3\n";
inline const std::string fileError = "Valid choices are: 1, 2, 3 or 4\n";
inline const std::string againError = "Valid choices are: 1 or 2\n";
inline const std::string countError = "I require a natural number!\n";
inline const std::string elementError = "I require a number!\n";
inline const std::string testcaseError =
    "Please enter a testcase! (a1i, a1ii, a2, a3, a4, a5, a6, a7, a8, a9, a10, b1, b2, b3, b4, b5, "
    "d1, d2, d3, d4, d5, d6, d7, stress-test-false, stress-test-true, stress-test-1m-false, or "
    "stress-test-1m-true)\n";

// The names that a test case message lists as "(a, b, or c)", in its order; none when `message`
// is not spelt so.
inline std::vector<std::string_view> testcasesListedIn(std::string_view message) {
  const std::string_view opening = "Please enter a testcase! (";
  if (!message.starts_with(opening) || !message.ends_with(')')) return {};
  std::string_view list = message.substr(opening.size(), message.size() - opening.size() - 1);
  std::vector<std::string_view> names;
  for (std::size_t comma = list.find(", "); comma != std::string_view::npos;
       comma = list.find(", ")) {
    names.push_back(list.substr(0, comma));
    list.remove_prefix(comma + 2);
  }
  if (!list.starts_with("or ")) return {};
  names.push_back(list.substr(3));
  return names;
}

// The verdict report up to its echo, which the tests write out: texts::yes + "[1, 2] )\n\n".
inline const std::string yes =
    "Yes, the entire series is monotonically increasing. ( Your input was: ";
inline const std::string no = "No, the series is not monotonically increasing. ( Your input was: ";

inline std::string loaded(const std::string& path) { return "\"" + path + "\" loaded.\n"; }

inline std::string notFound(const std::string& path) {
  return "File not found! \"" + path + "\"\n\n";
}

// The line on the error output of a run whose output could not be written.
inline std::string writeError(const std::string& reason) {
  return "monotonic: write error: " + reason + "\n";
}

// The line on the error output of a run whose standard input could not be read.
inline std::string readError(const std::string& reason) {
  return "monotonic: read error: " + reason + "\n";
}

}  // namespace texts

#endif  // MONOTONIC_TESTS_SUPPORT_TEXTS_H_
