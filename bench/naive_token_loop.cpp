// The plain way to read a flat series file, kept as the yardstick for the program's own reader:
// `std::ifstream >> std::string`, one token at a time, with the same token rule and the same
// output as `monotonic NAME`.
//
//   naive_token_loop NAME

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

#include "verdict/verdict.h"

namespace {

std::int32_t tokenValue(const std::string& token) {
  std::size_t i = 0;
  const bool negative = token[0] == '-';
  if (negative || token[0] == '+') ++i;
  std::int64_t magnitude = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    magnitude = std::min<std::int64_t>(magnitude * 10 + (token[i] - '0'), std::int64_t{1} << 31);
  }
  return static_cast<std::int32_t>(negative ? -magnitude
                                            : std::min<std::int64_t>(magnitude, INT32_MAX));
}

}  // namespace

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
