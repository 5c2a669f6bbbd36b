// main.cpp: the program's entry point. With a series name it judges input/<name>.txt and ends;
// without one it runs the menu dialogue.

#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <string>
#include <system_error>

#include "base/series.h"
#include "base/stream_failures.h"
#include "dialogue/dialogue.h"
#include "files/files.h"

namespace {

// Whether the program has the memory to run at all. Where a megabyte cannot be had at the start,
// the C++ runtime had no room either for the reserve from which it throws an exception when
// memory is short: any allocation refused later would end the run with an abort, leaving the
// streams' buffers half made or a dialogue cut off. The room is asked of malloc, which says no
// without throwing, and given back for what the run allocates; through a volatile, since a
// compiler may otherwise drop the pair of calls and take the answer for yes.
bool roomToRun() {
  void* volatile room = std::malloc(std::size_t{1} << 20);
  const bool granted = room != nullptr;
  std::free(room);
  return granted;
}

// Says on the error output why a stream failed, if it did, and whether all was well.
bool streamHeld(const char* what, int error) {
  if (error == 0) return true;
  std::cerr << "monotonic: " << what << " error: " << std::generic_category().message(error)
            << '\n';
  return false;
}

// Writes what is still buffered and says whether all of the output was written and all of the
// input read, saying why not on the error output. A run whose output was lost, to a full disk or
// a closed descriptor, or whose answers could not be read, must not end as if all had gone well.
bool streamsHeld() {
  std::cout.flush();
  noteWriteFailure();
  const bool written = streamHeld("write", writeError());
  const bool read = streamHeld("read", readError());
  return written && read;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!roomToRun()) {
    std::cerr << "monotonic: not enough memory to start\n";
    return 1;
  }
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
  return streamsHeld() ? 0 : 1;
}
