// descriptor.cpp: opening a series file, asking it its size, kind and time, reading it in turn
// and at offsets, and closing it, on POSIX systems and on Windows; the only source of files/ that
// knows which system it runs on.

// A file of 2 GiB or more must open, and be read at its offsets, where off_t would have 32 bits.
#ifndef _FILE_OFFSET_BITS
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the C library's own.
#define _FILE_OFFSET_BITS 64
#endif

#include "files/descriptor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

#include "files/descriptor_internal.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
// windows.h declares a function OpenFile of its own, from 16-bit Windows, which would hide the
// class here: it is renamed for the header alone.
#define OpenFile windowsOpenFile
#include <windows.h>
#undef OpenFile
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
// Binary, so that Windows reads the same values as every other system: in text mode a byte
// 0x1A would end the file there. The CR of a CR LF is whitespace either way.
int openDescriptor(const std::string& path) { return _open(path.c_str(), _O_RDONLY | _O_BINARY); }
void closeDescriptor(int descriptor) { _close(descriptor); }

// A directory does not open here, which is what it should do: it holds no series.
bool describe(int descriptor, FileState& state) {
  struct _stat64 status {};
  if (_fstat64(descriptor, &status) != 0) return false;
  state.regular = (status.st_mode & _S_IFMT) == _S_IFREG;
  state.size = static_cast<std::uint64_t>(status.st_size);
  state.modifiedSeconds = status.st_mtime;
  return (status.st_mode & _S_IFMT) != _S_IFDIR;
}
#else
int openDescriptor(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }
void closeDescriptor(int descriptor) { close(descriptor); }

bool describe(int descriptor, FileState& state) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return false;
  state.regular = S_ISREG(status.st_mode);
  state.size = static_cast<std::uint64_t>(status.st_size);
  state.modifiedSeconds = status.st_mtim.tv_sec;
  state.modifiedNanoseconds = status.st_mtim.tv_nsec;
  // A directory opens like a file, but holds no series.
  return !S_ISDIR(status.st_mode);
}
#endif

// Atomic only so that a test's replacement is seen by the threads that it starts after.
std::atomic<files_internal::ReadCall> readCall{files_internal::systemRead};

// One read of at most `size` bytes, made again where it was interrupted. A single call reads at
// most 1 GiB, which every system's read takes whole.
std::size_t readRetrying(int descriptor, char* to, std::size_t size, std::uint64_t offset) {
  const std::size_t wanted = std::min<std::size_t>(size, std::size_t{1} << 30);
  for (;;) {
    const std::int64_t received =
        readCall.load(std::memory_order_relaxed)(descriptor, to, wanted, offset);
    if (received >= 0) return static_cast<std::size_t>(received);
    if (errno != EINTR) throw std::ios_base::failure("read error");
  }
}

}  // namespace

#if defined(_WIN32)
// ReadFile at an offset leaves no position of the descriptor's that another thread relies on.
std::int64_t files_internal::systemRead(int descriptor, char* to, std::size_t size,
                                        std::uint64_t offset) {
  if (offset == atPosition) return _read(descriptor, to, static_cast<unsigned>(size));
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD received = 0;
  if (ReadFile(handle, to, static_cast<DWORD>(size), &received, &at) == 0) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    errno = EIO;
    return -1;
  }
  return received;
}
#else
std::int64_t files_internal::systemRead(int descriptor, char* to, std::size_t size,
                                        std::uint64_t offset) {
  if (offset == atPosition) return read(descriptor, to, size);
  return pread(descriptor, to, size, static_cast<off_t>(offset));
}
#endif

files_internal::ReadCall files_internal::replaceReadCall(ReadCall call) {
  return readCall.exchange(call);
}

OpenFile::OpenFile(int descriptor, const FileState& state) noexcept
    : owned(descriptor), opened(state) {}

OpenFile::OpenFile(OpenFile&& other) noexcept
    : owned(std::exchange(other.owned, -1)), opened(other.opened) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    if (owned >= 0) closeDescriptor(owned);
    owned = std::exchange(other.owned, -1);
    opened = other.opened;
  }
  return *this;
}

OpenFile::~OpenFile() {
  if (owned >= 0) closeDescriptor(owned);
}

OpenFile openForReading(const std::string& path) {
  const int descriptor = openDescriptor(path);
  if (descriptor < 0) return {};
  FileState state;
  if (!describe(descriptor, state)) {
    closeDescriptor(descriptor);
    return {};
  }
  return {descriptor, state};
}

bool unchanged(const OpenFile& file) {
  FileState now;
  return describe(file.descriptor(), now) && now.size == file.state().size &&
         now.modifiedSeconds == file.state().modifiedSeconds &&
         now.modifiedNanoseconds == file.state().modifiedNanoseconds;
}

std::size_t readAt(const OpenFile& file, std::uint64_t offset, char* to, std::size_t size) {
  return readRetrying(file.descriptor(), to, size, offset);
}

std::size_t DescriptorBuffer::readOnce(char* to, std::size_t size) {
  const std::size_t received = readRetrying(descriptor, to, size, files_internal::atPosition);
  offset += received;
  return received;
}

DescriptorBuffer::int_type DescriptorBuffer::underflow() {
  const std::size_t received = readOnce(bytes.data(), bytes.size());
  if (received == 0) return traits_type::eof();
  setg(bytes.data(), bytes.data(), bytes.data() + received);
  return traits_type::to_int_type(bytes[0]);
}

std::streamsize DescriptorBuffer::xsgetn(char* to, std::streamsize size) {
  std::streamsize given = std::min<std::streamsize>(size, egptr() - gptr());
  std::copy_n(gptr(), given, to);
  gbump(static_cast<int>(given));
  while (given < size) {
    const std::size_t received = readOnce(to + given, static_cast<std::size_t>(size - given));
    if (received == 0) break;
    given += static_cast<std::streamsize>(received);
  }
  return given;
}

DescriptorBuffer::pos_type DescriptorBuffer::seekoff(off_type distance,
                                                     std::ios_base::seekdir direction,
                                                     std::ios_base::openmode /*which*/) {
  if (distance != 0 || direction != std::ios_base::cur) return {off_type{-1}};
  return {static_cast<off_type>(offset) - (egptr() - gptr())};
}
