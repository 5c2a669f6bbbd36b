// main.cpp: the program's entry point. With a series name it judges input/<name>.txt and ends;
// without one it runs the menu dialogue.

#include <iostream>
#include <string>

#include "dialogue/dialogue.h"
#include "files/files.h"
#include "verdict/series.h"

int main(int argc, char* argv[]) {
  // Without the synchronisation with C's stdio, a prompt costs no write call of its own: the
  // prompts flush by themselves right before input would block.
  std::ios::sync_with_stdio(false);

  Series series;
  if (argc <= 1) {
    runMainMenu(series);
    return 0;
  }
  const std::string name = argv[1];
  loadFlatFile(name, series);
  return 0;
}
