// main.cpp: the program's entry point. With a series name it judges input/<name>.txt and ends;
// without one it runs the menu dialogue.

#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "dialogue/dialogue.h"
#include "files/files.h"
#include "verdict/series.h"
#include "verdict/stream_failures.h"

namespace {

// Whether the standard streams can leave their synchronisation with C's stdio. Leaving it lets
// go of the synchronised stream buffers first and then allocates the buffers of their own, so
// that an allocation refused there would leave the streams with none and end the run. Address
// space given back a moment before is free for them; a megabyte holds them several times over.
bool roomToLeaveStdio() {
  try {
    const auto room = std::make_unique_for_overwrite<char[]>(std::size_t{1} << 20);
    return room != nullptr;
  } catch (const std::bad_alloc&) {
    return false;
  }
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
  // Without the synchronisation with C's stdio, a prompt costs no write call of its own: the
  // prompts flush by themselves right before input would block. Where memory is too short for
  // that, the streams stay in sync: slower, with the same output.
  if (roomToLeaveStdio()) std::ios::sync_with_stdio(false);

  Series series;
  if (argc <= 1) {
    runMainMenu(series);
  } else {
    const std::string name = argv[1];
    loadFlatFile(name, series);
  }
  return streamsHeld() ? 0 : 1;
}
