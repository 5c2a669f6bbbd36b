#include <iostream>
#include <string>

#include "dialogue/dialogue.h"
#include "files/files.h"
#include "verdict/verdict.h"

int main(int argc, char* argv[]) {
  // The prompts flush by themselves right before input would block, so the streams need neither
  // the tie nor the synchronisation with C's stdio, which would cost a write call per prompt.
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);

  Series series;
  if (argc <= 1) {
    runMainMenu(series);
    return 0;
  }
  const std::string name = argv[1];
  loadFlatFile(name, series);
  return 0;
}
