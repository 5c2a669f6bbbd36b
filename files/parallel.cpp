// parallel.cpp: reading the tokens of a file on several threads, in chunks cut at whitespace:
// a pass that counts each chunk's tokens, so that the series is sized once and exactly, and one
// that converts each chunk into its own range of it.

#include "files/parallel.h"

#include <algorithm>
#include <array>
#include <ios>
#include <memory>
#include <span>
#include <streambuf>
#include <string_view>
#include <vector>

#include "base/threads.h"
#include "files/characters.h"
#include "files/tokens_internal.h"
#include "verdict/verdict.h"

namespace {

// A run of bytes that no token crosses: each but the first starts at whitespace. The facts of
// each pass are its own, so that each thread writes only the chunk that it reads.
struct Chunk {
  std::uint64_t begin;
  std::uint64_t end;
  // Found by the first pass; complete is false when the input ended before the chunk did.
  std::size_t tokens = 0;
  bool complete = true;
  // Where its values start in the series, and how many of its tokens are kept: past the limit,
  // none.
  std::size_t first = 0;
  std::size_t kept = 0;
  // Found by the second pass: whether it read the tokens that the first pass counted, and whether
  // their values rise; a chunk that changed may have left part of its range unwritten, and gives
  // no verdict.
  bool same = false;
  bool rising = false;
};

// The first offset from `from` on whose byte is whitespace, or `end`.
std::uint64_t nextWhitespace(const ReadAt& read, std::uint64_t from, std::uint64_t end) {
  std::array<char, 256> bytes;  // NOLINT(*-member-init): read into before it is looked at.
  while (from < end) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), end - from));
    const std::size_t received = read(from, bytes.data(), wanted);
    // An input shorter than it was said to be is seen by the passes.
    if (received == 0) return end;
    const char* const space =
        std::find_if(bytes.data(), bytes.data() + received, [](char c) { return isSpace(c); });
    if (space != bytes.data() + received) {
      return from + static_cast<std::uint64_t>(space - bytes.data());
    }
    from += received;
  }
  return end;
}

// The chunks of one thread each, their borders moved forward to whitespace. A token longer than
// a chunk leaves the chunks that it covers empty.
std::vector<Chunk> cutIntoChunks(const ReadAt& read, std::uint64_t begin, std::uint64_t end,
                                 std::size_t count) {
  std::vector<Chunk> chunks(count, Chunk{begin, begin});
  for (std::size_t i = 1; i < count; ++i) {
    const std::uint64_t even = begin + (end - begin) / count * i;
    chunks[i].begin = nextWhitespace(read, std::max(even, chunks[i - 1].begin), end);
    chunks[i - 1].end = chunks[i].begin;
  }
  chunks.back().end = end;
  return chunks;
}

// Counts the tokens of `chunk` through a block of the scanner's, never larger than the usual one,
// which is large enough for a count.
void countTokens(const ReadAt& read, Chunk& chunk, CountFunction count, std::size_t blockSize) {
  std::unique_ptr<char[]> storage;
  files_internal::FallbackBlock fallback;  // NOLINT(*-member-init): read into before it is used.
  const files_internal::Block block = files_internal::allocateBlock(
      std::clamp<std::size_t>(blockSize, 1, defaultBlockSize), storage, fallback);
  bool inToken = false;
  for (std::uint64_t at = chunk.begin; at < chunk.end;) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size, chunk.end - at));
    const std::size_t received = read(at, block.data, wanted);
    if (received == 0) {
      chunk.complete = false;
      return;
    }
    chunk.tokens += count({block.data, received}, inToken);
    at += received;
  }
}

// The bytes of one chunk as a stream buffer for the scanner, which reads it by sgetn alone.
struct ChunkBuffer : std::streambuf {
  ChunkBuffer(const ReadAt& reader, const Chunk& chunk)
      : read(reader), at(chunk.begin), end(chunk.end) {}

  // Whether the input ended before the chunk did.
  [[nodiscard]] bool endedEarly() const { return ended; }

 private:
  const ReadAt& read;
  std::uint64_t at;
  std::uint64_t end;
  bool ended = false;

 protected:
  std::streamsize xsgetn(char* to, std::streamsize size) override {
    std::streamsize given = 0;
    while (given < size && at < end) {
      const auto wanted = static_cast<std::size_t>(
          std::min<std::uint64_t>(static_cast<std::uint64_t>(size - given), end - at));
      const std::size_t received = read(at, to + given, wanted);
      if (received == 0) {
        ended = true;
        break;
      }
      at += received;
      given += static_cast<std::streamsize>(received);
    }
    return given;
  }
};

// Whether the byte at `offset` is still the whitespace that a chunk's border was put at.
bool startsAtWhitespace(const ReadAt& read, std::uint64_t offset) {
  char byte = 0;
  return read(offset, &byte, 1) == 1 && isSpace(byte);
}

// The first pass: counts each chunk's tokens, on a thread each. Returns whether the input held
// every chunk whole.
bool countChunks(const ReadAt& read, std::vector<Chunk>& chunks, const TokenScanner& scanner,
                 const ParallelRead& how) {
  runOnThreads(
      chunks.size(),
      [&](std::size_t i) { countTokens(read, chunks[i], scanner.countTokens, how.blockSize); },
      how.startThreads);
  return std::all_of(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.complete; });
}

// Gives each chunk its place in the series, keeping no token past `limit`, and returns how many
// values the series holds then.
std::size_t placeChunks(std::vector<Chunk>& chunks, std::size_t limit) {
  std::size_t total = 0;
  for (Chunk& chunk : chunks) {
    chunk.first = total;
    chunk.kept = std::min(chunk.tokens, limit - total);
    total += chunk.kept;
  }
  return total;
}

// The second pass over one chunk: converts its tokens into its own range of the series, checks
// that they are those that the first pass counted, and judges them. `limit` is the reader's.
void convertChunk(const ReadAt& read, Chunk& chunk, bool firstChunk, Series& series,
                  const TokenScanner& scanner, const ParallelRead& how, std::size_t limit) {
  if (!firstChunk && chunk.begin != chunk.end && !startsAtWhitespace(read, chunk.begin)) return;
  ChunkBuffer in(read, chunk);
  const std::span<std::int32_t> values(series.data() + chunk.first, chunk.kept);
  SeriesRange range{values.data(), values.data() + values.size()};
  // A chunk cut short by the limit is read only as far as its last kept token.
  const bool cut = chunk.kept < chunk.tokens;
  const std::size_t tokens =
      scanner.fillTokenValues(in, range, cut ? chunk.kept : limit, how.blockSize);
  chunk.same = !in.endedEarly() && tokens == chunk.kept && (cut || tokens == chunk.tokens);
  chunk.rising = chunk.same && isMonotonicallyIncreasing(values);
}

// Whether the series rises across every seam: the first value of each chunk's range against the
// last value before it, judged by the rule of the whole series.
bool seamsRise(const std::vector<Chunk>& chunks, const Series& series) {
  return std::all_of(chunks.begin(), chunks.end(), [&](const Chunk& chunk) {
    return chunk.kept == 0 || chunk.first == 0 ||
           isMonotonicallyIncreasing(
               std::span<const std::int32_t>(series.data() + chunk.first - 1, 2));
  });
}

}  // namespace

std::optional<bool> readTokenValuesInParallel(const ReadAt& read, std::uint64_t begin,
                                              std::uint64_t end, Series& series,
                                              const ParallelRead& how, std::size_t limit) {
  std::vector<Chunk> chunks =
      cutIntoChunks(read, begin, end, std::max<std::size_t>(how.threads, 1));
  const TokenScanner& scanner = how.scanner != nullptr ? *how.scanner : availableScanners().front();
  if (!countChunks(read, chunks, scanner, how)) return std::nullopt;
  if (how.betweenPasses) how.betweenPasses();
  // Within the room reserved, so no page is touched here: each thread touches its own first.
  series.resize(placeChunks(chunks, limit));
  runOnThreads(
      chunks.size(),
      [&](std::size_t i) { convertChunk(read, chunks[i], i == 0, series, scanner, how, limit); },
      how.startThreads);
  if (std::any_of(chunks.begin(), chunks.end(), [](const Chunk& c) { return !c.same; })) {
    return std::nullopt;
  }
  return std::all_of(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.rising; }) &&
         seamsRise(chunks, series);
}
