// main.cpp: the program's entry point. With a series name it judges input/<name>.txt and ends;
// without one it runs the menu dialogue.

#include <iostream>
#include <string>
#include <system_error>

#include "dialogue/dialogue.h"
#include "files/files.h"
#include "verdict/output.h"
#include "verdict/series.h"

namespace {

// Writes what is still buffered and says whether all of the output was written; if not, says why on
// the error output. A run whose output was lost, to a full disk or a closed descriptor, must not
// end as if it had been delivered.
bool outputWritten() {
  std::cout.flush();
  noteWriteFailure();
  const int error = writeError();
  if (error == 0) return true;
  std::cerr << "monotonic: write error: " << std::generic_category().message(error) << '\n';
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Without the synchronisation with C's stdio, a prompt costs no write call of its own: the
  // prompts flush by themselves right before input would block.
  std::ios::sync_with_stdio(false);

  Series series;
  if (argc <= 1) {
    runMainMenu(series);
  } else {
    const std::string name = argv[1];
    loadFlatFile(name, series);
  }
  return outputWritten() ? 0 : 1;
}
