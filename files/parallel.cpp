// parallel.cpp: reading the tokens of a file on several threads, in chunks cut at whitespace:
// a pass that counts each chunk's tokens, so that the series is sized once and exactly, and one
// that converts each chunk into its own range of it.

#include "files/parallel.h"

#include <algorithm>
#include <array>
#include <ios>
#include <memory>
#include <new>
#include <span>
#include <streambuf>
#include <string_view>
#include <vector>

#include "base/threads.h"
#include "files/characters.h"
#include "verdict/verdict.h"

namespace {

// A run of bytes that no token crosses: each but the first starts at whitespace.
struct Chunk {
  std::uint64_t begin;
  std::uint64_t end;
  // Found by the first pass; complete is false when the input ended before the chunk did.
  std::size_t tokens = 0;
  bool complete = true;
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

// A block to read a chunk through, smaller where memory is short, as the scanner's own, and never
// larger than the usual one, which is large enough for a count.
struct CountingBlock {
  std::unique_ptr<char[]> storage;
  std::array<char, 4096> fallback;
  std::span<char> bytes;
};

void countTokens(const ReadAt& read, Chunk& chunk, CountFunction count, std::size_t blockSize) {
  CountingBlock block;  // NOLINT(*-member-init): every byte is read into before it is used.
  blockSize = std::clamp<std::size_t>(blockSize, 1, defaultBlockSize);
  try {
    block.storage = std::make_unique_for_overwrite<char[]>(blockSize);
    block.bytes = {block.storage.get(), blockSize};
  } catch (const std::bad_alloc&) {
    block.bytes = {block.fallback.data(), std::min(blockSize, block.fallback.size())};
  }
  bool inToken = false;
  for (std::uint64_t at = chunk.begin; at < chunk.end;) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.bytes.size(), chunk.end - at));
    const std::size_t received = read(at, block.bytes.data(), wanted);
    if (received == 0) {
      chunk.complete = false;
      return;
    }
    chunk.tokens += count({block.bytes.data(), received}, inToken);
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

}  // namespace

std::optional<bool> readTokenValuesInParallel(const ReadAt& read, std::uint64_t begin,
                                              std::uint64_t end, Series& series,
                                              const ParallelRead& how, std::size_t limit) {
  std::vector<Chunk> chunks =
      cutIntoChunks(read, begin, end, std::max<std::size_t>(how.threads, 1));
  const TokenScanner& scanner = how.scanner != nullptr ? *how.scanner : availableScanners().front();
  runOnThreads(
      chunks.size(),
      [&](std::size_t i) { countTokens(read, chunks[i], scanner.countTokens, how.blockSize); },
      how.startThreads);
  if (std::any_of(chunks.begin(), chunks.end(), [](const Chunk& c) { return !c.complete; })) {
    return std::nullopt;
  }
  if (how.betweenPasses) how.betweenPasses();

  // Each chunk's place in the series, and how many of its tokens are kept: past `limit`, none.
  std::vector<std::size_t> first(chunks.size());
  std::vector<std::size_t> kept(chunks.size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    first[i] = total;
    kept[i] = std::min(chunks[i].tokens, limit - total);
    total += kept[i];
  }
  // Within the room reserved, so no page is touched here: each thread touches its own first.
  series.resize(total);

  // What each thread found, a byte each, since a std::vector<bool> packs its elements.
  std::vector<char> same(chunks.size(), 0);
  std::vector<char> rising(chunks.size(), 0);
  runOnThreads(
      chunks.size(),
      [&](std::size_t i) {
        const Chunk& chunk = chunks[i];
        if (i != 0 && chunk.begin != chunk.end && !startsAtWhitespace(read, chunk.begin)) return;
        ChunkBuffer in(read, chunk);
        SeriesRange range{series.data() + first[i], series.data() + first[i] + kept[i]};
        // A chunk cut short by the limit is read only as far as its last kept token.
        const bool cut = kept[i] < chunk.tokens;
        const std::size_t tokens =
            scanner.fillTokenValues(in, range, cut ? kept[i] : limit, how.blockSize);
        same[i] = static_cast<char>(!in.endedEarly() && tokens == kept[i] &&
                                    (cut || tokens == chunk.tokens));
        // A chunk that changed may have left part of its range unwritten, and gives no verdict.
        if (same[i] == 0) return;
        rising[i] = static_cast<char>(isMonotonicallyIncreasing(
            std::span<const std::int32_t>(series.data() + first[i], kept[i])));
      },
      how.startThreads);
  if (std::any_of(same.begin(), same.end(), [](char s) { return s == 0; })) return std::nullopt;
  bool increasing = std::all_of(rising.begin(), rising.end(), [](char r) { return r != 0; });
  // Each range's first value against the value before it, the last of the range before.
  for (std::size_t i = 1; i < chunks.size() && increasing; ++i) {
    if (kept[i] != 0 && first[i] != 0) increasing = series[first[i] - 1] < series[first[i]];
  }
  return increasing;
}
