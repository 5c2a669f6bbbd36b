#ifndef MONOTONIC_FILES_DESCRIPTOR_INTERNAL_H_
#define MONOTONIC_FILES_DESCRIPTOR_INTERNAL_H_

// The one system call by which every read of a series file is made, and the seam by which the unit
// tests of files/ put a read of their own in its place: one that fails, is interrupted or gives
// fewer bytes than asked, as a real file seldom does on demand. Other folders read series files
// through "files/files.h".

#include <cstddef>
#include <cstdint>
#include <limits>

namespace files_internal {

// The offset that stands for the descriptor's own position, which the read moves on.
inline constexpr std::uint64_t atPosition = std::numeric_limits<std::uint64_t>::max();

// Reads at most `size` bytes into `to`, at `offset` or at the descriptor's position, and returns
// how many it read, 0 at the end of the file, or -1 with errno set where the read failed (EINTR
// where it was interrupted before it read anything).
using ReadCall = std::int64_t (*)(int descriptor, char* to, std::size_t size, std::uint64_t offset);

// The system's read: read or pread, or on Windows _read or ReadFile.
std::int64_t systemRead(int descriptor, char* to, std::size_t size, std::uint64_t offset);

// Makes `call` the read of every file from now on, in place of the one that it returns; a test
// does so while no file is being read, and puts the old one back after.
ReadCall replaceReadCall(ReadCall call);

}  // namespace files_internal

#endif  // MONOTONIC_FILES_DESCRIPTOR_INTERNAL_H_
