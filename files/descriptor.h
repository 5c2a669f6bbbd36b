#ifndef MONOTONIC_FILES_DESCRIPTOR_H_
#define MONOTONIC_FILES_DESCRIPTOR_H_

// A series file as the system gives it: opened once, asked its size, kind and time, read in turn
// or at offsets, and closed when its owner goes. The two readers in files.cpp read through it;
// whatever differs between systems stays in descriptor.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <streambuf>
#include <string>

// What an open file says of itself.
struct FileState {
  bool regular = false;
  std::uint64_t size = 0;
  // When it was last written, to within what the system keeps, so that a change between two
  // passes over it shows even where its size stays the same.
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
};

// A file open for reading, which closes its descriptor when it goes: move-only, so that every way
// out of a reader closes the file once, without a close by hand on any of them.
class OpenFile {
 public:
  OpenFile() = default;
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  // False for a file that did not open, or that is a directory, which holds no series.
  [[nodiscard]] bool isOpen() const { return owned >= 0; }
  [[nodiscard]] int descriptor() const { return owned; }
  // What the file said of itself when it was opened.
  [[nodiscard]] const FileState& state() const { return opened; }

 private:
  friend OpenFile openForReading(const std::string& path);
  OpenFile(int descriptor, const FileState& state) noexcept;

  int owned = -1;
  FileState opened;
};

// Opens `path` for reading, in binary, and asks it what it is; an OpenFile that is not open where
// it does not open or is a directory.
OpenFile openForReading(const std::string& path);

// Whether the file's size and time are still those that it had when it was opened.
bool unchanged(const OpenFile& file);

// Reads up to `size` bytes at `offset` into `to`, leaving no position of the descriptor's that
// another thread relies on, and returns how many it read, fewer only where the file ends. An
// interrupted read is made again. Throws std::ios_base::failure when the read fails.
std::size_t readAt(const OpenFile& file, std::uint64_t offset, char* to, std::size_t size);

// The stream buffer over an open file that both readers read through, since std::filebuf gives no
// descriptor to ask the size of or to read at an offset. The scanner reads it by sgetn a block at
// a time, straight into its block; the formatted reader's count goes through `bytes`. Throws
// std::ios_base::failure when a read fails; an interrupted read is made again.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(const OpenFile& file) : descriptor(file.descriptor()) {}

 protected:
  int_type underflow() override;
  // Reads until `size` bytes are in or a read gives none, as std::filebuf does: a terminal's file
  // thus ends where a line is ended by an end of input.
  std::streamsize xsgetn(char* to, std::streamsize size) override;
  // Only where the reading stands, which the formatted reader's threads start from.
  pos_type seekoff(off_type distance, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override;

 private:
  int descriptor;
  // How far the file has been read.
  std::uint64_t offset = 0;
  std::array<char, 4096> bytes{};

  // One read, of at most `size` bytes: 0 at the end of the file.
  std::size_t readOnce(char* to, std::size_t size);
};

#endif  // MONOTONIC_FILES_DESCRIPTOR_H_
