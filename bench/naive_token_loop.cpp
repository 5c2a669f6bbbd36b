// The plain way to read a flat series file, kept as the yardstick for the program's own reader:
// `std::ifstream >> std::string`, one token at a time, with the token rule restated plainly for
// the tests and the same output as `monotonic NAME`.
//
//   naive_token_loop NAME

#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/token_rule.h"
#include "verdict/verdict.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: naive_token_loop NAME\n";
    return 2;
  }
  const std::string path = std::string("input/") + argv[1] + ".txt";
  std::ifstream file(path);
  if (!file) {
    std::cout << "File not found! \"" << path << "\"\n\n";
    return 0;
  }
  std::cout << '"' << path << "\" loaded.\n";
  Series series;
  for (std::string token; file >> token;) series.push_back(tokenValue(token));
  printVerdict(isMonotonicallyIncreasing(series), series);
  return 0;
}
